/*
 * Stores a world's open items and its session row, and works out whether the file or object behind
 * each item can still be reached. Functions that take a Connection leave the transaction to their
 * caller, so several can be combined into one change. Loading a session has two phases: one
 * deferred transaction reads the rows and asks every database question, then the sources are
 * checked on disk and the files resolved. A list of pending checks joins the phases; it runs
 * parallel to the items, so neither list may be reordered or filtered in between.
 */
#include "storage/workspace_session/workspace_session.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <map>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "diagnostics/service.hpp"
#include "json/describe.hpp"
#include "rules/workspace_item_rules.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/path_components.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

using records::WorkspaceItemDto;
using records::WorkspaceItemKind;

CoreError invalid_item() { return CoreError(ErrorKind::InvalidWorkspaceItem); }

template <class E>
Result<E> stored_enum(const RowColumns& columns, std::string_view column) {
    // A spelling that names no variant fails with InvalidWorkspaceItem instead of falling back to
    // a default, so the whole row counts as damaged.
    auto text = VANTAREL_TRY(columns.text(column));
    auto value = records::workspace::read_variant_name<E>(text);
    if (!value) return Unexpected(invalid_item());
    return *value;
}

// For queries of the form SELECT EXISTS with exactly two text parameters; the single row holds 0
// or 1, and no row at all also reads as false.
Result<bool> exists(Connection& c, std::string_view sql, std::string_view a, std::string_view b) {
    auto statement = VANTAREL_TRY(prepare(c, sql));
    statement.bind(1, a).bind(2, b);
    if (!VANTAREL_TRY(step(statement))) return false;
    return statement.column_int64(0) != 0;
}

// A poster row is tied to a world only through its segment, hence the join: ?2 is compared with
// the segment's room, not with a column of the poster.
constexpr std::string_view kPosterOfKindInWorld =
    "SELECT EXISTS(SELECT 1 FROM wall_posters p JOIN plan_segments s ON s.id = p.segment_id "
    "WHERE p.id = ?1 AND s.room_id = ?2 AND p.kind = ?3)";

Result<bool> poster_of_kind_in_world(Connection& c, const WorkspaceItemDto& item, std::string_view kind) {
    auto statement = VANTAREL_TRY(prepare(c, kPosterOfKindInWorld));
    statement.bind(1, item.object_id).bind(2, item.world_id).bind(3, kind);
    if (!VANTAREL_TRY(step(statement))) return false;
    return statement.column_int64(0) != 0;
}

}  // namespace

// The grouping of kinds here is repeated in object_query_of, whose number is part of a cache key.
// A kind that gets its own query here needs its own number there too, or it would be given the
// cached answer of the default query.
Result<bool> workspace_item_object_exists(Connection& c, const WorkspaceItemDto& item) {
    switch (item.item_kind) {
    case WorkspaceItemKind::Youtube: return poster_of_kind_in_world(c, item, "website");
    case WorkspaceItemKind::Terminal: return poster_of_kind_in_world(c, item, "terminal");
    case WorkspaceItemKind::NativeApp: return poster_of_kind_in_world(c, item, "program");
    case WorkspaceItemKind::ExpandedFolder:
        return exists(c,
                      "SELECT EXISTS(SELECT 1 FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id "
                      "WHERE b.id = ?1 AND b.room_id = ?2 AND f.source_kind = 'directory')",
                      item.object_id, item.world_id);
    default:
        // The remaining kinds may sit on a box or on a poster of either table, so one id is tried
        // in all three places. The poster's kind is not compared here, unlike in the cases above.
        return exists(c,
                      "SELECT EXISTS(SELECT 1 FROM boxes WHERE id = ?1 AND room_id = ?2) "
                      "OR EXISTS(SELECT 1 FROM source_wall_posters p JOIN plan_segments s ON s.id = p.segment_id "
                      "WHERE p.id = ?1 AND s.room_id = ?2) "
                      "OR EXISTS(SELECT 1 FROM wall_posters p JOIN plan_segments s ON s.id = p.segment_id "
                      "WHERE p.id = ?1 AND s.room_id = ?2)",
                      item.object_id, item.world_id);
    }
}

