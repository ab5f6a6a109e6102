#include "platform/file_calls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

namespace vantarel::platform {

int make_folder_at(int folder, const char* name, mode_t mode) {
    if (refused(FileStep::CreateFolder, name) != 0) return -1;
    return ::mkdirat(folder, name, mode);
}

int rename_entry_at(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
    if (refused(FileStep::Rename, to) != 0) return -1;
    return ::renameat2(from_folder, from, to_folder, to, flags);
}

int write_all(int fd, const char* name, const void* bytes, std::size_t size) {
    if (refused(FileStep::WriteFile, name) != 0) return -1;
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

long long copy_file_data(int from, int to, const char* name) {
    if (refused(FileStep::WriteFile, name) != 0) return -1;
    long long total = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n > 0) {
            total += n;
            continue;
        }
        if (n == 0) return total;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return -1;
        break;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) return total;
        if (write_all(to, name, buffer, static_cast<std::size_t>(n)) != 0) return -1;
        total += n;
    }
}

int flush_file(int fd, const char* name) {
    if (refused(FileStep::FlushFile, name) != 0) return -1;
    return ::fsync(fd);
}

int flush_folder_fd(int fd, const char* name) {
    if (refused(FileStep::FlushFolder, name) != 0) return -1;
    return ::fsync(fd);
}

int flush_file_system(int fd, const char* name) {
    if (refused(FileStep::FlushFolder, name) != 0) return -1;
    return ::syncfs(fd);
}

}  // namespace vantarel::platform
