/*
 * Loads the stored session of one world for display: it creates the session row when there is
 * none, reads the row, then reads and decodes the world's items one by one. The three statements
 * run in order on one connection inside a single pool call. A failing statement ends the load with
 * an error, whereas an item that cannot be decoded costs only that item, so one damaged row does
 * not hide the rest.
 */
#include "storage/workspace_session/workspace_session_view.hpp"

#include <limits>
#include <string>

#include "diagnostics/service.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/validation.hpp"

namespace vantarel::storage {
namespace {

// Columns are looked up by name, so the item SELECT in load_in has to name each one read here, in
// whatever order. The first column that fails ends the decoding, and the half-filled item is
// dropped.
Result<records::WorkspaceItemDto> decode_workspace_item(const Statement& row) {
    const RowColumns columns(row);
    records::WorkspaceItemDto item;
    item.id = VANTAREL_TRY(columns.text("id"));
    item.world_id = VANTAREL_TRY(columns.text("room_id"));
    item.item_kind = VANTAREL_TRY(columns.enumerated<records::WorkspaceItemKind>("item_kind"));
    item.object_id = VANTAREL_TRY(columns.text("object_id"));
    item.source_ref = VANTAREL_TRY(columns.optional_text("source_ref"));
    item.content_type = VANTAREL_TRY(columns.text("content_type"));
    item.title = VANTAREL_TRY(columns.text("title"));
    item.presentation_mode = VANTAREL_TRY(columns.enumerated<records::WorkspacePresentationMode>("presentation_mode"));
    item.lifecycle_status = VANTAREL_TRY(columns.enumerated<records::WorkspaceLifecycleStatus>("lifecycle_status"));
    item.pinned = VANTAREL_TRY(columns.boolean("pinned"));
    // The column may be NULL, so it is tested before it is read as an integer, and a NULL leaves
    // the field as the record initialises it.
    if (VANTAREL_TRY(columns.holds_value("last_focused_at")))
        item.last_focused_at = VANTAREL_TRY(columns.int64("last_focused_at"));
    item.last_used_at = VANTAREL_TRY(columns.int64("last_used_at"));
    // No transform is a valid state, but a text that is present and does not parse makes the whole
    // item corrupt.
    if (auto text = VANTAREL_TRY(columns.optional_text("transform_json"))) {
        auto transform = records::workspace::read_transform_text(*text);
        if (!transform) return Unexpected(CoreError(ErrorKind::CorruptData));
        item.transform = *transform;
    }
    // Unlike the transform, the viewer state has no branch for a missing value.
    auto viewer = records::workspace::read_viewer_state_text(VANTAREL_TRY(columns.text("viewer_state_json")));
    if (!viewer) return Unexpected(CoreError(ErrorKind::CorruptData));
    item.viewer_state = std::move(*viewer);
    item.revision = VANTAREL_TRY(columns.int64("revision"));
    return item;
}

SqlResult<records::WorkspaceSessionDto> load_in(Connection& c, const std::string& world_id, std::int64_t now) {
    // A world seen for the first time starts at revision 1 with no active item. For a known world
    // the conflict clause keeps the stored row, so loading changes neither its revision nor its
    // timestamps.
    auto ensure = c.prepare(
        "INSERT INTO workspace_sessions (room_id, active_item_id, revision, created_at, updated_at) "
        "VALUES (?, NULL, 1, ?, ?) ON CONFLICT(room_id) DO NOTHING");
    if (!ensure) return Unexpected(std::move(ensure).error());
    ensure->bind(1, world_id).bind(2, now).bind(3, now);
    if (auto done = ensure->run(); !done) return Unexpected(std::move(done).error());

    records::WorkspaceSessionDto session;
    session.world_id = world_id;
    auto head = c.prepare("SELECT active_item_id, revision FROM workspace_sessions WHERE room_id = ?");
    if (!head) return Unexpected(std::move(head).error());
    head->bind(1, world_id);
    auto found = head->step();
    if (!found) return Unexpected(std::move(found).error());
    if (*found) {
        if (!head->column_is_null(0)) session.active_item_id = head->column_text(0);
        session.revision = head->column_int64(1);
    }

    // The later sort keys settle ties: of two items last used at 500 and created at 20 and 10, the
    // one created at 10 comes first.
    auto items = c.prepare(
        "SELECT id, room_id, item_kind, object_id, source_ref, content_type, title, presentation_mode, "
        "lifecycle_status, pinned, last_focused_at, last_used_at, transform_json, viewer_state_json, revision "
        "FROM workspace_items WHERE room_id = ? ORDER BY last_used_at DESC, created_at, id");
    if (!items) return Unexpected(std::move(items).error());
    items->bind(1, world_id);
    for (;;) {
        auto row = items->step();
        if (!row) return Unexpected(std::move(row).error());
        if (!*row) break;
        auto item = decode_workspace_item(*items);
        if (item) {
            session.items.push_back(std::move(*item));
            continue;
        }
        // The count stops at its maximum instead of wrapping round to 0, which would read as no
        // damage.
        if (session.skipped_invalid_records < std::numeric_limits<std::uint64_t>::max()) ++session.skipped_invalid_records;
        diagnostics::record_info_event("workspace_session.invalid_record", "A damaged workspace item was left out.",
                                       item.error().log_text());
    }
    return session;
}

}  // namespace

Result<records::WorkspaceSessionDto> load_workspace_session_view(DatabasePool& pool, std::string_view world_id) {
    // The callback owns a std::string because load_in takes one by reference. The clock is read
    // once, so a new row's created_at and updated_at are equal.
    auto loaded = pool.run([id = std::string(world_id), now = now_unix_millis()](Connection& c) {
                          return load_in(c, id, now);
                      });
    if (!loaded) return Unexpected(CoreError::database(std::move(loaded).error()));
    return std::move(*loaded);
}

}  // namespace vantarel::storage