namespace {

// A damaged row is logged with its failure's kind, and the cause of a database failure.
void log_damaged_row(const CoreError& error) {
    std::string details = "category=" + std::string(error.name());
    if (error.kind() == ErrorKind::Database) details += " cause=" + error.log_text();
    diagnostics::record_error_message(
        "workspace_session.invalid_record",
        "A damaged workspace-session item was skipped while the remaining session was restored.", details);
}

// Each row keeps its own Result, so one that fails to decode does not end the reading of the
// others; load_workspace_session_view separates the two sorts.
struct StoredSession {
    std::optional<std::string> active_item_id;
    std::int64_t revision = 1;
    std::vector<Result<WorkspaceItemDto>> rows;
};

// The world is checked before the session row is created, so an unknown world ends as NotFound and
// leaves no row behind. Because the row may be inserted here, this read can also write.
Result<StoredSession> read_session(Connection& c, const std::string& world_id, std::int64_t now) {
    VANTAREL_TRY(require_world_exists(c, world_id));
    VANTAREL_TRY(ensure_workspace_session_row(c, world_id, now));
    StoredSession session;
    auto head = VANTAREL_TRY(prepare(c, "SELECT active_item_id, revision FROM workspace_sessions WHERE room_id = ?"));
    head.bind(1, world_id);
    if (VANTAREL_TRY(step(head))) {
        if (!head.column_is_null(0)) session.active_item_id = head.column_text(0);
        session.revision = head.column_int64(1);
    }
    // Most recently used first, ties broken by age. Items used at 50, 90 and 90 and created at 1,
    // 3 and 2 come out as the one created at 2, then 3, then 1.
    auto items = VANTAREL_TRY(prepare(c, "SELECT " + std::string(kWorkspaceItemColumns) +
                                             " FROM workspace_items WHERE room_id = ? "
                                             "ORDER BY last_used_at DESC, created_at ASC"));
    items.bind(1, world_id);
    const ColumnNameTable names(items);
    while (VANTAREL_TRY(step(items))) session.rows.push_back(decode_workspace_item(items));
    return session;
}

}  // namespace

// Rebuilds an item from a row that selected kWorkspaceItemColumns, since columns are fetched by
// name. The first unreadable or invalid value fails the row and nothing is replaced by a default.
// The kind has to be decoded before the viewer state, which is validated against it.
Result<WorkspaceItemDto> decode_workspace_item(const Statement& row) {
    const RowColumns columns(row);
    WorkspaceItemDto item;
    item.item_kind = VANTAREL_TRY(stored_enum<WorkspaceItemKind>(columns, "item_kind"));
    item.presentation_mode =
        VANTAREL_TRY(stored_enum<records::WorkspacePresentationMode>(columns, "presentation_mode"));
    item.lifecycle_status = VANTAREL_TRY(stored_enum<records::WorkspaceLifecycleStatus>(columns, "lifecycle_status"));

    auto viewer = records::workspace::read_viewer_state_text(VANTAREL_TRY(columns.text("viewer_state_json")));
    if (!viewer) return Unexpected(invalid_item());
    // Text that parses as a viewer state can still belong to another kind, so parsing alone is not
    // enough.
    VANTAREL_TRY(rules::validate_viewer_state_for_kind(item.item_kind, *viewer));
    item.viewer_state = std::move(*viewer);

    // NULL means the item has no placement and leaves the field unset; text that is present but
    // unreadable or out of the rules fails the row.
    if (auto text = VANTAREL_TRY(columns.optional_text("transform_json"))) {
        auto transform = records::workspace::read_transform_text(*text);
        if (!transform) return Unexpected(invalid_item());
        VANTAREL_TRY(rules::checked_workspace_transform(*transform));
        item.transform = *transform;
    }

    item.id = VANTAREL_TRY(columns.text("id"));
    item.world_id = VANTAREL_TRY(columns.text("room_id"));
    item.object_id = VANTAREL_TRY(columns.text("object_id"));
    item.source_ref = VANTAREL_TRY(columns.optional_text("source_ref"));
    item.content_type = VANTAREL_TRY(columns.text("content_type"));
    item.title = VANTAREL_TRY(columns.text("title"));
    item.pinned = VANTAREL_TRY(columns.boolean("pinned"));
    item.last_focused_at = VANTAREL_TRY(columns.optional_int64("last_focused_at"));
    item.last_used_at = VANTAREL_TRY(columns.int64("last_used_at"));
    item.revision = VANTAREL_TRY(columns.int64("revision"));

    // Only these three must be UUIDs. The source reference is optional and goes through its own
    // text check below.
    for (const std::string* id : {&item.id, &item.world_id, &item.object_id})
        VANTAREL_TRY(rules::require_uuid_text(*id));
    VANTAREL_TRY(rules::validate_display_text(item.title, rules::kMaxTitleScalars));
    VANTAREL_TRY(rules::validate_display_text(item.content_type, rules::kMaxContentTypeScalars));
    VANTAREL_TRY(rules::validate_reference_text(item.source_ref));
    return item;
}

// NotFound means there is no such row; a row that exists but is damaged returns the decoding
// failure instead, so callers can tell the two apart.
Result<WorkspaceItemDto> load_workspace_item(Connection& c, std::string_view item_id) {
    auto row =
        VANTAREL_TRY(prepare(c, "SELECT " + std::string(kWorkspaceItemColumns) + " FROM workspace_items WHERE id = ?"));
    row.bind(1, item_id);
    if (!VANTAREL_TRY(step(row))) return fail(ErrorKind::NotFound);
    return decode_workspace_item(row);
}

Result<WorkspaceItemDto> load_workspace_item(DatabasePool& pool, std::string_view item_id) {
    return run_on_pool(pool, [&](Connection& c) { return load_workspace_item(c, item_id); });
}

