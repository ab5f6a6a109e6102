/*
 * Writes the template's entries below the managed root and then registers the placed ones as
 * boxes. Each entry goes through create_default_world_entry, which splits its relative path,
 * ensures the folders on the way one by one and then the file, or the folder with its archive
 * items. The two ensure functions share one pattern: look with lstat, create when nothing is
 * there, otherwise resolve the path and check what is there. They append what they create to
 * `made`, which remove_made_template_entries walks backwards to undo a placement.
 */
#include "use_cases/default_world_entries.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>

#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_paths.hpp"
#include "platform/durable_files.hpp"
#include "platform/file_calls.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/worlds/worlds.hpp"

namespace vantarel::use_cases {

namespace fs = std::filesystem;

namespace {

// Uses lstat, so a link is seen as a link and a dangling one still counts as present. False stands
// for any lstat failure, with the reason in errno.
bool exists_without_following(const fs::path& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

// The archive item that fills a file entry: exactly that name, not a folder.
const templates::TemplateArchiveEntry* archive_file(const templates::DefaultWorldTemplate& world_template,
                                                    std::string_view name) {
    for (const templates::TemplateArchiveEntry& item : world_template.entries)
        if (item.name == name && !item.is_directory) return &item;
    return nullptr;
}

// Creates the folders of `components` below `start` but the last, which is returned as a name.
Result<fs::path> ensure_parent_folders(const fs::path& root, fs::path start, const std::vector<std::string>& components,
                                       MadeTemplateEntries* made) {
    // For "a/b/c.txt" this ensures "a" and "a/b" and gives the path of "a/b"; with a single
    // component `start` comes back unchanged. Writing i + 1 < size() avoids size() - 1, which
    // would wrap for an empty list.
    for (std::size_t i = 0; i + 1 < components.size(); ++i)
        start = VANTAREL_TRY(ensure_template_folder(root, start, components[i], made));
    return start;
}

Result<void> copy_directory_items(const fs::path& root, const fs::path& folder,
                                  const templates::DefaultWorldTemplate& world_template, std::string_view archive_path,
                                  MadeTemplateEntries* made) {
    std::vector<const templates::TemplateArchiveEntry*> items;
    // The '/' keeps siblings out: for "base", the item "base/a/b.txt" matches and is placed as
    // "a/b.txt", while "basement/x" does not match.
    const std::string prefix = std::string(archive_path) + "/";
    for (const templates::TemplateArchiveEntry& item : world_template.entries)
        if (item.name.starts_with(prefix)) items.push_back(&item);
    // Byte order puts every folder before what it holds, whatever order the archive listed them in.
    std::sort(items.begin(), items.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    for (const templates::TemplateArchiveEntry* item : items) {
        const auto components = VANTAREL_TRY(managed_fs::parse_managed_relative_path(item->name.substr(prefix.size())));
        const fs::path parent = VANTAREL_TRY(ensure_parent_folders(root, folder, components, made));
        if (item->is_directory)
            VANTAREL_TRY(ensure_template_folder(root, parent, components.back(), made));
        else
            VANTAREL_TRY(ensure_template_file(root, parent, components.back(), item->content, made));
    }
    return {};
}

// `entry` points into the template's manifest, so the template must outlive the list of placed
// entries.
struct PlacedEntry {
    const records::DefaultWorldEntry* entry;
    fs::path path;
};

}  // namespace

Result<fs::path> ensure_template_folder(const fs::path& managed_root, const fs::path& parent, std::string_view name,
                                        MadeTemplateEntries* made) {
    const fs::path joined = parent / std::string(name);
    struct stat st;
    if (!exists_without_following(joined, st)) {
        fs::path folder = VANTAREL_TRY(managed_fs::create_managed_folder_on_disk(managed_root, parent, name));
        if (made) made->push_back(folder);
        return folder;
    }
    VANTAREL_TRY(managed_fs::resolve_managed_path(managed_root, joined, true));
    // Asked again after the path was resolved, so that the type test goes by the entry as it is
    // now; if it vanished in between, the lstat error is returned.
    if (!exists_without_following(joined, st)) return Unexpected(CoreError::io(IoError::last_os_error()));
    // A link to a folder is not a folder to lstat, so it is refused as well.
    if (!S_ISDIR(st.st_mode)) return fail(ErrorKind::InvalidFolder);
    return joined;
}

Result<fs::path> ensure_template_file(const fs::path& managed_root, const fs::path& parent, std::string_view name,
                                      std::string_view bytes, MadeTemplateEntries* made) {
    // The parent is resolved before anything is written: when that fails, no file is created.
    VANTAREL_TRY(managed_fs::resolve_managed_path(managed_root, parent, true));
    const fs::path joined = parent / std::string(name);
    struct stat st;
    if (!exists_without_following(joined, st)) {
        if (auto written = platform::create_file_durably(joined, bytes, 0666); !written) {
            // Something appeared there meanwhile: it is never replaced.
            if (written.error().kind() == IoKind::AlreadyExists) return fail(ErrorKind::ManagedDestinationExists);
            return Unexpected(CoreError::io(std::move(written).error()));
        }
        // Recorded before the check below, because the file exists by then and an undo has to know
        // of it even when the check fails.
        if (made) made->push_back(joined);
        VANTAREL_TRY(managed_fs::check_managed_path(managed_root, joined));
        return joined;
    }
    VANTAREL_TRY(managed_fs::resolve_managed_path(managed_root, joined, true));
    if (!exists_without_following(joined, st)) return Unexpected(CoreError::io(IoError::last_os_error()));
    // An existing file belongs to the user and keeps its content.
    if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return fail(ErrorKind::InvalidFile);
    return joined;
}

// The folders on the way are made before the archive item is looked up, so a failure with
// CorruptData can leave new folders behind; the caller finds them in `made` if it passed a list.
Result<fs::path> create_default_world_entry(const fs::path& managed_root,
                                            const templates::DefaultWorldTemplate& world_template,
                                            const records::DefaultWorldEntry& entry, MadeTemplateEntries* made) {
    const auto components = VANTAREL_TRY(managed_fs::parse_managed_relative_path(entry.relative_path));
    const fs::path parent = VANTAREL_TRY(ensure_parent_folders(managed_root, managed_root, components, made));
    if (entry.kind == records::SourceKind::File) {
        const templates::TemplateArchiveEntry* item = archive_file(world_template, entry.archive_path);
        // The manifest names a file that the archive does not hold.
        if (!item) return fail(ErrorKind::CorruptData);
        return ensure_template_file(managed_root, parent, components.back(), item->content, made);
    }
    const fs::path folder = VANTAREL_TRY(ensure_template_folder(managed_root, parent, components.back(), made));
    VANTAREL_TRY(copy_directory_items(managed_root, folder, world_template, entry.archive_path, made));
    return folder;
}

// Goes backwards because a folder is recorded before what was made in it: with "a" and then
// "a/b.txt", the file goes first and leaves "a" empty for removal. Failures are passed over, so
// one entry that stays does not stop the rest.
void remove_made_template_entries(const fs::path& managed_root, const MadeTemplateEntries& made) {
    for (auto entry = made.rbegin(); entry != made.rend(); ++entry) {
        // Nothing outside the root is touched, even when a folder on the way was swapped for a link.
        if (!managed_fs::check_managed_path(managed_root, *entry)) continue;
        struct stat st;
        if (!exists_without_following(*entry, st)) continue;
        // A folder something was put into meanwhile fails with ENOTEMPTY and stays, as its contents do.
        if (S_ISDIR(st.st_mode))
            (void)platform::remove_folder(entry->c_str());
        else if (S_ISREG(st.st_mode))
            (void)platform::remove_file(entry->c_str());
    }
}

// Works in two passes: every entry is put on disk before the first box is registered, so a failure
// on disk leaves no box pointing at a half-made template. A failure in the second pass leaves the
// files and the boxes registered so far.
Result<void> place_default_world_entries(const storage::LocalState& state,
                                         const templates::DefaultWorldTemplate& world_template,
                                         std::string_view world_id, MadeTemplateEntries* made) {
    // Tested before the database, so that a state without a managed root succeeds with nothing
    // done.
    if (!state.managed_root) return {};
    if (!state.database) return fail(ErrorKind::Database);
    std::vector<PlacedEntry> placed;
    std::vector<fs::path> written;
    for (const records::DefaultWorldEntry& entry : world_template.manifest.sources) {
        fs::path path = VANTAREL_TRY(create_default_world_entry(*state.managed_root, world_template, entry, made));
        // Entries without a placement are noted too. The path is copied here because the next line
        // moves it away.
        written.push_back(path);
        if (entry.placement) placed.push_back({&entry, std::move(path)});
    }
    // The first scan finds them a moment later: the program's own, which keeps an undo made meanwhile.
    storage::note_own_disk_changes(state, written);
    for (const PlacedEntry& entry : placed)
        VANTAREL_TRY(storage::place_template_entry_box(state, *entry.entry, entry.path, world_id,
                                                       world_template.manifest.world));
    return {};
}

}  // namespace vantarel::use_cases
