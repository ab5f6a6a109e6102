/*
 * Turns a world's session into what may be published, and a received snapshot into rows of this
 * device. Publishing loads the session together with the device-local ids and filters the items in
 * memory. Taking up runs in three stages: the snapshot's items are checked and given new ids
 * outside any transaction, one transaction then swaps the rows, and the session is read back for
 * the answer. PreparedItem carries the results of the first stage into the second, with the old id
 * kept to find the active item.
 */
#include "storage/workspace_session/workspace_session.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "json/describe.hpp"
#include "rules/workspace_item_rules.hpp"
#include "storage/database/database.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace ws = records::workspace;
using records::WorkspaceItemDto;
using records::WorkspaceItemKind;
using records::WorkspaceLifecycleStatus;

// Boxes, source posters and sources of the worlds' device-local content: never published.
Result<std::unordered_set<std::string>> device_local_object_ids(Connection& c) {
    // An item's object_id may name a row of any of the three tables, so their ids go into one set
    // and the caller needs a single lookup per item.
    auto select = VANTAREL_TRY(prepare(c,
                                       "SELECT id FROM boxes WHERE storage_scope = 'local_world' "
                                       "UNION SELECT id FROM source_wall_posters WHERE storage_scope = 'local_world' "
                                       "UNION SELECT id FROM folder_sources WHERE storage_scope = 'local_world'"));
    std::unordered_set<std::string> ids;
    while (VANTAREL_TRY(step(select))) ids.insert(select.column_text(0));
    return ids;
}

Result<std::int32_t> open_item_limit(Connection& c) {
    auto cap = VANTAREL_TRY(sql(c.query_int64("SELECT max_open_items FROM workspace_session_settings WHERE id = 1")));
    // Without a stored limit 32 applies.
    return static_cast<std::int32_t>(cap.value_or(32));
}

// A snapshot item made ready for this device, with the texts its row stores.
struct PreparedItem {
    // The id in the snapshot. The row gets a new one, so this is what the snapshot's active item
    // is compared with.
    std::string snapshot_id;
    WorkspaceItemDto item;
    // The texts are made before the transaction, so that an item that cannot be written as text is
    // found before any row is removed.
    std::optional<std::string> transform;
    std::string viewer;
};

// Lets a snapshot item pass through the same rules as one created here. It takes the lifecycle
// status as prepare_items has adjusted it, not as the snapshot gave it.
records::WorkspaceItemCreateInput as_creation_input(const WorkspaceItemDto& item) {
    records::WorkspaceItemCreateInput input;
    input.world_id = item.world_id;
    input.item_kind = item.item_kind;
    input.object_id = item.object_id;
    input.source_ref = item.source_ref;
    input.content_type = item.content_type;
    input.title = item.title;
    input.presentation_mode = item.presentation_mode;
    input.lifecycle_status = item.lifecycle_status;
    input.pinned = item.pinned;
    input.transform = item.transform;
    input.viewer_state = item.viewer_state;
    return input;
}

// Whether the item can be shown here: its object in the world, and for a program its launch target on
// this device, for a file its reference in the box, otherwise the usual availability.
Result<bool> available_here(const LocalState& state, const WorkspaceItemDto& item) {
    const bool object = VANTAREL_TRY(
        run_on_pool(*state.database, [&](Connection& c) { return workspace_item_object_exists(c, item); }));
    // The object comes first: without it neither a launch target nor a file reference matters.
    if (!object) return false;
    // A program is decided by its poster alone and never reaches the reference check below. Both
    // target columns must be filled; a poster with a platform but no native target counts as
    // missing here.
    if (item.item_kind == WorkspaceItemKind::NativeApp) {
        return run_on_pool(*state.database, [&](Connection& c) -> Result<bool> {
            auto select = VANTAREL_TRY(prepare(c,
                                               "SELECT EXISTS(SELECT 1 FROM wall_posters WHERE id = ? AND "
                                               "kind = 'program' AND target_platform IS NOT NULL AND "
                                               "target_native IS NOT NULL)"));
            select.bind(1, item.object_id);
            return VANTAREL_TRY(step(select)) && select.column_int64(0) != 0;
        });
    }
    if (item.source_ref) {
        // A reference that isn't found means "not available"; a failed lookup is an error and ends
        // the whole take-up.
        auto ref = VANTAREL_TRY(find_workspace_source_ref(*state.database, *item.source_ref, item.object_id));
        return ref.has_value();
    }
    return check_workspace_item_available(state, item);
}