Result<void> require_world_exists(Connection& c, std::string_view world_id) {
    if (!VANTAREL_TRY(room_exists(c, world_id))) return fail(ErrorKind::NotFound);
    return {};
}

// References are looked up by id and box together, so items that come to point at the other box
// lose their files unless these rows move as well. The items' own object ids are not touched here,
// and a box without references is no failure.
Result<void> move_workspace_source_refs_to_box(Connection& c, std::string_view from_box_id,
                                               std::string_view to_box_id) {
    auto move = VANTAREL_TRY(prepare(c, "UPDATE workspace_source_refs SET box_id = ? WHERE box_id = ?"));
    move.bind(1, to_box_id).bind(2, from_box_id);
    return run(move);
}

// An existing row is left exactly as it is, with its active item and revision, so this can be
// called before every use of the session. A new row starts at revision 1 with no active item.
Result<void> ensure_workspace_session_row(Connection& c, std::string_view world_id, std::int64_t now) {
    auto insert = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO workspace_sessions (room_id, active_item_id, revision, created_at, updated_at) "
                "VALUES (?, NULL, 1, ?, ?) ON CONFLICT(room_id) DO NOTHING"));
    insert.bind(1, world_id).bind(2, now).bind(3, now);
    return run(insert);
}

// The item is stamped first and must lie in this world, so an item of another world can never
// become active here. Focusing raises the session's revision but not the item's, which leaves a
// revision held by an editor of the item valid.
Result<void> mark_workspace_item_focused(Connection& c, std::string_view world_id, std::string_view item_id,
                                         std::int64_t now) {
    auto item = VANTAREL_TRY(prepare(c,
                                     "UPDATE workspace_items SET last_focused_at = ?1, last_used_at = ?1, "
                                     "updated_at = ?1 WHERE id = ?2 AND room_id = ?3"));
    item.bind(1, now).bind(2, item_id).bind(3, world_id);
    VANTAREL_TRY(run(item));
    // The count belongs to the latest statement, so it has to be read before the session row is
    // updated.
    if (c.changes() != 1) return fail(ErrorKind::NotFound);
    return set_workspace_session_active_item(c, world_id, item_id, now);
}

// No item id stores NULL and so clears the active item. The session row must already exist: an
// update that matches no row still succeeds. The revision rises even when the same item is set
// again.
Result<void> set_workspace_session_active_item(Connection& c, std::string_view world_id,
                                               const std::optional<std::string_view>& item_id, std::int64_t now) {
    auto session = VANTAREL_TRY(prepare(c,
                                        "UPDATE workspace_sessions SET active_item_id = ?, "
                                        "revision = revision + 1, updated_at = ? WHERE room_id = ?"));
    if (item_id)
        session.bind(1, *item_id);
    else
        session.bind_null(1);
    session.bind(2, now).bind(3, world_id);
    return run(session);
}

// Returns whether a row was written. With ignore_duplicate a conflicting row is skipped and the
// answer is false; without it the conflict is a failure. The transform and viewer state are stored
// from the serialised arguments, not from the item's fields. The revision is stored as 1 whatever
// the item carries.
Result<bool> insert_workspace_item_row(Connection& c, const WorkspaceItemDto& item,
                                       const std::optional<std::string>& transform, const std::string& viewer,
                                       std::int64_t created_at, bool ignore_duplicate) {
    auto insert = VANTAREL_TRY(
        prepare(c, std::string(ignore_duplicate ? "INSERT OR IGNORE" : "INSERT") +
                       " INTO workspace_items (id, room_id, item_kind, object_id, source_ref, content_type, title, "
                       "presentation_mode, lifecycle_status, pinned, last_focused_at, last_used_at, transform_json, "
                       "viewer_state_json, revision, created_at, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"));
    insert.bind(1, item.id).bind(2, item.world_id).bind(3, json::wire_name(item.item_kind)).bind(4, item.object_id);
    bind_optional(insert, 5, item.source_ref);
    insert.bind(6, item.content_type).bind(7, item.title).bind(8, json::wire_name(item.presentation_mode));
    insert.bind(9, json::wire_name(item.lifecycle_status)).bind(10, item.pinned ? 1 : 0);
    bind_optional(insert, 11, item.last_focused_at);
    insert.bind(12, item.last_used_at);
    bind_optional(insert, 13, transform);
    // A new row gets the same time for its creation and its last update.
    insert.bind(14, viewer).bind(15, created_at).bind(16, created_at);
    VANTAREL_TRY(sql(insert.run()));
    return c.changes() == 1;
}

// Takes no expected revision, so it applies whatever revision the row is at, yet it still raises
// it: an editor holding the former number no longer matches. Title, viewer state, placement and
// last use stay as stored.
Result<void> reopen_workspace_item(Connection& c, std::string_view item_id, std::string_view presentation_mode,
                                   std::int64_t now) {
    auto reopen = VANTAREL_TRY(prepare(c,
                                       "UPDATE workspace_items SET presentation_mode = ?, "
                                       "lifecycle_status = 'open', revision = revision + 1, updated_at = ? "
                                       "WHERE id = ?"));
    reopen.bind(1, presentation_mode).bind(2, now).bind(3, item_id);
    return run(reopen);
}

