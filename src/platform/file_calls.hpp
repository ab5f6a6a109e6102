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

}  // namespace vantarel::platform

namespace vantarel::platform {

// mkdirat(2), guarded as CreateFolder.
int make_folder_at(int folder, const char* name, mode_t mode);
// renameat2(2) (flags such as RENAME_NOREPLACE), guarded as Rename by the destination's name.
int rename_entry_at(int from_folder, const char* from, int to_folder, const char* to, unsigned flags);
// write(2) of the whole buffer (retrying short writes), guarded as WriteFile by `name`.
int write_all(int fd, const char* name, const void* bytes, std::size_t size);
// Copies the rest of `from` into `to` (copy_file_range, read/write where the kernel cannot), guarded
// as WriteFile by `name`. The number of bytes copied, or -1.
long long copy_file_data(int from, int to, const char* name);
// fsync(2) of a file, guarded as FlushFile, and of a folder, guarded as FlushFolder.
int flush_file(int fd, const char* name);
int flush_folder_fd(int fd, const char* name);
// syncfs(2): everything written to the file system holding `fd`, guarded as FlushFolder.
int flush_file_system(int fd, const char* name);

}  // namespace vantarel::platform