// Steps before the transaction: the snapshot's items as rows of this world, those that fail the
// creation checks left out.
Result<std::vector<PreparedItem>> prepare_items(const LocalState& state, std::string_view world_id,
                                                const ws::PortableSessionSnapshot& snapshot) {
    std::vector<PreparedItem> prepared;
    for (const ws::PortableSessionItem& from : snapshot.items) {
        const std::int64_t now = now_unix_millis();
        PreparedItem p;
        p.snapshot_id = from.id;
        WorkspaceItemDto& item = p.item;
        item.id = util::Uuid::new_v7().to_string();
        item.world_id = std::string(world_id);
        item.item_kind = from.item_kind;
        item.object_id = from.object_id;
        item.source_ref = from.source_ref;
        item.content_type = from.content_type;
        item.title = from.title;
        item.presentation_mode = from.presentation_mode;
        // Terminals and programs come in suspended whatever the snapshot says, as their running
        // process is not part of it: an open terminal there is a suspended one here.
        const bool restarts =
            from.item_kind == WorkspaceItemKind::Terminal || from.item_kind == WorkspaceItemKind::NativeApp;
        item.lifecycle_status = restarts ? WorkspaceLifecycleStatus::Suspended : from.lifecycle_status;
        item.pinned = from.pinned;
        item.last_used_at = now;
        item.transform = from.transform;
        item.viewer_state = from.viewer_state;
        item.revision = 1;
        // Refused items are dropped one by one, so a single bad item doesn't cost the rest of the
        // snapshot.
        if (!rules::validate_workspace_item_input(as_creation_input(item))) continue;
        auto transform = rules::checked_workspace_transform(item.transform);
        if (!transform) continue;
        p.transform = std::move(*transform);
        auto viewer = ws::viewer_state_to_text(item.viewer_state);
        // Unlike the two checks above, this ends the take-up with an error, still before any
        // stored row has been touched.
        if (!viewer) return fail(ErrorKind::InvalidWorkspaceItem);
        p.viewer = std::move(*viewer);
        // Comes after the status set above and replaces it, so a terminal whose object is missing
        // ends up unavailable rather than suspended. The item is kept.
        if (!VANTAREL_TRY(available_here(state, item))) item.lifecycle_status = WorkspaceLifecycleStatus::Unavailable;
        prepared.push_back(std::move(p));
    }
    return prepared;
}

// The table's uniqueness leaves out items without a file reference (NULLs differ in SQL), so the item
// of the same world, kind, object and reference is looked for with the reference compared NULL-safely.
Result<bool> same_item_open(Connection& c, const WorkspaceItemDto& item) {
    auto select = VANTAREL_TRY(prepare(c,
                                       "SELECT EXISTS(SELECT 1 FROM workspace_items WHERE room_id = ? AND "
                                       "item_kind = ? AND object_id = ? AND source_ref IS ?)"));
    select.bind(1, item.world_id).bind(2, json::wire_name(item.item_kind)).bind(3, item.object_id);
    bind_optional(select, 4, item.source_ref);
    return VANTAREL_TRY(step(select)) && select.column_int64(0) != 0;
}

