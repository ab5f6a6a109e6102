/*
 * Writes new session files through a temporary sibling and remembers the status and media type of
 * those written from memory. A file is created, filled by one or more writes and then placed once;
 * until it is placed, its destructor removes the temporary. WrittenFiles runs that whole sequence
 * for a byte span and keeps the status that placing returned, against which later lookups compare.
 */
#include "internet/session_files.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/durable_files.hpp"

namespace vantarel::internet {
namespace fs = std::filesystem;

namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

Result<NewSessionFile> NewSessionFile::create(const fs::path& target) {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return fail(ErrorKind::InternetWorldNetwork);
    // mkstemp overwrites the six X characters in this string, so it has to be a mutable copy and
    // holds the real name only after the call.
    std::string temp = (target.parent_path() / ".vantarel-unpack-XXXXXX").string();
    platform::FileHandle out(::mkstemp(temp.data()));
    if (!out.valid()) return fail(ErrorKind::InternetWorldNetwork);
    return NewSessionFile(target, std::move(temp), std::move(out));
}

// The exchange leaves the source with an empty temp_, so its destructor does not unlink the file
// that the new object now owns.
NewSessionFile::NewSessionFile(NewSessionFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})),
      out_(std::move(other.out_)),
      written_(other.written_) {}

NewSessionFile::~NewSessionFile() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

Result<void> NewSessionFile::write(std::string_view block) {
    // Subtracting from the cap avoids an overflowing sum. With 134217720 bytes written, 8 are
    // left, and a 9-byte block is refused before any of it reaches the file.
    if (block.size() > kMaxSessionFileBytes - std::min(written_, kMaxSessionFileBytes))
        return fail(ErrorKind::InvalidWorldPackage);
    const char* data = block.data();
    std::size_t left = block.size();
    while (left > 0) {
        const ssize_t n = ::write(out_.get(), data, left);
        if (n < 0 && errno == EINTR) continue;
        // A zero return counts as a failure too, since retrying it could loop forever.
        if (n <= 0) return fail(ErrorKind::InternetWorldNetwork);
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    written_ += block.size();
    return {};
}

Result<struct stat> NewSessionFile::place(std::uint64_t declared) {
    if (written_ != declared) return fail(ErrorKind::InvalidWorldPackage);
    const auto moved = platform::rename_no_replace(temp_, target_);
    if (!moved)
        return fail(moved.error().kind() == IoKind::AlreadyExists ? ErrorKind::UnsafeWorldPackage
                                                                  : ErrorKind::InternetWorldNetwork);
    // From here the destructor has nothing to unlink, so the placed file stays even if fstat
    // fails.
    temp_.clear();
    // The status of the very file written (a rename changes its times), whatever the name shows now.
    struct stat status {};
    if (::fstat(out_.get(), &status) != 0) return fail(ErrorKind::InternetWorldNetwork);
    out_.reset();
    return status;
}

// The record is keyed by the path's exact text, so lookups must spell the path the same way.
// Nothing is recorded when any step fails.
Result<void> WrittenFiles::write(const fs::path& target, std::span<const std::uint8_t> bytes) {
    NewSessionFile file = VANTAREL_TRY(NewSessionFile::create(target));
    VANTAREL_TRY(file.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    const struct stat status = VANTAREL_TRY(file.place(bytes.size()));
    files_.insert_or_assign(target.native(), Written{status.st_dev, status.st_ino, status.st_size, status.st_mtim,
                                                     status.st_ctim, media_type_for_bytes(target, bytes)});
    return {};
}

std::optional<DetectedMediaType> WrittenFiles::unchanged(const fs::path& path, const struct stat& status) const {
    const auto found = files_.find(path.native());
    if (found == files_.end()) return std::nullopt;
    const Written& file = found->second;
    // Restoring the modification time after an edit does not help a changed file match, because
    // the edit also moves the change time.
    if (!S_ISREG(status.st_mode) || status.st_dev != file.device || status.st_ino != file.inode ||
        status.st_size != file.size || !same_time(status.st_mtim, file.modified) ||
        !same_time(status.st_ctim, file.changed))
        return std::nullopt;
    return file.type;
}

}  // namespace vantarel::internet
