#include "platform/durable_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_calls.hpp"
#include "platform/file_faults.hpp"
#include "util/uuid.hpp"

namespace vantarel::platform {
namespace {

namespace fs = std::filesystem;

using IoResult = Expected<void, IoError>;

Unexpected<IoError> os_error(int error) { return Unexpected(IoError::from_errno(error)); }

// Runs one guarded step: the armed fault's errno, or the step's own result (0, or -1 and errno).
template <class Call>
auto guarded(FileStep step, const fs::path& path, Call&& call) -> decltype(call()) {
    if (const int error = injected_file_fault(step, path.native()); error != 0) {
        errno = error;
        return -1;
    }
    return call();
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Writes every byte, repeating writes the system interrupted or cut short.
IoResult write_all(int fd, const fs::path& path, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = guarded(FileStep::WriteFile, path, [&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_error(errno);
        if (n == 0) return os_error(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Flushes and closes a written file; the descriptor is closed either way.
IoResult flush_and_close(Descriptor& fd, const fs::path& path) {
    if (guarded(FileStep::FlushFile, path, [&] { return ::fsync(fd.get()); }) != 0) return os_error(errno);
    const int raw = fd.release();
    if (guarded(FileStep::CloseFile, path, [&] { return ::close(raw); }) != 0) {
        const int error = errno;
        ::close(raw);  // the seam failed before the real close
        return os_error(error);
    }
    return {};
}

// ".<name>-<uuid>.partial" beside the target.
fs::path temporary_sibling(const fs::path& path) {
    std::string name(".");
    name.append(path.filename().native()).append("-").append(util::Uuid::new_v7().to_string()).append(".partial");
    return path.parent_path() / name;
}

// A folder opened for flushing; `.` stands for the current folder of a bare name.
Expected<Descriptor, IoError> open_folder_of(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return os_error(errno);
    return fd;
}

IoResult flush_open_folder(const Descriptor& folder, const fs::path& path) {
    if (guarded(FileStep::FlushFolder, path, [&] { return ::fsync(folder.get()); }) != 0) return os_error(errno);
    return {};
}

// A file system without RENAME_NOREPLACE (EINVAL) still gets a move that never replaces: a hard link
// fails when the name is taken, and the old name is dropped afterwards.
IoResult link_then_unlink(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return os_error(errno);
    if (::unlink(from.c_str()) != 0) return os_error(errno);
    return {};
}

IoResult rename_with(const fs::path& from, const fs::path& to, unsigned flags) {
    const int done = guarded(FileStep::Rename, to, [&] {
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
    });
    if (done != 0 && errno == EINVAL && (flags & RENAME_NOREPLACE) != 0) return link_then_unlink(from, to);
    if (done != 0) return os_error(errno);
    return {};
}

// The shared path of both whole-file writes: temporary sibling, flush, rename with `flags`, folder flush.
IoResult write_through_sibling(const fs::path& path, std::string_view bytes, mode_t mode, unsigned flags) {
    if (!path.has_filename()) return os_error(EISDIR);
    // Opened first, so that a folder that cannot be flushed stops the write before anything changes.
    auto folder = open_folder_of(path);
    if (!folder) return Unexpected(std::move(folder).error());
    // The steps on the temporary sibling are guarded under the target's name, the one a caller knows.
    const fs::path temporary = temporary_sibling(path);
    Descriptor fd(guarded(FileStep::CreateFile, path, [&] {
        return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    }));
    if (fd.get() < 0) return os_error(errno);
    IoResult written = write_all(fd.get(), path, bytes);
    if (written) written = flush_and_close(fd, path);
    if (written) written = rename_with(temporary, path, flags);
    if (!written) {
        ::unlink(temporary.c_str());
        return written;
    }
    return flush_open_folder(*folder, path);
}

}  // namespace

IoResult replace_file_durably(const fs::path& path, std::string_view bytes, mode_t mode) {
    return write_through_sibling(path, bytes, mode, 0);
}

IoResult create_file_durably(const fs::path& path, std::string_view bytes, mode_t mode) {
    return write_through_sibling(path, bytes, mode, RENAME_NOREPLACE);
}

IoResult write_new_file_flushed(const fs::path& path, std::string_view bytes, mode_t mode) {
    Descriptor fd(guarded(FileStep::CreateFile, path, [&] {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    }));
    if (fd.get() < 0) return os_error(errno);
    IoResult written = write_all(fd.get(), path, bytes);
    if (written) written = flush_and_close(fd, path);
    if (!written) ::unlink(path.c_str());
    return written;
}

IoResult rename_no_replace(const fs::path& from, const fs::path& to) { return rename_with(from, to, RENAME_NOREPLACE); }

IoResult rename_replacing(const fs::path& from, const fs::path& to) { return rename_with(from, to, 0); }

IoResult flush_folder(const fs::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return os_error(errno);
    return flush_open_folder(fd, folder);
}

IoResult copy_file_flushed(const fs::path& from, const fs::path& to, mode_t mode) {
    Descriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) return os_error(errno);
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) return os_error(errno);
    if (!S_ISREG(info.st_mode)) return os_error(EINVAL);
    Descriptor out(open_entry(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.get() < 0) return os_error(errno);
    IoResult copied;
    std::vector<char> buffer(1 << 16);
    while (copied) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) copied = os_error(errno);
        if (got <= 0) break;
        copied = write_all(out.get(), to, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    if (copied) copied = flush_and_close(out, to);
    if (!copied) ::unlink(to.c_str());
    return copied;
}

}  // namespace vantarel::platform
