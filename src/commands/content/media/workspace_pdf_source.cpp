/*
 * Finds the file behind a workspace item in two steps: load the item's row, then turn it into a
 * path. An item without a source reference stands for its box's own file; otherwise a stored
 * relative path is joined to the box's folder. That path is checked twice, as text before the join
 * and again after links are resolved.
 */
#include "commands/content/media/workspace_pdf_source.hpp"

#include <system_error>

#include "error/workspace_item_kind.hpp"
#include "storage/boxes/box_sources.hpp"
#include "storage/workspace_session/workspace_item_sources.hpp"

namespace vantarel::commands {
namespace {

// Relative, and no component that climbs, stays in place or is empty.
bool is_plain_relative(const std::filesystem::path& path) {
    if (path.empty() || path.has_root_path()) return false;
    for (const auto& component : path)
        if (component.empty() || component == "." || component == "..") return false;
    return true;
}

// Compares whole components, so "/data/box2/a" is not inside "/data/box", as a plain text prefix
// test would claim. Nothing is looked up on disk, so both paths must already be spelled in the
// same canonical form.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator of the folder
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

}  // namespace

Result<WorkspaceItemSource> load_workspace_item(const storage::LocalState& state, std::string_view item_id) {
    WorkspaceItemSource item = VANTAREL_TRY(storage::load_workspace_item_source(*state.database, item_id));
    // The decoded kind is dropped; the call is there only to reject a row with an unknown kind.
    VANTAREL_TRY(decode_stored_workspace_item_kind(item.item_kind));
    return item;
}

Result<std::filesystem::path> resolve_workspace_source_ref(const storage::LocalState& state,
                                                           const WorkspaceItemSource& item) {
    if (!item.source_ref) {
        auto source = VANTAREL_TRY(storage::resolve_box_source(state, item.object_id));
        if (!source.is_file) return fail(ErrorKind::InvalidFile);
        return std::move(source.path);
    }
    auto ref = VANTAREL_TRY(storage::load_workspace_source_ref(*state.database, *item.source_ref, item.object_id));
    if (!ref) return fail(ErrorKind::EntryMissing);
    auto relative = VANTAREL_TRY(storage::decode_native_locator(ref->platform, ref->relative_locator));
    if (!is_plain_relative(relative)) return fail(ErrorKind::InvalidWorkspaceItem);
    auto folder = VANTAREL_TRY(storage::resolve_box_folder_source(state, item.object_id));
    std::error_code ec;
    // Resolving links also requires the file to exist, so a missing one ends as an I/O error
    // below. The containment test must use this result, because a link inside the folder can lead
    // out of it.
    std::filesystem::path canonical = std::filesystem::canonical(folder.path / relative, ec);
    if (ec) return Unexpected(CoreError::io(IoError::from_error_code(ec)));
    if (!lies_inside(canonical, folder.path) || !canonical.has_filename()) return fail(ErrorKind::EntryOutsideSource);
    return canonical;
}

}  // namespace vantarel::commands