// Steps inside the transaction: the items without drafts go, the prepared ones come in as far as the
// limits and the open items allow, and the active item follows its snapshot item.
Result<void> replace_session_items(Connection& c, std::string_view world_id, const std::vector<PreparedItem>& items,
                                   const std::optional<std::string>& snapshot_active) {
    const std::int64_t now = now_unix_millis();
    // The session row has to exist before its active item is set at the end.
    VANTAREL_TRY(ensure_workspace_session_row(c, world_id, now));
    // Removal comes before the limit checks, so that the items going away don't take up room for
    // the new ones. Items holding a draft stay and do count.
    VANTAREL_TRY(remove_workspace_items_without_drafts(c, world_id));
    std::optional<std::string> active;
    for (const PreparedItem& p : items) {
        auto within = check_workspace_item_limits(c, world_id, p.item.item_kind);
        if (!within) {
            // Goes on instead of stopping, since the check depends on the item's kind and a later
            // item of another kind may still fit. Other errors end the transaction.
            if (within.error().kind() == ErrorKind::WorkspaceItemLimitReached) continue;
            return Unexpected(std::move(within).error());
        }
        // An item kept for its draft wins over the same one in the snapshot, and a snapshot naming
        // one item twice brings it in once.
        if (VANTAREL_TRY(same_item_open(c, p.item))) continue;
        const bool inserted =
            VANTAREL_TRY(insert_workspace_item_row(c, p.item, p.transform, p.viewer, p.item.last_used_at, true));
        // Only an item that was really inserted can become active. A snapshot without an active
        // item matches nothing here, so no active item is set below.
        if (inserted && snapshot_active == p.snapshot_id) active = p.item.id;
    }
    std::optional<std::string_view> active_id;
    // A view into the string above, which must therefore outlive the call below.
    if (active) active_id = *active;
    return set_workspace_session_active_item(c, world_id, active_id, now_unix_millis());
}

}  // namespace

Result<PublishableSession> load_publishable_session(const LocalState& state, std::string_view world_id) {
    // The device-local ids and the limit are read with the session's rows, in the same read.
    std::unordered_set<std::string> local;
    PublishableSession publishable;
    // The callback runs within the session's own read, so the items and the ids they are filtered
    // by belong to the same state of the database. Read apart, an object made local in between
    // could be published.
    publishable.session = VANTAREL_TRY(load_workspace_session_view(state, world_id, [&](Connection& c) -> Result<void> {
        local = VANTAREL_TRY(device_local_object_ids(c));
        publishable.max_open_items = VANTAREL_TRY(open_item_limit(c));
        return {};
    }));
    records::WorkspaceSessionDto& session = publishable.session;
    std::erase_if(session.items, [&](const WorkspaceItemDto& item) { return local.contains(item.object_id); });
    // Done after the filtering: if the active item was among those removed, its id would point to
    // an item the published session doesn't have. An empty list clears it as well.
    if (session.active_item_id &&
        std::none_of(session.items.begin(), session.items.end(),
                     [&](const WorkspaceItemDto& item) { return item.id == *session.active_item_id; }))
        session.active_item_id.reset();
    return publishable;
}

Result<void> require_session_world(const LocalState& state, std::string_view world_id) {
    // The form of the id is tested first, so a malformed id is told apart from a world that
    // doesn't exist.
    if (!rules::parses_as_uuid(world_id)) return fail(ErrorKind::InvalidWorkspaceItem);
    return run_on_pool(*state.database, [&](Connection& c) { return require_world_exists(c, world_id); });
}

Result<records::WorkspaceSessionDto> take_up_session_snapshot(const LocalState& state, std::string_view world_id,
                                                              const ws::PortableSessionSnapshot& snapshot) {
    // Kept out of the transaction because the availability checks go to the pool themselves.
    const std::vector<PreparedItem> items = VANTAREL_TRY(prepare_items(state, world_id, snapshot));
    VANTAREL_TRY(run_in_deferred_transaction(*state.database, [&](Connection& c) {
        return replace_session_items(c, world_id, items, snapshot.active_item_id);
    }));
    // Read back rather than built from the prepared items: some of those may have been skipped,
    // and items with drafts are still there.
    return load_workspace_session_view(state, world_id);
}

}  // namespace vantarel::storage
