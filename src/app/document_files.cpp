#include "app/document_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/uuid.hpp"

namespace vantarel::app {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

Expected<void, IoError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return Unexpected(IoError::last_os_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
    return path.parent_path() / ("." + path.filename().string() + "-" + util::Uuid::new_v7().to_string() + ".partial");
}

// Writes `bytes` to a new temporary sibling, flushed to the disk; the sibling's path.
Expected<std::filesystem::path, IoError> write_temporary(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temporary = temporary_sibling(path);
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) return Unexpected(IoError::last_os_error());
    auto written = write_all(fd.get(), bytes);
    if (written && ::fsync(fd.get()) != 0) written = Unexpected(IoError::last_os_error());
    if (::close(fd.release()) != 0 && written) written = Unexpected(IoError::last_os_error());
    if (!written) {
        ::unlink(temporary.c_str());
        return Unexpected(std::move(written).error());
    }
    return temporary;
}

Expected<void, IoError> move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& path,
                                        unsigned flags) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), flags) != 0) {
        IoError error = IoError::last_os_error();
        ::unlink(temporary.c_str());
        return Unexpected(std::move(error));
    }
    return {};
}

}  // namespace

Expected<std::string, FileReadError> read_small_file(const std::filesystem::path& path, std::size_t cap) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) {
        // A link in the file's place is refused like any other non-file.
        if (errno == ELOOP) return Unexpected(FileReadError{ReadFailure::NotAFile, IoError::last_os_error()});
        return Unexpected(FileReadError{ReadFailure::Io, IoError::last_os_error()});
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Unexpected(FileReadError{ReadFailure::Io, IoError::last_os_error()});
    if (!S_ISREG(st.st_mode)) return Unexpected(FileReadError{ReadFailure::NotAFile, IoError::from_errno(EISDIR)});
    if (static_cast<std::uint64_t>(st.st_size) > cap)
        return Unexpected(FileReadError{ReadFailure::TooLarge, IoError::from_errno(EFBIG)});
    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Unexpected(FileReadError{ReadFailure::Io, IoError::last_os_error()});
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The file grew while it was read.
        if (text.size() > cap) return Unexpected(FileReadError{ReadFailure::TooLarge, IoError::from_errno(EFBIG)});
    }
    return text;
}

Expected<void, IoError> replace_file(const std::filesystem::path& path, std::string_view bytes) {
    auto temporary = write_temporary(path, bytes);
    if (!temporary) return Unexpected(std::move(temporary).error());
    return move_into_place(*temporary, path, 0);
}

Expected<void, IoError> create_file_no_replace(const std::filesystem::path& path, std::string_view bytes) {
    auto temporary = write_temporary(path, bytes);
    if (!temporary) return Unexpected(std::move(temporary).error());
    return move_into_place(*temporary, path, RENAME_NOREPLACE);
}

bool entry_exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace vantarel::app
