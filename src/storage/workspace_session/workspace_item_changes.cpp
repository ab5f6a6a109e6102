/*
 * Creates, changes, moves, focuses and closes the items of a world's workspace, and sets how many
 * may be open. Input is checked first, and what needs several statements runs in one transaction.
 * Changing, moving and closing carry the revision the caller last saw and are refused when the row
 * has moved on. Creating is keyed by world, kind, object and reference instead: when such an item
 * is already open it is reopened rather than added twice. Position has its own path, since a move
 * has to be checked against everything else standing in the world.
 */
#include "storage/workspace_session/workspace_session.hpp"

#include <utility>
#include <vector>

#include "json/describe.hpp"
#include "rules/workspace_item_rules.hpp"
#include "rules/workspace_transform.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/preferences/preferences.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

using records::WorkspaceItemDto;

// Ends in a space so that callers can append their WHERE clause directly. Sharing the column list
// keeps the rows in the form decode_workspace_item expects.
const std::string kItemSelect = "SELECT " + std::string(kWorkspaceItemColumns) + " FROM workspace_items ";

// A viewer state that can't be written as text is the caller's bad input, hence
// InvalidWorkspaceItem and not a database error.
Result<std::string> viewer_text(const records::WorkspaceViewerState& state) {
    auto text = records::workspace::viewer_state_to_text(state);
    if (!text) return fail(ErrorKind::InvalidWorkspaceItem);
    return std::move(*text);
}

// The open item of the world, kind, object and reference (NULL-safe), when there is one.
Result<std::optional<WorkspaceItemDto>> find_open_item(Connection& c, const records::WorkspaceItemCreateInput& input,
                                                       const std::optional<std::string>& ref, bool null_safe) {
    // Both forms of the condition let a missing reference match a stored NULL, so null_safe
    // changes the SQL text but not the rows found. A plain "=" would never match there, as NULL =
    // NULL is not true in SQL.
    auto select = VANTAREL_TRY(
        prepare(c, kItemSelect + "WHERE room_id = ?1 AND item_kind = ?2 AND object_id = ?3 AND " +
                       (null_safe ? "((source_ref IS NULL AND ?4 IS NULL) OR source_ref = ?4)" : "source_ref IS ?4")));
    select.bind(1, input.world_id).bind(2, json::wire_name(input.item_kind)).bind(3, input.object_id);
    bind_optional(select, 4, ref);
    // No row is a normal answer here, given as an empty optional; errors are left for failed
    // statements and undecodable rows.
    if (!VANTAREL_TRY(step(select))) return std::optional<WorkspaceItemDto>();
    return std::optional<WorkspaceItemDto>(VANTAREL_TRY(decode_workspace_item(select)));
}

// Opens or reopens inside the creating transaction; the limits count only for a new item.
Result<WorkspaceItemDto> open_in(Connection& c, const records::WorkspaceItemCreateInput& input,
                                 const WorkspaceItemDto& record, const std::optional<std::string>& transform,
                                 const std::string& viewer) {
    const std::int64_t now = now_unix_millis();
    // The session row has to be there before an item can be marked as the focused one in it.
    VANTAREL_TRY(ensure_workspace_session_row(c, input.world_id, now));
    // Looked for before the limits are checked, so an item that is already open can be brought
    // back even when the world is full.
    if (auto open = VANTAREL_TRY(find_open_item(c, input, record.source_ref, true))) {
        // Only the new presentation mode is handed to the open item. The title, transform and
        // viewer state of the input are not used on this path.
        VANTAREL_TRY(reopen_workspace_item(c, open->id, json::wire_name(input.presentation_mode), now));
        VANTAREL_TRY(mark_workspace_item_focused(c, input.world_id, open->id, now_unix_millis()));
        // Read again because the two calls above changed the row; the record built from the input
        // has another id and was never stored.
        return load_workspace_item(c, open->id);
    }
    VANTAREL_TRY(check_workspace_item_limits(c, input.world_id, input.item_kind));
    auto inserted = insert_workspace_item_row(c, record, transform, viewer, record.last_used_at, false);
    if (!inserted) {
        // Only a key clash is handled further. Errors that don't come from SQL carry no failure to
        // look at, and like other SQL failures they go back to the caller.
        const SqlFailure* failure = inserted.error().sql_failure();
        if (!failure || !is_key_clash(*failure)) return Unexpected(std::move(inserted).error());
        // Written meanwhile through another connection: that row is the open item.
        auto clash = VANTAREL_TRY(find_open_item(c, input, record.source_ref, false));
        // The clash came from some other key than the one searched for, so the insert's own error
        // is the one that explains it.
        if (!clash) return Unexpected(std::move(inserted).error());
        VANTAREL_TRY(mark_workspace_item_focused(c, input.world_id, clash->id, now_unix_millis()));
        return load_workspace_item(c, clash->id);
    }
    VANTAREL_TRY(mark_workspace_item_focused(c, input.world_id, record.id, now_unix_millis()));
    return record;
}