// The expected revision is part of the WHERE clause, so comparing and raising it is one statement.
// If two writers both hold revision 4, the first leaves the row at 5 and the second matches no
// row. Every listed column is overwritten, so the change must carry the full new state; an absent
// transform stores NULL.
Result<void> change_workspace_item(Connection& c, const WorkspaceItemChange& change) {
    auto update = VANTAREL_TRY(
        prepare(c,
                "UPDATE workspace_items SET presentation_mode = ?, lifecycle_status = ?, pinned = ?, "
                "transform_json = ?, viewer_state_json = ?, last_used_at = ?, revision = revision + 1, updated_at = ? "
                "WHERE id = ? AND room_id = ? AND revision = ?"));
    update.bind(1, change.presentation_mode).bind(2, change.lifecycle_status);
    update.bind(3, change.pinned ? 1 : 0);
    bind_optional(update, 4, change.transform);
    update.bind(5, change.viewer).bind(6, change.now).bind(7, change.now).bind(8, change.id).bind(9, change.world_id);
    update.bind(10, change.expected_revision);
    return run_at_revision(c, update);
}

// Touches only the placement and the times, so the other fields need not be known. The row is
// matched by id and revision alone; the world is not compared here.
Result<void> place_workspace_item(Connection& c, std::string_view item_id, std::int64_t expected_revision,
                                  std::string_view transform, std::int64_t now) {
    auto update = VANTAREL_TRY(prepare(c,
                                       "UPDATE workspace_items SET transform_json = ?, last_used_at = ?, "
                                       "revision = revision + 1, updated_at = ? WHERE id = ? AND revision = ?"));
    update.bind(1, transform).bind(2, now).bind(3, now).bind(4, item_id).bind(5, expected_revision);
    return run_at_revision(c, update);
}

Result<void> remove_workspace_item(Connection& c, std::string_view world_id, std::string_view item_id,
                                   std::int64_t expected_revision, std::int64_t now) {
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM workspace_items WHERE id = ? AND revision = ?"));
    remove.bind(1, item_id).bind(2, expected_revision);
    VANTAREL_TRY(run(remove));
    // Only the removed item's own focus is cleared. With A active, removing B keeps A, while
    // removing A leaves NULL. The session's revision rises in both cases, because its list of
    // items changed.
    auto session =
        VANTAREL_TRY(prepare(c,
                             "UPDATE workspace_sessions SET active_item_id = CASE WHEN active_item_id = ? THEN NULL "
                             "ELSE active_item_id END, revision = revision + 1, updated_at = ? WHERE room_id = ?"));
    session.bind(1, item_id).bind(2, now).bind(3, world_id);
    return run(session);
}

// Items with a recovery draft stay, so unsaved work keeps the item it belongs to. The session's
// active item is not updated here; the session view reports none when the stored id is not among
// the loaded items. NOT IN matches nothing once its subquery yields a NULL, so each draft must
// name its item.
Result<void> remove_workspace_items_without_drafts(Connection& c, std::string_view world_id) {
    auto remove = VANTAREL_TRY(prepare(c,
                                       "DELETE FROM workspace_items WHERE room_id = ? AND id NOT IN "
                                       "(SELECT workspace_item_id FROM workspace_recovery_drafts)"));
    remove.bind(1, world_id);
    return run(remove);
}

// Writes the single settings row as given, without a range check, so the caller has to validate
// the cap. Lowering it closes nothing; it only makes check_workspace_item_limits refuse further
// items.
Result<void> write_session_open_item_limit(Connection& c, std::int64_t cap, std::int64_t now) {
    auto update = VANTAREL_TRY(
        prepare(c,
                "UPDATE workspace_session_settings SET max_open_items = ?, revision = revision + 1, updated_at = ? "
                "WHERE id = 1"));
    update.bind(1, cap).bind(2, now);
    return run(update);
}

// Run this before inserting, on the connection of the same transaction, so the counts still hold
// when the row is added. Both limits refuse at equality: with a cap of 32, a world with 31 items
// may take one more and a world with 32 may not. Rows count whatever their lifecycle status.
Result<void> check_workspace_item_limits(Connection& c, std::string_view world_id, WorkspaceItemKind kind) {
    // Without a stored cap 32 applies, and a stored value above the ceiling is cut down to it when
    // compared.
    auto cap = VANTAREL_TRY(sql(c.query_int64("SELECT max_open_items FROM workspace_session_settings WHERE id = 1")));
    auto total = VANTAREL_TRY(prepare(c, "SELECT COUNT(*) FROM workspace_items WHERE room_id = ?"));
    total.bind(1, world_id);
    VANTAREL_TRY(step(total));
    if (total.column_int64(0) >= std::min(cap.value_or(32), rules::kMaxOpenItemsCeiling))
        return fail(ErrorKind::WorkspaceItemLimitReached);

    // Both picture kinds draw on one allowance: 3 images and 2 SVGs count as 5 when another of
    // either kind is opened.
    const bool picture = kind == WorkspaceItemKind::Image || kind == WorkspaceItemKind::Svg;
    auto of_kind = VANTAREL_TRY(
        prepare(c, picture ? "SELECT COUNT(*) FROM workspace_items WHERE room_id = ? AND item_kind IN ('image', 'svg')"
                           : "SELECT COUNT(*) FROM workspace_items WHERE room_id = ? AND item_kind = ?"));
    of_kind.bind(1, world_id);
    if (!picture) of_kind.bind(2, json::wire_name(kind));
    VANTAREL_TRY(step(of_kind));
    if (of_kind.column_int64(0) >= rules::workspace_kind_limit(kind)) return fail(ErrorKind::WorkspaceItemLimitReached);
    return {};
}

