#pragma once
// The file-system calls the product makes where a test must be able to make them fail (see
// file_faults.hpp). Each behaves exactly as the system call it wraps, -1 with errno set on failure,
// after asking the fault seam about its step.

#include <sys/types.h>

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