// An item with the grid size of its world, read in one query, as a position can be judged only
// against that grid.
struct ItemInWorld {
    WorkspaceItemDto item;
    std::int32_t width = 0;
    std::int32_t depth = 0;
};

Result<ItemInWorld> read_item_with_grid(Connection& c, std::string_view item_id) {
    // Both tables have columns such as id and revision, so the shared names are qualified and
    // given aliases; the decoding looks columns up by name. The join also makes an item without a
    // world row count as not found.
    auto select = VANTAREL_TRY(prepare(
        c,
        "SELECT items.id AS id, items.room_id AS room_id, item_kind, object_id, source_ref, content_type, title, "
        "presentation_mode, lifecycle_status, pinned, last_focused_at, last_used_at, transform_json, "
        "viewer_state_json, items.revision AS revision, rooms.grid_width AS grid_width, "
        "rooms.grid_depth AS grid_depth FROM workspace_items items JOIN rooms ON rooms.id = items.room_id "
        "WHERE items.id = ?"));
    select.bind(1, item_id);
    if (!VANTAREL_TRY(step(select))) return fail(ErrorKind::NotFound);
    ItemInWorld found;
    found.item = VANTAREL_TRY(decode_workspace_item(select));
    const RowColumns columns(select);
    found.width = VANTAREL_TRY(columns.int32("grid_width"));
    found.depth = VANTAREL_TRY(columns.int32("grid_depth"));
    return found;
}

Result<std::vector<rules::ScreenCell>> other_screens(Connection& c, const ItemInWorld& moving) {
    // The moving item is left out, or it would be in its own way when turned on the spot or
    // shifted by one cell. Items not shown spatially or without a transform take up no room.
    auto select = VANTAREL_TRY(prepare(c,
                                       "SELECT transform_json FROM workspace_items WHERE room_id = ? AND id <> ? "
                                       "AND presentation_mode = 'spatial' AND transform_json IS NOT NULL"));
    select.bind(1, moving.item.world_id).bind(2, moving.item.id);
    std::vector<rules::ScreenCell> screens;
    while (VANTAREL_TRY(step(select))) {
        auto transform = records::workspace::read_transform_text(select.column_text(0));
        // A transform that can't be read ends the move. Skipping it would drop an obstacle and let
        // two screens stand in the same place.
        if (!transform) return fail(ErrorKind::InvalidWorkspaceItem);
        // Stored transforms are turned back into grid cells, the unit the footprint check works
        // in. The moving item's grid serves for all of them because they share its world.
        screens.push_back(VANTAREL_TRY(rules::workspace_screen_cell(*transform, moving.width, moving.depth)));
    }
    return screens;
}

// Reads the item, its obstacles and the grid and writes the new place in one transaction, so the
// place written is the one that was checked.
Result<void> move_in(Connection& c, const records::WorkspaceTransformUpdateInput& input) {
    const ItemInWorld found = VANTAREL_TRY(read_item_with_grid(c, input.workspace_item_id));
    // Tested before the obstacles are gathered, so an outdated request ends early and is reported
    // as a conflict, not as a blocked place.
    if (found.item.revision != input.expected_revision) return fail(ErrorKind::RevisionConflict);
    // Only an open item shown spatially has a screen to move; expanded folders are excluded
    // whatever their mode.
    if (found.item.item_kind == records::WorkspaceItemKind::ExpandedFolder ||
        found.item.presentation_mode != records::WorkspacePresentationMode::Spatial ||
        found.item.lifecycle_status != records::WorkspaceLifecycleStatus::Open)
        return fail(ErrorKind::InvalidWorkspaceItem);

    // Four kinds of obstacle are collected from here on: boxes, placed segments, containers and
    // the other items' screens.
    std::vector<rules::BoxPlacement> boxes;
    for (auto& placed : VANTAREL_TRY(list_box_placements(c, found.item.world_id))) boxes.push_back(placed.placement);
    const auto segments = VANTAREL_TRY(read_world_placements(c, found.item.world_id));
    const auto containers = VANTAREL_TRY(list_world_containers(c, found.item.world_id));
    const auto screens = VANTAREL_TRY(other_screens(c, found));

    const rules::ScreenCell cell{input.grid_x, input.grid_z, input.rotation_quarter_turns};
    VANTAREL_TRY(rules::check_workspace_screen_footprint(cell, found.width, found.depth,
                                                         rules::ScreenObstacles{boxes, containers, screens, segments}));
    // The stored transform is computed from the checked cell, so the caller gives only cell and
    // rotation and can't store a position that differs from them.
    const auto transform = VANTAREL_TRY(
        rules::checked_workspace_transform(rules::screen_transform_for_cell(cell, found.width, found.depth)));
    // The expected revision goes along to the write as well, tying the update to the version that
    // was read.
    return place_workspace_item(c, input.workspace_item_id, input.expected_revision, *transform, now_unix_millis());
}

}  // namespace

