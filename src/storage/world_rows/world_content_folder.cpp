#include "storage/world_rows/world_content_folder.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include "managed_fs/os_failure.hpp"
#include "platform/file_calls.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSlugStopLength = 47;

bool is_canonical_uuid(std::string_view text) {
    auto parsed = util::Uuid::parse_canonical(text);
    return parsed && parsed->to_string() == text;
}

Result<fs::path> canonical_path(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));
    return canonical;
}

bool is_plain_folder(const struct stat& st) { return S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode); }

// `local-worlds` below the root: made when it cannot be read, else it must be a plain folder.
Result<fs::path> ensure_local_worlds_folder(const fs::path& managed_root) {
    const fs::path folder = managed_root / std::string(kLocalWorldsFolderName);
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) {
        if (::mkdir(folder.c_str(), 0777) == 0) return folder;
        // The workspace folder itself is gone (deleted, or its drive went away); it is not made again.
        if (errno == ENOENT) return fail(ErrorKind::WorkspaceUnavailable);
        return managed_fs::os_failure(errno);
    }
    if (::lstat(folder.c_str(), &st) != 0) return managed_fs::os_failure(errno);
    if (!is_plain_folder(st)) return fail(ErrorKind::ManagedLinkBlocked);
    return folder;
}

// The names in `folder` that begin with `prefix`; entries that cannot be read are passed over.
Result<std::vector<std::string>> list_dir_items_with_prefix(const fs::path& folder, std::string_view prefix) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return managed_fs::os_failure(errno);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) return managed_fs::os_failure(errno);
            return names;
        }
        const std::string name = util::utf8_lossy(entry->d_name);
        if (name.starts_with(prefix)) names.emplace_back(entry->d_name);
    }
}

}  // namespace

std::string slugify(std::string_view name) {
    std::string slug;
    bool gap = false;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || digit) {
            if (gap && !slug.empty()) slug.push_back('-');
            slug.push_back(letter && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            gap = false;
        } else {
            gap = true;
        }
        if (slug.size() > kSlugStopLength) break;
    }
    return slug.empty() ? std::string("world") : slug;
}

Result<std::string> derive_world_local_uuid(std::string_view world_id, std::span<const std::uint8_t> label,
                                            std::span<const std::uint8_t> key) {
    auto name_space = util::Uuid::parse_canonical(world_id);
    if (!name_space) return fail(ErrorKind::CorruptData);
    std::vector<std::uint8_t> name(label.begin(), label.end());
    name.insert(name.end(), key.begin(), key.end());
    return util::Uuid::new_v5(*name_space, util::ByteView(name.data(), name.size())).to_string();
}

Result<fs::path> ensure_local_worlds_directory(const fs::path& managed_root, std::string_view world_id,
                                               std::string_view world_name) {
    if (!is_canonical_uuid(world_id)) return fail(ErrorKind::CorruptData);
    const fs::path local_worlds = VANTAREL_TRY(ensure_local_worlds_folder(managed_root));
    const std::string prefix = std::string(world_id) + "-";
    const auto matches = VANTAREL_TRY(list_dir_items_with_prefix(local_worlds, prefix));
    if (matches.size() > 1) return fail(ErrorKind::CorruptData);
    if (matches.size() == 1) {
        // Found by the id alone: a world renamed since keeps its folder.
        const fs::path folder = local_worlds / matches.front();
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0) return managed_fs::os_failure(errno);
        if (!is_plain_folder(st)) return fail(ErrorKind::ManagedLinkBlocked);
        return canonical_path(folder);
    }
    const fs::path folder = local_worlds / (prefix + slugify(world_name));
    if (::mkdir(folder.c_str(), 0777) != 0) return managed_fs::os_failure(errno);
    return canonical_path(folder);
}

Result<fs::path> ensure_world_local_folder(const std::optional<fs::path>& managed_root, DatabasePool& pool,
                                           std::string_view world_id) {
    if (!managed_root) return fail(ErrorKind::ManagedRootRequired);
    auto name = pool.run([id = std::string(world_id)](Connection& c) -> SqlResult<std::optional<std::string>> {
        auto statement = c.prepare("SELECT name FROM rooms WHERE id = ?");
        if (!statement) return Unexpected(std::move(statement).error());
        statement->bind(1, id);
        auto row = statement->step();
        if (!row) return Unexpected(std::move(row).error());
        if (!*row) return std::optional<std::string>();
        return std::optional<std::string>(statement->column_text(0));
    });
    if (!name) return Unexpected(CoreError::database(std::move(name).error()));
    if (!*name) return fail(ErrorKind::NotFound);
    return ensure_local_worlds_directory(*managed_root, world_id, **name);
}

void remove_empty_world_local_folder(const fs::path& managed_root, std::string_view world_id) {
    if (!is_canonical_uuid(world_id)) return;
    const fs::path local_worlds = managed_root / std::string(kLocalWorldsFolderName);
    const auto matches = list_dir_items_with_prefix(local_worlds, std::string(world_id) + "-");
    if (!matches) return;
    for (const std::string& name : *matches) {
        const fs::path folder = local_worlds / name;
        struct stat st;
        // rmdir fails on a folder that is not empty; a link in the way is never followed.
        if (::lstat(folder.c_str(), &st) == 0 && is_plain_folder(st)) (void)platform::remove_folder(folder.c_str());
    }
}

Result<std::optional<std::string>> local_world_id_for_path(const fs::path& managed_root, const fs::path& path) {
    const fs::path canonical = VANTAREL_TRY(canonical_path(path));
    return parse_local_world_dir_name(managed_root / std::string(kLocalWorldsFolderName), canonical);
}

}  // namespace vantarel::storage
