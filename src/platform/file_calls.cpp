#include "platform/file_calls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_faults.hpp"

namespace vantarel::platform {
namespace {

// -1 with errno set when a fault is armed for the step, 0 when the call may go ahead.
int refused(FileStep step, const char* path) {
    if (const int error = injected_file_fault(step, path); error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

int open_refused(int flags, const char* path) {
    if (flags & O_DIRECTORY) return refused(FileStep::OpenFolder, path);
    if (flags & O_CREAT) return refused(FileStep::CreateFile, path);
    return 0;
}

}  // namespace

int open_entry(const char* path, int flags, mode_t mode) {
    if (open_refused(flags, path) != 0) return -1;
    return ::open(path, flags, mode);
}

int open_entry_at(int folder, const char* name, int flags, mode_t mode) {
    if (open_refused(flags, name) != 0) return -1;
    return ::openat(folder, name, flags, mode);
}

int remove_entry_at(int folder, const char* name, int flags) {
    if (refused(FileStep::Remove, name) != 0) return -1;
    return ::unlinkat(folder, name, flags);
}

int remove_file(const char* path) {
    if (refused(FileStep::Remove, path) != 0) return -1;
    return ::unlink(path);
}

int remove_folder(const char* path) {
    if (refused(FileStep::Remove, path) != 0) return -1;
    return ::rmdir(path);
}

int make_folder(const char* path, mode_t mode) {
    if (refused(FileStep::CreateFolder, path) != 0) return -1;
    return ::mkdir(path, mode);
}

}  // namespace vantarel::platform
