#include "commands/content/media/workspace_pdf_source.hpp"

#include <system_error>

#include "error/workspace_item_kind.hpp"
#include "storage/boxes/box_sources.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands {
namespace {

struct SourceRef {
    std::string platform;
    std::string relative_locator;
};

Result<std::optional<SourceRef>> load_source_ref(storage::DatabasePool& pool, std::string_view ref_id,
                                                 std::string_view box_id) {
    auto row = pool.run([ref = std::string(ref_id), box = std::string(box_id)](
                            storage::Connection& c) -> storage::SqlResult<std::optional<SourceRef>> {
                       auto statement = c.prepare(
                           "SELECT platform, relative_locator_native "
                           "FROM workspace_source_refs WHERE id = ? AND box_id = ?");
                       if (!statement) return Unexpected(std::move(statement).error());
                       statement->bind(1, ref);
                       statement->bind(2, box);
                       auto found = statement->step();
                       if (!found) return Unexpected(std::move(found).error());
                       if (!*found) return std::optional<SourceRef>();
                       const auto locator = statement->column_blob(1);
                       return std::optional<SourceRef>(
                           SourceRef{statement->column_text(0), std::string(locator.begin(), locator.end())});
                   }).get();
    if (!row) return Unexpected(CoreError::database(std::move(row).error()));
    return std::move(*row);
}

// Relative, and no component that climbs, stays in place or is empty.
bool is_plain_relative(const std::filesystem::path& path) {
    if (path.empty() || path.has_root_path()) return false;
    for (const auto& component : path)
        if (component.empty() || component == "." || component == "..") return false;
    return true;
}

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
    auto row = state.database
                   ->run([id = std::string(item_id)](
                             storage::Connection& c) -> storage::SqlResult<std::optional<WorkspaceItemSource>> {
                       auto statement = c.prepare(
                           "SELECT id, room_id, item_kind, object_id, source_ref, content_type, title,"
                           "presentation_mode, lifecycle_status, pinned, last_focused_at,"
                           "last_used_at, transform_json, viewer_state_json, revision "
                           "FROM workspace_items WHERE id = ?");
                       if (!statement) return Unexpected(std::move(statement).error());
                       statement->bind(1, id);
                       auto found = statement->step();
                       if (!found) return Unexpected(std::move(found).error());
                       if (!*found) return std::optional<WorkspaceItemSource>();
                       WorkspaceItemSource item;
                       item.item_kind = statement->column_text(2);
                       item.object_id = statement->column_text(3);
                       if (!statement->column_is_null(4)) item.source_ref = statement->column_text(4);
                       return std::optional<WorkspaceItemSource>(std::move(item));
                   })
                   .get();
    if (!row) return Unexpected(CoreError::database(std::move(row).error()));
    if (!*row) return fail(ErrorKind::NotFound);
    VANTAREL_TRY(decode_stored_workspace_item_kind((*row)->item_kind));
    return std::move(**row);
}

Result<std::filesystem::path> resolve_workspace_source_ref(const storage::LocalState& state,
                                                           const WorkspaceItemSource& item) {
    if (!item.source_ref) {
        auto source = VANTAREL_TRY(storage::resolve_box_source(state, item.object_id));
        if (!source.is_file) return fail(ErrorKind::InvalidFile);
        return std::move(source.path);
    }
    auto ref = VANTAREL_TRY(load_source_ref(*state.database, *item.source_ref, item.object_id));
    if (!ref) return fail(ErrorKind::EntryMissing);
    auto relative = VANTAREL_TRY(storage::decode_native_locator(ref->platform, ref->relative_locator));
    if (!is_plain_relative(relative)) return fail(ErrorKind::InvalidWorkspaceItem);
    auto folder = VANTAREL_TRY(storage::resolve_box_folder_source(state, item.object_id));
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(folder.path / relative, ec);
    if (ec) return Unexpected(CoreError::io(IoError::from_error_code(ec)));
    if (!lies_inside(canonical, folder.path) || !canonical.has_filename()) return fail(ErrorKind::EntryOutsideSource);
    return canonical;
}

}  // namespace vantarel::commands
