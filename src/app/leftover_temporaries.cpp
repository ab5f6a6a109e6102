#include "app/leftover_temporaries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/file_handle.hpp"
#include "platform/space_reserve.hpp"
#include "platform/temporary_notes.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "util/uuid.hpp"

namespace vantarel::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPartial = ".partial";
constexpr std::size_t kUuidLength = 36;

bool is_uuid(std::string_view text) {
    return text.size() == kUuidLength && util::Uuid::parse_canonical(text).has_value();
}

// `prefix`, a UUID and ".partial", nothing else.
bool is_uuid_partial(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || !name.ends_with(kPartial)) return false;
    name.remove_prefix(prefix.size());
    name.remove_suffix(kPartial.size());
    return is_uuid(name);
}

bool is_workspace_partial(std::string_view name) {
    return is_uuid_partial(name, "") || is_uuid_partial(name, "asset-");
}

bool is_document_partial(std::string_view name) { return is_uuid_partial(name, ".vantarel-"); }

// ".vantarel-write-probe-" and a UUID: the empty file that checks the workspace folder takes writes,
// left when a run is killed between making and removing it.
bool is_write_probe(std::string_view name) {
    constexpr std::string_view prefix = ".vantarel-write-probe-";
    return name.starts_with(prefix) && is_uuid(name.substr(prefix.size()));
}

// ".vantarel-edit-", six of A-Z, a-z and 0-9, ".tmp".
bool is_edit_temporary(std::string_view name) {
    constexpr std::string_view prefix = ".vantarel-edit-";
    constexpr std::string_view suffix = ".tmp";
    if (name.size() != prefix.size() + 6 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    const std::string_view drawn = name.substr(prefix.size(), 6);
    return std::all_of(drawn.begin(), drawn.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// ".", the target's name, `separator`, a UUID, ".partial": a temporary written beside its target, a world
// package export's ('.') or a whole-file write's ('-', platform/durable_files).
bool is_sibling_partial(std::string_view name, char separator) {
    if (name.size() < 1 + 1 + 1 + kUuidLength + kPartial.size() || name.front() != '.' || !name.ends_with(kPartial))
        return false;
    const std::string_view rest = name.substr(0, name.size() - kPartial.size());
    const std::size_t at = rest.size() - kUuidLength - 1;
    return rest[at] == separator && is_uuid(rest.substr(at + 1));
}

bool is_noted_temporary(std::string_view name) {
    return is_edit_temporary(name) || is_sibling_partial(name, '.') || is_sibling_partial(name, '-');
}

// The room a new world held back for taking itself back, beside the local database.
bool is_space_reserve(std::string_view name) {
    return name == std::string(portable::kDatabaseFileName) + std::string(platform::kSpaceReserveSuffix);
}

// Removes the plain files of `folder` whose names `own` accepts; the folder itself is not entered
// through a link.
void remove_own_files(const fs::path& folder, bool (*own)(std::string_view), std::vector<fs::path>& removed) {
    platform::FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!handle.valid()) return;
    DIR* listing = ::fdopendir(::dup(handle.get()));
    if (!listing) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (own(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(handle.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(handle.get(), name.c_str(), 0) == 0) removed.push_back(folder / name);
    }
}

}  // namespace

fs::path temporary_notes_folder(const fs::path& data_dir) { return data_dir / "temporary-notes"; }

std::vector<fs::path> remove_leftover_temporaries(const portable::ActiveWorkspaceLayout& layout) {
    std::vector<fs::path> removed;
    remove_own_files(portable::device_temporary_dir(layout.managed_root, layout.device_id), &is_workspace_partial,
                     removed);
    remove_own_files(layout.managed_root, &is_write_probe, removed);
    remove_own_files(layout.metadata_root / "migrations", &is_document_partial, removed);
    remove_own_files(layout.local_data_dir, &is_document_partial, removed);
    remove_own_files(layout.database_path.parent_path(), &is_space_reserve, removed);
    for (const fs::path& folder : platform::take_temporary_notes(temporary_notes_folder(layout.local_data_dir)))
        remove_own_files(folder, &is_noted_temporary, removed);
    return removed;
}

}  // namespace vantarel::app
