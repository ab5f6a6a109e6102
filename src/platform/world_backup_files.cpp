#include "platform/world_backup_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/durable_files.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::platform {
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

bool entry_exists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool is_regular_file_entry(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A name for the moved-aside database is free when neither it nor either of its companions exists.
bool aside_name_free(const std::string& candidate) {
    return !entry_exists(candidate) && !entry_exists(candidate + "-wal") && !entry_exists(candidate + "-shm");
}

}  // namespace

Result<fs::path> world_backup_database_path(const fs::path& database_path) {
    const std::string stem = database_path.stem().string();
    if (stem.empty() || !util::is_valid_utf8(stem)) return Unexpected(CoreError(ErrorKind::CorruptPath));
    return database_path.parent_path() / (stem + std::string(kBackupDatabaseSuffix));
}

Result<fs::path> legacy_world_backup_database_path(const fs::path& metadata_root, std::string_view device_id) {
    if (!util::Uuid::parse(device_id)) return Unexpected(CoreError(ErrorKind::CorruptPath));
    return metadata_root / "backups" / std::string(device_id) / std::string(kLegacyBackupFileName);
}

Result<bool> backup_database_files_present(const fs::path& path) {
    if (!path.has_filename()) return Unexpected(CoreError(ErrorKind::CorruptPath));
    for (const auto suffix : {std::string_view(""), std::string_view("-wal"), std::string_view("-shm")})
        if (entry_exists(with_suffix(path, suffix))) return true;
    return false;
}

Result<void> migrate_legacy_backup_database(const fs::path& legacy_path, const fs::path& backup_path) {
    if (!legacy_path.has_filename() || !backup_path.has_filename())
        return Unexpected(CoreError(ErrorKind::CorruptPath));
    if (entry_exists(backup_path)) return {};
    struct stat info {};
    if (::lstat(legacy_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};

    const fs::path folder = backup_path.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));

    auto id = util::Uuid::new_v4();
    if (!id) return Unexpected(io_error(EIO));
    const fs::path temporary = folder / ("." + backup_path.filename().string() + ".partial-" + id->to_string());

    std::vector<std::string_view> copied;
    auto discard = [&] {
        for (const auto suffix : copied) ::unlink(with_suffix(temporary, suffix).c_str());
    };
    for (const auto suffix : kCompanionSuffixes) {
        const fs::path source = with_suffix(legacy_path, suffix);
        // A companion is carried over only when it is a plain file; anything else at its name is not ours.
        if (!suffix.empty() && !is_regular_file_entry(source)) continue;
        if (auto done = copy_file_flushed(source, with_suffix(temporary, suffix), 0600); !done) {
            discard();
            return Unexpected(CoreError::io(std::move(done).error()));
        }
        copied.push_back(suffix);
    }
    // Companions first; a leftover companion of an older database at the target is never replaced.
    for (std::size_t i = 0; i < copied.size(); ++i) {
        auto moved = rename_no_replace(with_suffix(temporary, copied[i]), with_suffix(backup_path, copied[i]));
        if (!moved) {
            for (std::size_t j = 0; j < i; ++j) ::unlink(with_suffix(backup_path, copied[j]).c_str());
            copied.erase(copied.begin(), copied.begin() + static_cast<std::ptrdiff_t>(i));
            discard();
            return Unexpected(CoreError::io(std::move(moved).error()));
        }
    }
    // The copy is complete under its names; a folder that cannot be flushed does not undo it.
    (void)flush_folder(folder);
    return {};
}

Result<std::optional<fs::path>> move_aside_unusable_backup_database(const fs::path& backup_path,
                                                                    std::int64_t now_millis) {
    if (!backup_path.has_filename()) return Unexpected(CoreError(ErrorKind::CorruptPath));
    const std::array<std::string_view, 3> parts = {"", "-wal", "-shm"};
    bool any = false;
    for (const auto suffix : parts) any = any || entry_exists(with_suffix(backup_path, suffix));
    if (!any) return std::optional<fs::path>();

    // The companions keep their suffix after the new name, so the moved database still opens with its
    // write-ahead log.
    const std::string base = backup_path.string() + std::string(kUnusableBackupMarker) +
                             std::to_string(std::max<std::int64_t>(0, now_millis));
    std::string candidate = base;
    for (std::uint64_t n = 1; !aside_name_free(candidate); ++n) candidate = base + "-" + std::to_string(n);

    for (const auto suffix : parts) {
        const fs::path file = with_suffix(backup_path, suffix);
        if (!entry_exists(file)) continue;
        if (auto kept = rename_no_replace(file, fs::path(candidate + std::string(suffix))); !kept)
            return Unexpected(CoreError::io(std::move(kept).error()));
    }
    (void)flush_folder(backup_path.parent_path());
    return std::optional<fs::path>(fs::path(candidate));
}

}  // namespace vantarel::platform