Result<void> check_new_workspace_item(const LocalState& state, const records::WorkspaceItemCreateInput& input) {
    VANTAREL_TRY(rules::validate_workspace_item_input(input));
    VANTAREL_TRY(run_on_pool(*state.database, [&](Connection& c) { return require_world_exists(c, input.world_id); }));
    // Comes after the general rules and the world check, so an unknown world is reported before a
    // reference on the wrong kind. Only text and PDF items may point to a file within their
    // object.
    if (input.source_ref && input.item_kind != records::WorkspaceItemKind::Text &&
        input.item_kind != records::WorkspaceItemKind::Pdf)
        return fail(ErrorKind::InvalidWorkspaceItem);
    return {};
}

Result<WorkspaceItemDto> create_workspace_item(const LocalState& state, const records::WorkspaceItemCreateInput& input,
                                               const std::optional<std::string>& source_ref) {
    WorkspaceItemDto record;
    record.id = util::Uuid::new_v7().to_string();
    record.world_id = input.world_id;
    record.item_kind = input.item_kind;
    record.object_id = input.object_id;
    // Taken from the separate parameter, not from input.source_ref. The search for an already open
    // item uses this value too, so both must go through the record.
    record.source_ref = source_ref;
    record.content_type = input.content_type;
    record.title = input.title;
    record.presentation_mode = input.presentation_mode;
    record.lifecycle_status = input.lifecycle_status;
    record.pinned = input.pinned;
    record.last_focused_at = now_unix_millis();
    record.last_used_at = now_unix_millis();
    record.transform = input.transform;
    record.viewer_state = input.viewer_state;
    // Revisions start at 1, which is why the update functions refuse an expected revision below 1.
    record.revision = 1;

    // Checked before the transaction, which then holds only database work. An unavailable object
    // is reported as NotFound, while a failed check keeps its own error.
    if (!VANTAREL_TRY(check_workspace_item_available(state, record))) return fail(ErrorKind::NotFound);
    const auto transform = VANTAREL_TRY(rules::checked_workspace_transform(input.transform));
    const std::string viewer = VANTAREL_TRY(viewer_text(input.viewer_state));
    return run_in_deferred_transaction(*state.database,
                                       [&](Connection& c) { return open_in(c, input, record, transform, viewer); });
}

Result<WorkspaceItemDto> update_workspace_item(const LocalState& state,
                                               const records::WorkspaceItemUpdateInput& input) {
    if (!rules::parses_as_uuid(input.id) || !rules::parses_as_uuid(input.world_id) || input.expected_revision < 1)
        return fail(ErrorKind::InvalidWorkspaceItem);
    VANTAREL_TRY(rules::validate_workspace_transform(input.transform));
    DatabasePool& pool = *state.database;
    const WorkspaceItemDto stored = VANTAREL_TRY(run_on_pool(pool, [&](Connection& c) -> Result<WorkspaceItemDto> {
        // The world is part of the condition, so an item id paired with the wrong world is not
        // found rather than changed.
        auto select = VANTAREL_TRY(prepare(c, kItemSelect + "WHERE id = ? AND room_id = ?"));
        select.bind(1, input.id).bind(2, input.world_id);
        if (!VANTAREL_TRY(step(select))) return fail(ErrorKind::NotFound);
        return decode_workspace_item(select);
    }));
    // The rules depend on the kind stored with the item, so the row has to be read before the
    // viewer state can be judged.
    VANTAREL_TRY(rules::validate_viewer_state_for_kind(stored.item_kind, input.viewer_state));
    // The transform must be sent back unchanged. A new position has to go through
    // update_workspace_transform, which checks for obstacles; accepting it here would bypass that.
    if (stored.transform != input.transform) return fail(ErrorKind::InvalidWorkspaceItem);
    const std::int64_t now = now_unix_millis();
    const auto transform = VANTAREL_TRY(rules::checked_workspace_transform(input.transform));
    const std::string viewer = VANTAREL_TRY(viewer_text(input.viewer_state));
    const WorkspaceItemChange change{input.id,
                                     input.world_id,
                                     input.expected_revision,
                                     json::wire_name(input.presentation_mode),
                                     json::wire_name(input.lifecycle_status),
                                     input.pinned,
                                     transform,
                                     viewer,
                                     now};
    // The change carries the expected revision, since the row was read in a separate step before
    // and may have changed in between.
    VANTAREL_TRY(run_on_pool(pool, [&](Connection& c) { return change_workspace_item(c, change); }));
    // Read again so that the answer shows the row as stored after the change, not the copy read
    // before it.
    return load_workspace_item(pool, input.id);
}