namespace {

// Looks in both poster tables by id alone; the world is not considered, as
// workspace_item_object_exists covers that.
constexpr std::string_view kPosterById =
    "SELECT EXISTS(SELECT 1 FROM wall_posters WHERE id = ?1) "
    "OR EXISTS(SELECT 1 FROM source_wall_posters WHERE id = ?1)";

Result<bool> poster_exists(Connection& c, std::string_view object_id) {
    auto statement = VANTAREL_TRY(prepare(c, kPosterById));
    statement.bind(1, object_id);
    return VANTAREL_TRY(step(statement)) && statement.column_int64(0) != 0;
}

// What resolving an item's file needs from the database, read on one connection: the reference's row
// when the item has one, then the box's source; or the failure that ends the resolution before the
// disk is asked.
struct SourceLookup {
    // Left empty when the item has no reference; item_file tells the cases apart by the item's
    // source_ref, not by this text.
    std::string relative;  // the reference's checked relative path
    std::optional<StoredSource> box_source;
};

// The checked relative path of the item's reference in its box.
Result<std::string> reference_path(Connection& c, const WorkspaceItemDto& item) {
    // The box is part of the key, so a reference that belongs to another box ends as EntryMissing,
    // just like one that does not exist.
    auto statement = VANTAREL_TRY(
        prepare(c, "SELECT platform, relative_locator_native FROM workspace_source_refs WHERE id = ? AND box_id = ?"));
    statement.bind(1, *item.source_ref).bind(2, item.object_id);
    if (!VANTAREL_TRY(step(statement))) return fail(ErrorKind::EntryMissing);
    const auto bytes = statement.column_blob(1);
    const auto decoded =
        VANTAREL_TRY(decode_native_locator(statement.column_text(0), std::string(bytes.begin(), bytes.end())));
    // The stored locator is checked again after decoding, before anything joins it to a folder.
    return rules::validate_relative_path(decoded.string());
}

// On success box_source is set, and callers dereference it without asking again. The reference is
// read first, so its failure is the one reported when the box has no source either.
Result<SourceLookup> look_up_item_source(Connection& c, const WorkspaceItemDto& item) {
    SourceLookup lookup;
    if (item.source_ref) lookup.relative = VANTAREL_TRY(reference_path(c, item));
    lookup.box_source = VANTAREL_TRY(stored_source_of_box(c, item.object_id));
    if (!lookup.box_source) return fail(ErrorKind::NotFound);
    return lookup;
}

// The canonical form of each folder a session's references lie in, made once per folder: a session of
// many documents in one folder would otherwise resolve that folder again for every one of them.
class CanonicalFolders {
public:
    // try_emplace adds an entry only for a folder not seen before, so the disk is asked on the
    // first call and later calls reuse the outcome. A failure is kept too: ten items in a missing
    // folder cause one attempt and ten equal errors.
    Result<std::filesystem::path> of(const std::filesystem::path& folder) {
        auto [at, fresh] = made_.try_emplace(folder);
        if (fresh) at->second.path = std::filesystem::canonical(folder, at->second.error);
        if (at->second.error) return Unexpected(CoreError::io(IoError::from_error_code(at->second.error)));
        return at->second.path;
    }

private:
    struct Made {
        std::filesystem::path path;
        std::error_code error;
    };
    std::map<std::filesystem::path, Made> made_;
};

// The canonical path of a checked relative path below a canonical folder. Each component is asked about
// once, without following it, instead of resolving the whole path from the root again; a link on the
// way is left to the full resolution. A component that cannot be asked about fails as the resolution
// would have (missing, not a folder, refused).
std::filesystem::path canonical_below(const std::filesystem::path& base, std::string_view relative,
                                      std::error_code& ec) {
    // The base must already be canonical, and the relative path must hold no "." or ".."
    // components, since components are appended as they stand and only a link leads to full
    // resolution.
    std::filesystem::path at = base;
    for (std::size_t start = 0; start < relative.size();) {
        // When no slash is left, find returns npos and min turns it into the length. For "a/b.txt"
        // (length 7) the first round takes 0 to 1, "a"; the second starts at 2, ends at 7 and
        // takes "b.txt"; start then becomes 8 and the loop ends.
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        at /= relative.substr(start, end - start);
        start = end + 1;
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) {
            // errno is taken straight after lstat, before another call can overwrite it.
            ec.assign(errno, std::generic_category());
            return {};
        }
        // The whole path is resolved from the base, including the components not yet visited. The
        // result may lie outside the base, which is why item_file compares the two afterwards.
        if (S_ISLNK(info.st_mode)) return std::filesystem::canonical(base / relative, ec);
    }
    ec.clear();
    return at;
}

