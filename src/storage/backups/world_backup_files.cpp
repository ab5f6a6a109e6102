/*
 * Names the backup database and its former place, copies the old file set to the new place, and
 * renames an unusable set out of the way. A SQLite database here is up to three files, so the work
 * runs over their suffixes. The copy first goes to hidden temporary names in the target folder and
 * reaches the real names by renames that refuse to replace anything. The database's own name comes
 * last, and its presence tells a later call that there is nothing left to migrate.
 */
#include "storage/backups/world_backup_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "util/time.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace fs = std::filesystem;

namespace {

// The database file and the two files SQLite keeps beside it, in the order they are moved into place:
// the database last, so that once it is visible its companions are too.
constexpr std::array<std::string_view, 3> kCompanionSuffixes = {"-wal", "-shm", ""};

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

CoreError io_error(int error) { return CoreError::io(IoError::from_errno(error)); }

// lstat looks at the entry itself, so a dangling link counts as present. Every lstat failure reads
// as absent, a denied folder included.
bool entry_exists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Gives up ownership before closing, so the destructor cannot close the same number again,
    // which might by then belong to another file.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

// Copies a regular file (links are not followed) and flushes the copy; the target must not exist.
Result<void> copy_flushed(const fs::path& from, const fs::path& to) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) return Unexpected(io_error(errno));
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) return Unexpected(io_error(errno));
    if (!S_ISREG(info.st_mode)) return Unexpected(io_error(EINVAL));
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) return Unexpected(io_error(errno));
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return Unexpected(io_error(errno));
        }
        if (got == 0) break;
        // write may take fewer bytes than asked: of 65536 read, a first write of 40960 leaves
        // 24576 for the next round.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out.get(), buffer.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR) continue;
                return Unexpected(io_error(errno));
            }
            written += put;
        }
    }
    if (::fsync(out.get()) != 0) return Unexpected(io_error(errno));
    // A delayed write error can surface at close, so its result counts as well.
    if (out.close() != 0) return Unexpected(io_error(errno));
    return {};
}

int rename_no_replace(const fs::path& from, const fs::path& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

// Flushes the renames themselves; best effort, as the files are already in place and a failure
// here is not reported.
void sync_folder(const fs::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) (void)::fsync(fd.get());
}

}  // namespace

Result<fs::path> world_backup_database_path(const fs::path& database_path) {
    const std::string stem = database_path.stem().string();
    if (stem.empty() || !util::is_valid_utf8(stem)) return Unexpected(CoreError(ErrorKind::CorruptPath));
    return database_path.parent_path() / (stem + std::string(kBackupDatabaseSuffix));
}

Result<fs::path> legacy_backup_database_path(const fs::path& metadata_root, std::string_view device_id) {
    if (!util::Uuid::parse(device_id)) return Unexpected(CoreError(ErrorKind::CorruptPath));
    return metadata_root / "backups" / std::string(device_id) / std::string(kLegacyBackupFileName);
}

Result<bool> legacy_backup_files_present(const fs::path& legacy_path) {
    if (!legacy_path.has_filename()) return Unexpected(CoreError(ErrorKind::CorruptPath));
    for (const auto suffix : kCompanionSuffixes)
        if (entry_exists(with_suffix(legacy_path, suffix))) return true;
    return false;
}

Result<void> migrate_legacy_backup_database(const fs::path& legacy_path, const fs::path& backup_path) {
    if (!legacy_path.has_filename() || !backup_path.has_filename())
        return Unexpected(CoreError(ErrorKind::CorruptPath));
    if (entry_exists(backup_path)) return {};
    struct stat info {};
    // Without a regular database file there is nothing to carry over; this too is success, so a
    // caller has to look at backup_path to learn whether a copy was made.
    if (::lstat(legacy_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};

    const fs::path folder = backup_path.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));

    auto id = util::Uuid::new_v4();
    if (!id) return Unexpected(io_error(EIO));
    // In the target's folder, so that the later renames stay within one file system; the fresh id
    // keeps attempts from meeting each other's leftovers.
    const fs::path temporary =
        folder / ("." + backup_path.filename().string() + ".partial-" + id->to_string());

    std::vector<std::string_view> copied;
    auto discard = [&] {
        for (const auto suffix : copied) ::unlink(with_suffix(temporary, suffix).c_str());
    };
    for (const auto suffix : kCompanionSuffixes) {
        const fs::path source = with_suffix(legacy_path, suffix);
        if (!suffix.empty() && !entry_exists(source)) continue;
        if (auto done = copy_flushed(source, with_suffix(temporary, suffix)); !done) {
            ::unlink(with_suffix(temporary, suffix).c_str());
            discard();
            return done;
        }
        copied.push_back(suffix);
    }
    // Companions first; a leftover companion of an older database at the target is never replaced.
    for (std::size_t i = 0; i < copied.size(); ++i) {
        // Example: with -wal, -shm and the database copied and the rename of -shm failing, i is 1.
        // The -wal already moved is unlinked at the target and dropped from copied, then discard
        // removes the two remaining temporaries. The unlinks at the target touch only files moved
        // by this call, since each rename succeeded only onto a free name.
        if (rename_no_replace(with_suffix(temporary, copied[i]), with_suffix(backup_path, copied[i])) != 0) {
            const int failure = errno;
            for (std::size_t j = 0; j < i; ++j) ::unlink(with_suffix(backup_path, copied[j]).c_str());
            copied.erase(copied.begin(), copied.begin() + static_cast<std::ptrdiff_t>(i));
            discard();
            return Unexpected(io_error(failure));
        }
    }
    sync_folder(folder);
    return {};
}

Result<PreservedBackup> preserve_unusable_backup_database(const fs::path& backup_path) {
    if (!backup_path.has_filename()) return Unexpected(CoreError(ErrorKind::CorruptPath));
    // One stamp for the set, so the files moved in one call can be matched by their ending.
    const std::string stamp = std::string(kUnusableBackupMarker) + std::to_string(util::now_unix_millis());
    bool moved = false;
    // The database goes first, so if its rename fails, the companions still stand beside it.
    for (const auto suffix : {std::string_view(""), std::string_view("-wal"), std::string_view("-shm")}) {
        const fs::path file = with_suffix(backup_path, suffix);
        if (!entry_exists(file)) continue;
        if (rename_no_replace(file, with_suffix(file, stamp)) != 0) return Unexpected(io_error(errno));
        moved = true;
    }
    if (moved) sync_folder(backup_path.parent_path());
    return moved ? PreservedBackup::Moved : PreservedBackup::NothingToMove;
}

}  // namespace vantarel::storage
