/*
 * Reads a small document whole through a single descriptor. Kind and size are checked on the
 * opened file, not on its path, so replacing the path in between cannot swap in something
 * unchecked. Failures pair a category with a system error.
 */
#include "app/document_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

private:
    int fd_;
};

}  // namespace

Expected<std::string, FileReadError> read_small_file(const std::filesystem::path& path, std::size_t cap) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the S_ISREG check then
    // turns it away.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) {
        // A link in the file's place is refused like any other non-file.
        if (errno == ELOOP) return Unexpected(FileReadError{ReadFailure::NotAFile, IoError::last_os_error()});
        return Unexpected(FileReadError{ReadFailure::Io, IoError::last_os_error()});
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Unexpected(FileReadError{ReadFailure::Io, IoError::last_os_error()});
    // EISDIR stands for every non-regular kind here, a FIFO or device included.
    if (!S_ISREG(st.st_mode)) return Unexpected(FileReadError{ReadFailure::NotAFile, IoError::from_errno(EISDIR)});
    // A file of exactly `cap` bytes passes: with a cap of 29, 29 is read and 30 refused.
    if (static_cast<std::uint64_t>(st.st_size) > cap)
        return Unexpected(FileReadError{ReadFailure::TooLarge, IoError::from_errno(EFBIG)});
    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so it is simply repeated.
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

// A dangling link counts as present, because lstat looks at the link itself.
bool entry_exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace vantarel::app