// The file the item shows, once its box's source was checked on disk.
Result<std::filesystem::path> item_file(const WorkspaceItemDto& item, const SourceLookup& lookup,
                                        Result<CheckedSource> source, CanonicalFolders& folders) {
    if (!source) return Unexpected(std::move(source).error());
    // Without a reference the box's source is itself the document, so it must be a file; with one,
    // the source must be the folder the reference is relative to.
    if (!item.source_ref) {
        if (!source->is_file) return fail(ErrorKind::InvalidFile);
        return std::move(source->path);
    }
    if (source->is_file) return fail(ErrorKind::InvalidFolder);
    // Both sides of the later comparison must be canonical. If the folder is given as /x/link
    // pointing to /y/docs, the entry resolves to /y/docs/a.txt, which would not lie under /x/link.
    const std::filesystem::path base = VANTAREL_TRY(folders.of(source->path));
    std::error_code ec;
    std::filesystem::path canonical = canonical_below(base, lookup.relative, ec);
    if (ec) return Unexpected(CoreError::io(IoError::from_error_code(ec)));
    // A link below the folder that points out of it never makes its target reachable.
    if (!util::path_lies_under(canonical, base) || util::same_path(canonical, base))
        return fail(ErrorKind::EntryOutsideSource);
    return canonical;
}

// Where an item's availability check stands after the database was asked.
struct PendingCheck {
    // Three states result: decided holds the answer; or it is empty and lookup holds a file to
    // resolve; or it is empty and lookup holds a failure, which counts as unavailable. Once
    // decided is set, lookup keeps its default and must not be read.
    std::optional<bool> decided;                   // known without the disk
    Result<SourceLookup> lookup = SourceLookup{};  // otherwise: the file still to resolve
};

// The database questions of availability checks made in one read of the database. Items of one session
// mostly share a few boxes, so each question is asked once per object and its answer reused: within the
// one read the answer cannot change.
class AvailabilityQuestions {
public:
    explicit AvailabilityQuestions(Connection& c) : c_(c) {}

    // Asks the cheapest sufficient question first. A terminal whose poster exists is decided
    // without the disk; a PDF without a reference is decided if its object is a poster, and
    // otherwise needs its box's file. A failed object or poster question ends the whole batch,
    // whereas a failure of look_up is kept in the check of that one item.
    Result<PendingCheck> start(const WorkspaceItemDto& item) {
        PendingCheck check;
        const bool document = item.item_kind == WorkspaceItemKind::Text || item.item_kind == WorkspaceItemKind::Pdf;
        if (!VANTAREL_TRY(object_exists(item)))
            check.decided = false;
        else if (!item.source_ref && !document)
            check.decided = true;
        else if (!item.source_ref && VANTAREL_TRY(poster_known(item.object_id)))
            check.decided = true;
        else
            check.lookup = look_up(item);
        // A file that cannot be resolved, for whatever reason, only makes the item unavailable.
        return check;
    }

private:
    // The object questions differ by the kinds' groups of the object query.
    static int object_query_of(WorkspaceItemKind kind) {
        // The four kinds with their own query keep distinct numbers and all others share -1, so a
        // text and a PDF item on the same box ask only once. Must stay in step with the switch in
        // workspace_item_object_exists.
        switch (kind) {
        case WorkspaceItemKind::Youtube:
        case WorkspaceItemKind::Terminal:
        case WorkspaceItemKind::NativeApp:
        case WorkspaceItemKind::ExpandedFolder: return static_cast<int>(kind);
        default: return -1;
        }
    }

    Result<bool> object_exists(const WorkspaceItemDto& item) {
        // The world is in the key because the query depends on it: the same object id may be
        // present in one world and absent in another.
        auto key = std::make_tuple(object_query_of(item.item_kind), item.object_id, item.world_id);
        if (auto found = objects_.find(key); found != objects_.end()) return found->second;
        const bool exists = VANTAREL_TRY(workspace_item_object_exists(c_, item));
        objects_.emplace(std::move(key), exists);
        return exists;
    }

    // Keyed by id alone, as the query ignores the world.
    Result<bool> poster_known(const std::string& object_id) {
        if (auto found = posters_.find(object_id); found != posters_.end()) return found->second;
        const bool exists = VANTAREL_TRY(poster_exists(c_, object_id));
        posters_.emplace(object_id, exists);
        return exists;
    }

    // A box without a source is remembered as an empty optional, so that answer is reused as well.
    // A failed query returns before the emplace and is not remembered.
    Result<std::optional<StoredSource>> box_source(const std::string& box_id) {
        if (auto found = boxes_.find(box_id); found != boxes_.end()) return found->second;
        auto source = VANTAREL_TRY(stored_source_of_box(c_, box_id));
        boxes_.emplace(box_id, source);
        return source;
    }

