/*
 * Puts the fault check in front of system calls: a wrapper asks refused() about its step and, if a
 * fault is armed, returns -1 with errno set and leaves the file system untouched. Two functions
 * also carry a fallback for kernels or file systems that lack a call: open_beneath then walks the
 * path itself, and copy_file_data goes on with a read and write loop. Descriptors returned from
 * the opening functions belong to the caller.
 */
#include "platform/file_calls.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_handle.hpp"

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
    // Tested in this order, so flags with both bits count as opening a folder. An open with
    // neither bit is not checked.
    if (flags & O_DIRECTORY) return refused(FileStep::OpenFolder, path);
    if (flags & O_CREAT) return refused(FileStep::CreateFile, path);
    return 0;
}

// The walk openat2 makes, for kernels without it: every component opened with O_NOFOLLOW, a link
// refused, a change of device refused, ".." refused (it could only climb out or back in).
int open_beneath_walk(int folder, std::string_view relative, int flags, mode_t mode) {
    struct stat base {};
    if (::fstat(folder, &base) != 0) return -1;
    // A duplicate, so that the walk can drop each folder it leaves while the caller's handle stays
    // open.
    FileHandle current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!current.valid()) return -1;
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    for (;;) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        // For `a//b/` the first turn takes `a` and leaves `b/`; the second takes `b` and leaves
        // nothing, which makes it the last component. An empty path becomes `.` below, the folder
        // itself.
        std::string_view rest = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        if (name == "..") {
            errno = EXDEV;
            return -1;
        }
        const bool last = rest.empty();
        // Folders on the way are opened with O_PATH, which needs no read permission on them. The
        // caller's flags apply to the last component alone.
        const int step_flags = last ? flags | O_NOFOLLOW : O_PATH | O_NOFOLLOW | O_CLOEXEC;
        FileHandle next(::openat(current.get(), name.empty() ? "." : name.c_str(), step_flags, mode));
        if (!next.valid()) return -1;
        struct stat info {};
        if (::fstat(next.get(), &info) != 0) return -1;
        // O_PATH with O_NOFOLLOW opens a link itself instead of failing, so links on the way have
        // to be found by this check.
        if (S_ISLNK(info.st_mode) && !(last && (flags & O_PATH))) {
            errno = ELOOP;
            return -1;
        }
        if (info.st_dev != base.st_dev) {
            errno = EXDEV;
            return -1;
        }
        if (last) return next.release();
        current = std::move(next);
        relative = rest;
    }
}

}  // namespace

int open_beneath(int folder, const char* relative, int flags, mode_t mode) {
    if (open_refused(flags, relative) != 0) return -1;
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
    const long fd = ::syscall(SYS_openat2, folder, relative, &how, sizeof how);
    // Only ENOSYS leads to the walk. Other errors, such as ELOOP or EXDEV, are the kernel's answer
    // about the path and are passed on.
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    return open_beneath_walk(folder, relative, flags, mode);
}

int make_folder_at(int folder, const char* name, mode_t mode) {
    if (refused(FileStep::CreateFolder, name) != 0) return -1;
    return ::mkdirat(folder, name, mode);
}

int rename_entry_at(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
    if (refused(FileStep::Rename, to) != 0) return -1;
    return ::renameat2(from_folder, from, to_folder, to, flags);
}

int link_entry_at(int from_folder, const char* from, int to_folder, const char* to) {
    if (refused(FileStep::CreateFile, to) != 0) return -1;
    return ::linkat(from_folder, from, to_folder, to, 0);
}

int write_all_to(int fd, const void* bytes, std::size_t size, const char* name) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // Inside the loop, so a fault can let the first pieces through and fail a later one.
        if (refused(FileStep::WriteFile, name) != 0) return -1;
        const ssize_t n = ::write(fd, next, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) {
            errno = EIO;
            return -1;
        }
        next += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int flush_file(int fd, const char* name) {
    if (refused(FileStep::FlushFile, name) != 0) return -1;
    return ::fsync(fd);
}

int flush_folder_handle(int folder, const char* name) {
    if (refused(FileStep::FlushFolder, name) != 0) return -1;
    return ::fsync(folder);
}

int flush_file_system(int fd, const char* name) {
    if (refused(FileStep::FlushFileSystem, name) != 0) return -1;
    return ::syncfs(fd);
}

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

long long copy_file_data(int from, int to, const char* name) {
    if (refused(FileStep::WriteFile, name) != 0) return -1;
    long long total = 0;
    for (;;) {
        // Null offsets make the kernel advance both descriptors' own positions, so the read loop
        // below can go on where this one stopped and `total` stays right.
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n > 0) {
            total += n;
            continue;
        }
        if (n == 0) return total;
        if (errno == EINTR) continue;
        // These errors are taken to mean that the call cannot serve this pair of files; others,
        // such as ENOSPC, end the copy.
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
        // write_all_to asks the seam again for each piece, under the same name. On failure, what
        // was already copied stays in `to`.
        if (write_all_to(to, buffer, static_cast<std::size_t>(n), name) != 0) return -1;
        total += n;
    }
}

}  // namespace vantarel::platform
