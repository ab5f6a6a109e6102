#include "internet/session_downloads.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "platform/file_handle.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::internet {
namespace fs = std::filesystem;

namespace {

Unexpected<CoreError> download_failed() { return Unexpected(CoreError(ErrorKind::InternetWorldDownloadFailed)); }

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sync_folder(const fs::path& folder) {
    const platform::FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return handle.valid() && ::fsync(handle.get()) == 0;
}

// Copies exactly `expected` bytes, reading at most one more so that a file that grew is noticed.
Result<void> copy_bytes(int from, int to, std::uint64_t expected) {
    std::array<char, 256 * 1024> buffer{};
    std::uint64_t copied = 0;
    for (;;) {
        const std::uint64_t room = expected + 1 - copied;
        const std::size_t want = room < buffer.size() ? static_cast<std::size_t>(room) : buffer.size();
        if (want == 0) break;
        const ssize_t n = ::read(from, buffer.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return download_failed();
        if (n == 0) break;
        if (!write_all(to, buffer.data(), static_cast<std::size_t>(n))) return download_failed();
        copied += static_cast<std::uint64_t>(n);
    }
    if (copied != expected) return download_failed();
    return {};
}

}  // namespace

Result<void> publish_downloaded_file(const fs::path& temporary, const fs::path& destination) {
    // A rename replaces an existing file in one step; a failed rename is always a failure.
    if (::rename(temporary.c_str(), destination.c_str()) != 0) return download_failed();
    if (!sync_folder(destination.parent_path())) return download_failed();
    return {};
}

Result<void> copy_session_file_to_destination(const fs::path& source, std::uint64_t expected_size,
                                              const fs::path& destination) {
    const fs::path folder = destination.parent_path();
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return download_failed();
    if (::lstat(destination.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)))
        return download_failed();
    const std::string name = destination.filename().string();
    if (name.empty() || !util::is_valid_utf8(name)) return download_failed();
    const fs::path temporary = folder / ("." + name + "." + util::Uuid::new_v7().to_string() + ".partial");

    const platform::FileHandle input(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!input.valid()) return fail(ErrorKind::InternetWorldSessionExpired);
    if (::fstat(input.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != expected_size)
        return fail(ErrorKind::InternetWorldSessionExpired);

    platform::FileHandle output(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!output.valid()) return download_failed();
    auto done = copy_bytes(input.get(), output.get(), expected_size);
    if (done && ::fsync(output.get()) != 0) done = download_failed();
    output.reset();
    if (done) done = publish_downloaded_file(temporary, destination);
    if (!done) ::unlink(temporary.c_str());
    return done;
}

}  // namespace vantarel::internet