    // Takes the steps of look_up_item_source, in the same order and with the same failures, but
    // gets the box's source through the cache. The reference is read anew for each item.
    Result<SourceLookup> look_up(const WorkspaceItemDto& item) {
        SourceLookup lookup;
        if (item.source_ref) lookup.relative = VANTAREL_TRY(reference_path(c_, item));
        lookup.box_source = VANTAREL_TRY(box_source(item.object_id));
        if (!lookup.box_source) return fail(ErrorKind::NotFound);
        return lookup;
    }

    // The cached answers hold only for the transaction open on this connection, so the object must
    // not outlive it.
    Connection& c_;
    std::map<std::tuple<int, std::string, std::string>, bool> objects_;
    std::map<std::string, bool, std::less<>> posters_;
    std::map<std::string, std::optional<StoredSource>, std::less<>> boxes_;
};

// Returns one check per item in the order given; the first database failure discards the list, so
// no partial result reaches the caller.
Result<std::vector<PendingCheck>> ask_availability(Connection& c, const std::vector<WorkspaceItemDto>& items) {
    AvailabilityQuestions questions(c);
    std::vector<PendingCheck> checks;
    checks.reserve(items.size());
    for (const WorkspaceItemDto& item : items) checks.push_back(VANTAREL_TRY(questions.start(item)));
    return checks;
}

// After the database was asked: each box's source checked on disk once, every outcome recorded in one
// transaction, then the files resolved.
std::vector<bool> finish_availability(const LocalState& state, const std::vector<WorkspaceItemDto>& items,
                                      const std::vector<PendingCheck>& pending) {
    // Holds one entry for each item that still needs the disk, in item order. Two items on one box
    // add its source twice, which keeps the later matching by position simple.
    std::vector<StoredSource> sources;
    for (const PendingCheck& check : pending)
        if (!check.decided && check.lookup) sources.push_back(*check.lookup->box_source);
    std::vector<Result<CheckedSource>> checked = refresh_stored_sources(state, sources);

    std::vector<bool> available;
    available.reserve(items.size());
    // Lives for this call only, so a folder that was moved or relinked is resolved afresh at the
    // next check.
    CanonicalFolders folders;
    // Counts through the disk results, which exist only for items that needed one. For items
    // decided, file, failed, file there are two results: the second item takes 0 and the fourth
    // takes 1. The branches below must match the condition that filled sources, or results would
    // go to the wrong items.
    std::size_t next = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PendingCheck& check = pending[i];
        if (check.decided)
            available.push_back(*check.decided);
        else if (!check.lookup)
            available.push_back(false);
        else
            available.push_back(item_file(items[i], *check.lookup, std::move(checked[next++]), folders).has_value());
    }
    return available;
}

}  // namespace

Result<bool> poster_exists(DatabasePool& pool, std::string_view object_id) {
    return run_on_pool(pool, [&](Connection& c) { return poster_exists(c, object_id); });
}

// Unlike the availability check, this returns the reason of a failure. The list passed to the
// refresh holds exactly one source, whose result is taken from the front. Whether the object still
// lies in the item's world is not asked here.
Result<std::filesystem::path> resolve_workspace_source_ref(const LocalState& state, const WorkspaceItemDto& item) {
    auto lookup =
        VANTAREL_TRY(run_on_pool(*state.database, [&](Connection& c) { return look_up_item_source(c, item); }));
    CanonicalFolders folders;
    return item_file(item, lookup, std::move(refresh_stored_sources(state, {*lookup.box_source}).front()), folders);
}

// The answers stand in the order of the items. A missing file gives false, while a database
// failure of the object or poster questions fails the whole call. The disk is asked after the
// transaction has ended, so a slow volume does not hold it open.
Result<std::vector<bool>> check_workspace_items_available(const LocalState& state,
                                                          const std::vector<WorkspaceItemDto>& items) {
    // Every database question in one read of the database, then the disk.
    auto pending = VANTAREL_TRY(
        run_in_deferred_transaction(*state.database, [&](Connection& c) { return ask_availability(c, items); }));
    return finish_availability(state, items, pending);
}

// One item in gives one answer out, so front() always has an element once the call succeeded.
Result<bool> check_workspace_item_available(const LocalState& state, const WorkspaceItemDto& item) {
    return VANTAREL_TRY(check_workspace_items_available(state, {item})).front();
}

