#pragma once
// The file-system calls the product makes where a test must be able to make them fail (see
// file_faults.hpp). Each behaves exactly as the system call it wraps, -1 with errno set on failure,
// after asking the fault seam about its step.

#include <sys/types.h>

#include <cstddef>

namespace vantarel::platform {

// open(2). Guarded as OpenFolder with O_DIRECTORY and as CreateFile with O_CREAT; otherwise unguarded.
int open_entry(const char* path, int flags, mode_t mode = 0);
// openat(2), guarded as open_entry is.
int open_entry_at(int folder, const char* name, int flags, mode_t mode = 0);
// unlinkat(2), guarded as Remove.
int remove_entry_at(int folder, const char* name, int flags);
// unlink(2) and rmdir(2), guarded as Remove.
int remove_file(const char* path);
int remove_folder(const char* path);
// mkdir(2), guarded as CreateFolder.
int make_folder(const char* path, mode_t mode);

// ---- Calls on folder handles, for work below a root that must not follow links ----------------------

// openat2(2) of `relative` below the folder handle `folder` with RESOLVE_BENEATH, RESOLVE_NO_SYMLINKS
// and RESOLVE_NO_XDEV; on a kernel without openat2 the same walk is made one component at a time with
// O_NOFOLLOW. A link on the way is ELOOP, a ".." that climbs out or a mount point crossed is EXDEV; the
// last component itself may be a link when `flags` hold O_PATH and O_NOFOLLOW (the handle is then the
// link's). Guarded as open_entry.
int open_beneath(int folder, const char* relative, int flags, mode_t mode = 0);
// mkdirat(2), guarded as CreateFolder.
int make_folder_at(int folder, const char* name, mode_t mode);
// renameat2(2), guarded as Rename under the destination's name.
int rename_entry_at(int from_folder, const char* from, int to_folder, const char* to, unsigned flags);
// linkat(2) without following a link, guarded as CreateFile under the new name.
int link_entry_at(int from_folder, const char* from, int to_folder, const char* to);
// write(2) of the whole buffer, repeated over short and interrupted writes; guarded as WriteFile.
// 0, or -1 with errno set.
int write_all_to(int fd, const void* bytes, std::size_t size, const char* name);
// fsync(2) of a file, guarded as FlushFile; of a folder, guarded as FlushFolder.
int flush_file(int fd, const char* name);
int flush_folder_handle(int folder, const char* name);
// syncfs(2): every change of the file system that holds `fd`, guarded as FlushFileSystem.
int flush_file_system(int fd, const char* name);

// Copies the rest of `from` into `to` (copy_file_range, read/write where the kernel cannot), guarded
// as WriteFile by `name`. The number of bytes copied, or -1.
long long copy_file_data(int from, int to, const char* name);

}  // namespace vantarel::platform