Result<WorkspaceItemDto> update_workspace_transform(const LocalState& state,
                                                    const records::WorkspaceTransformUpdateInput& input) {
    // Rotation is given in quarter turns from 0 to 3. A value of 4 is refused, not wrapped round
    // to 0.
    if (!rules::parses_as_uuid(input.workspace_item_id) || input.expected_revision < 1 ||
        input.rotation_quarter_turns < 0 || input.rotation_quarter_turns > 3)
        return fail(ErrorKind::InvalidWorkspaceItem);
    VANTAREL_TRY(run_in_deferred_transaction(*state.database, [&](Connection& c) { return move_in(c, input); }));
    return load_workspace_item(*state.database, input.workspace_item_id);
}

Result<void> focus_workspace_item(const LocalState& state, std::string_view world_id,
                                  const std::optional<std::string>& item_id) {
    if (!rules::parses_as_uuid(world_id)) return fail(ErrorKind::InvalidWorkspaceItem);
    return run_in_deferred_transaction(*state.database, [&](Connection& c) -> Result<void> {
        const std::int64_t now = now_unix_millis();
        // The world is checked before its session row is made, so an unknown world gets no
        // session. It also comes before the item id is looked at, so a missing world is reported
        // ahead of a malformed item id.
        VANTAREL_TRY(require_world_exists(c, world_id));
        VANTAREL_TRY(ensure_workspace_session_row(c, world_id, now));
        if (item_id) {
            if (!rules::parses_as_uuid(*item_id)) return fail(ErrorKind::InvalidWorkspaceItem);
            return mark_workspace_item_focused(c, world_id, *item_id, now);
        }
        // Without an item the world's active item is cleared, and no item is marked as focused.
        return set_workspace_session_active_item(c, world_id, std::nullopt, now);
    });
}

Result<ClosedWorkspaceItem> close_workspace_item(const LocalState& state, std::string_view item_id,
                                                 std::int64_t expected_revision) {
    // Gives the kind and object for the answer, which can't be read once the row is gone.
    const WorkspaceItemDto item = VANTAREL_TRY(load_workspace_item(*state.database, item_id));
    return run_in_deferred_transaction(*state.database, [&](Connection& c) -> Result<ClosedWorkspaceItem> {
        auto select = VANTAREL_TRY(prepare(c, "SELECT room_id FROM workspace_items WHERE id = ? AND revision = ?"));
        select.bind(1, item_id).bind(2, expected_revision);
        // The row is looked for by id and revision together. An item changed or removed since the
        // read above therefore ends here as a conflict: if the caller expects revision 3 and the
        // row has 4, nothing is deleted.
        if (!VANTAREL_TRY(step(select))) return fail(ErrorKind::RevisionConflict);
        // The world id is copied out before the removal, which needs it and deletes the row it
        // comes from.
        ClosedWorkspaceItem closed{select.column_text(0), item.item_kind, item.object_id};
        VANTAREL_TRY(remove_workspace_item(c, closed.world_id, item_id, expected_revision, now_unix_millis()));
        return closed;
    });
}

Result<records::PreferencesDto> set_max_open_workspace_items(const LocalState& state, std::int32_t cap) {
    // Only these three values are accepted; others are refused rather than rounded, so 20 does not
    // become 16 or 32.
    if (cap != 16 && cap != 32 && cap != 64) return fail(ErrorKind::InvalidPreferences);
    VANTAREL_TRY(run_in_deferred_transaction(*state.database, [&](Connection& c) -> Result<void> {
        const std::int64_t now = now_unix_millis();
        // The limit is stored twice, with the session settings and with the preferences. One
        // transaction and one timestamp keep the two in step; with only one written, the limit
        // shown and the limit applied could differ.
        VANTAREL_TRY(write_session_open_item_limit(c, cap, now));
        return write_max_open_workspace_items(c, cap, now);
    }));
    return load_preferences(*state.database);
}

}  // namespace vantarel::storage