Result<records::WorkspaceSessionDto> load_workspace_session_view(const LocalState& state, std::string_view world_id,
                                                                 FunctionRef<Result<void>(Connection&)> also) {
    // An unparsable id is refused before the database is touched, so no session row is attempted
    // for it.
    if (!rules::parses_as_uuid(world_id)) return fail(ErrorKind::InvalidWorkspaceItem);
    const std::string id(world_id);
    const std::int64_t now = now_unix_millis();
    records::WorkspaceSessionDto session;
    session.world_id = id;
    std::optional<std::string> stored_active;
    std::vector<CoreError> damaged;
    // The session's rows and every question of their availability in one read of the database.
    auto pending = VANTAREL_TRY(
        run_in_deferred_transaction(*state.database, [&](Connection& c) -> Result<std::vector<PendingCheck>> {
            // Damaged rows are set aside before the availability questions, so the checks run
            // parallel to session.items and not to the rows as read.
            auto stored = VANTAREL_TRY(read_session(c, id, now));
            stored_active = std::move(stored.active_item_id);
            session.revision = stored.revision;
            for (auto& row : stored.rows) {
                if (row)
                    session.items.push_back(std::move(*row));
                else
                    damaged.push_back(std::move(row).error());
            }
            auto checks = VANTAREL_TRY(ask_availability(c, session.items));
            // The caller's extra reads run in the same transaction and see the same state as the
            // session; if they fail, so does the whole load.
            VANTAREL_TRY(also(c));
            return checks;
        }));
    for (const CoreError& error : damaged) {
        // Stops at the largest value instead of wrapping round to zero.
        if (session.skipped_invalid_records < std::numeric_limits<std::uint64_t>::max())
            ++session.skipped_invalid_records;
        log_damaged_row(error);
    }
    // An item that cannot be reached is shown as unavailable in the returned view only. Its row
    // keeps the stored status, so it appears as before once the file is back.
    const std::vector<bool> available = finish_availability(state, session.items, pending);
    for (std::size_t i = 0; i < session.items.size(); ++i)
        if (!available[i]) session.items[i].lifecycle_status = records::WorkspaceLifecycleStatus::Unavailable;
    // The stored active id is passed on only if it names a loaded item. When that row is damaged
    // or gone, the view has no active item.
    for (const auto& item : session.items)
        if (stored_active == item.id) session.active_item_id = item.id;
    return session;
}

Result<records::WorkspaceSessionDto> load_workspace_session_view(const LocalState& state, std::string_view world_id) {
    return load_workspace_session_view(state, world_id, [](Connection&) -> Result<void> { return {}; });
}

// Gives the id back when the reference exists in this box, and an empty optional otherwise; a
// reference of another box is therefore not an error.
Result<std::optional<std::string>> find_workspace_source_ref(DatabasePool& pool, std::string_view ref_id,
                                                             std::string_view box_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<std::optional<std::string>> {
        auto statement = VANTAREL_TRY(prepare(c, "SELECT id FROM workspace_source_refs WHERE id = ? AND box_id = ?"));
        statement.bind(1, ref_id).bind(2, box_id);
        if (!VANTAREL_TRY(step(statement))) return std::optional<std::string>();
        return std::optional<std::string>(statement.column_text(0));
    });
}

// Returns the id of the reference to this file, creating the row on first use. The existing row is
// sought first because open items are told apart by their reference: a second id for the same file
// would make it look like another document.
Result<std::string> workspace_source_ref_for_file(DatabasePool& pool, std::string_view box_id,
                                                  const std::filesystem::path& folder,
                                                  const std::filesystem::path& entry_path) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
    // The entry is compared with the canonical folder, or with the folder as given if that cannot
    // be formed, so entry_path should be in canonical form as well. An empty list means the entry
    // is the folder itself, which is refused like an entry outside it.
    auto below = util::components_below(entry_path, ec ? folder : base);
    if (!below || below->empty()) return fail(ErrorKind::EntryOutsideSource);
    std::string joined;
    // The slash goes before each component but the first: "a" and "b.txt" become "a/b.txt".
    for (const auto& component : *below) joined += (joined.empty() ? "" : "/") + component;
    const std::string relative = VANTAREL_TRY(rules::validate_relative_path(joined));
    // Stored and compared as raw bytes, so a file is found again only if its relative path is
    // identical byte for byte.
    const std::vector<std::uint8_t> locator(relative.begin(), relative.end());
    return run_on_pool(pool, [&](Connection& c) -> Result<std::string> {
        auto found = VANTAREL_TRY(prepare(c,
                                          "SELECT id FROM workspace_source_refs "
                                          "WHERE box_id = ? AND platform = ? AND relative_locator_native = ?"));
        found.bind(1, box_id).bind(2, kWorkspaceRefPlatform).bind_blob(3, locator);
        if (VANTAREL_TRY(step(found))) return found.column_text(0);
        const std::string id = util::Uuid::new_v7().to_string();
        auto insert = VANTAREL_TRY(prepare(c,
                                           "INSERT INTO workspace_source_refs "
                                           "(id, box_id, platform, relative_locator_native, created_at) "
                                           "VALUES (?, ?, ?, ?, ?)"));
        insert.bind(1, id)
            .bind(2, box_id)
            .bind(3, kWorkspaceRefPlatform)
            .bind_blob(4, locator)
            .bind(5, now_unix_millis());
        VANTAREL_TRY(run(insert));
        return id;
    });
}

}  // namespace vantarel::storage
