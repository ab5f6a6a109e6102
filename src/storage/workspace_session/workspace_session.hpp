#pragma once
// This device's workspace session: its open items and their changes, the rows of a world's session
// snapshot, recovery drafts and a portable source's location here. Other modules include this header of
// the folder only; setting the open items aside during a replacement of the world tables is its own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/workspace_session.hpp"
#include "records/defaults/preferences.hpp"
#include "records/workspace/session.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// The `workspace_items`, `workspace_sessions`, `workspace_source_refs` and `workspace_session_settings`
// tables: the device-local open items of each world. The one place that writes them, reads and decodes an
// item row, decides whether an item can still be shown, resolves the file it shows and reads a world's
// whole session.

// The fifteen item columns `decode_workspace_item` reads.
inline constexpr std::string_view kWorkspaceItemColumns =
    "id, room_id, item_kind, object_id, source_ref, content_type, title, presentation_mode, lifecycle_status, "
    "pinned, last_focused_at, last_used_at, transform_json, viewer_state_json, revision";

// The platform written with a file reference: the relative locator holds the path's raw bytes.
inline constexpr std::string_view kWorkspaceRefPlatform = "linux";

// One row of `kWorkspaceItemColumns` (found by name). A stored value that breaks a rule of the session
// commands, or JSON that does not read, is InvalidWorkspaceItem; an unreadable column, Database.
Result<records::WorkspaceItemDto> decode_workspace_item(const Statement& row);

// The item with that id in any world; NotFound when there is none, its decoding failure when damaged.
Result<records::WorkspaceItemDto> load_workspace_item(Connection& c, std::string_view item_id);
Result<records::WorkspaceItemDto> load_workspace_item(DatabasePool& pool, std::string_view item_id);

// NotFound unless a world with that id exists.
Result<void> require_world_exists(Connection& c, std::string_view world_id);

// This device's references into box `from_box_id` follow it to its new id `to_box_id`.
Result<void> move_workspace_source_refs_to_box(Connection& c, std::string_view from_box_id, std::string_view to_box_id);
// The world's session row at revision 1 when it has none yet.
Result<void> ensure_workspace_session_row(Connection& c, std::string_view world_id, std::int64_t now);
// Stamps the item's focus and use times (NotFound unless it is an item of that world), then makes it
// the session's active item and raises the session's revision.
Result<void> mark_workspace_item_focused(Connection& c, std::string_view world_id, std::string_view item_id,
                                         std::int64_t now);
// The session's active item becomes `item_id` (none: no active item), raising the session's revision.
Result<void> set_workspace_session_active_item(Connection& c, std::string_view world_id,
                                               const std::optional<std::string_view>& item_id, std::int64_t now);

// Writes one item row at revision 1 with its checked transform and viewer texts. With
// `ignore_duplicate` a row that clashes with an open item of the same world, kind, object and reference
// is left out; answers whether the row was written.
Result<bool> insert_workspace_item_row(Connection& c, const records::WorkspaceItemDto& item,
                                       const std::optional<std::string>& transform, const std::string& viewer,
                                       std::int64_t created_at, bool ignore_duplicate);

// An item already open is opened again in `presentation_mode`, raising its revision.
Result<void> reopen_workspace_item(Connection& c, std::string_view item_id, std::string_view presentation_mode,
                                   std::int64_t now);

// What a change of an item writes, at its expected revision.
struct WorkspaceItemChange {
    std::string_view id;
    std::string_view world_id;
    std::int64_t expected_revision = 0;
    std::string_view presentation_mode;
    std::string_view lifecycle_status;
    bool pinned = false;
    const std::optional<std::string>& transform;
    std::string_view viewer;
    std::int64_t now = 0;
};
// RevisionConflict when the item moved on or went.
Result<void> change_workspace_item(Connection& c, const WorkspaceItemChange& change);

// The item's screen takes the checked transform and is used now, at the expected revision
// (RevisionConflict otherwise).
Result<void> place_workspace_item(Connection& c, std::string_view item_id, std::int64_t expected_revision,
                                  std::string_view transform, std::int64_t now);

// Removes the item at the expected revision and clears it as its world's active item; nothing when it
// is not at that revision.
Result<void> remove_workspace_item(Connection& c, std::string_view world_id, std::string_view item_id,
                                   std::int64_t expected_revision, std::int64_t now);

// Removes the world's items that hold no recovery draft.
Result<void> remove_workspace_items_without_drafts(Connection& c, std::string_view world_id);

// The session settings' cap on open items, inside the caller's transaction; the caller checked it.
Result<void> write_session_open_item_limit(Connection& c, std::int64_t cap, std::int64_t now);

// WorkspaceItemLimitReached when the world holds min(cap, 64) items, or its limit of the kind.
Result<void> check_workspace_item_limits(Connection& c, std::string_view world_id, records::WorkspaceItemKind kind);

// Whether the item's object stands in the item's world as what its kind shows.
Result<bool> workspace_item_object_exists(Connection& c, const records::WorkspaceItemDto& item);

// Whether a wall poster or a mounted source poster has that id, in any world.
Result<bool> poster_exists(DatabasePool& pool, std::string_view object_id);

// The file the item shows: without a reference the box's own file source (a folder: InvalidFile);
// with one, the file it names below the box's folder (no such reference EntryMissing, an undecodable
// locator CorruptPath, a stored path that is not plain InvalidWorkspaceItem, a path that cannot be made
// canonical Io, one that leaves the folder EntryOutsideSource). The box's source failures pass through.
Result<std::filesystem::path> resolve_workspace_source_ref(const LocalState& state,
                                                           const records::WorkspaceItemDto& item);

// Whether the item's object still stands in its world and, for a document, its file resolves. Fails
// only on a failing existence query.
Result<bool> check_workspace_item_available(const LocalState& state, const records::WorkspaceItemDto& item);
// check_workspace_item_available for many items, one answer per item in order: the database is asked
// on one connection, each source on disk once, and the sources' outcomes recorded in one transaction.
Result<std::vector<bool>> check_workspace_items_available(const LocalState& state,
                                                          const std::vector<records::WorkspaceItemDto>& items);

// The world's session (its row created when missing), items most recently used first; damaged rows are
// left out, counted and logged; items that cannot be shown are reported "unavailable".
Result<records::WorkspaceSessionDto> load_workspace_session_view(const LocalState& state, std::string_view world_id);
// The same, with `also` run in the same read of the database as the session's rows (a caller that needs
// more of the database with the view asks for it without another turn on the pool); its failure is the
// load's.
Result<records::WorkspaceSessionDto> load_workspace_session_view(const LocalState& state, std::string_view world_id,
                                                                 FunctionRef<Result<void>(Connection&)> also);

// The reference `ref_id` when it is one of the box's; none otherwise.
Result<std::optional<std::string>> find_workspace_source_ref(DatabasePool& pool, std::string_view ref_id,
                                                             std::string_view box_id);
// The box's reference to the file `entry_path` (canonical, below `folder`), made when there is none
// yet. Not below the folder: EntryOutsideSource; a remainder that is not plain: InvalidWorkspaceItem.
Result<std::string> workspace_source_ref_for_file(DatabasePool& pool, std::string_view box_id,
                                                  const std::filesystem::path& folder,
                                                  const std::filesystem::path& entry_path);

// Opening, changing, placing, focusing and closing workspace items, and the device's cap on open items.
// Device-local session data: plain transactions outside the write gate, no undo step, nothing queued for
// portable synchronisation.

// The input's own rules, its world, and a source reference only for a text or PDF document: run before
// the reference is resolved.
Result<void> check_new_workspace_item(const LocalState& state, const records::WorkspaceItemCreateInput& input);

// Opens the item, or reopens the one of the same world, kind, object and reference already open (then
// only its presentation mode is taken, it turns "open" and its revision rises). `source_ref` is the
// resolved reference, none for the object's own document. The item becomes the world's active one.
Result<records::WorkspaceItemDto> create_workspace_item(const LocalState& state,
                                                        const records::WorkspaceItemCreateInput& input,
                                                        const std::optional<std::string>& source_ref);

// Presentation, lifecycle, pinning and viewer state at the expected revision; the transform must be the
// stored one.
Result<records::WorkspaceItemDto> update_workspace_item(const LocalState& state,
                                                        const records::WorkspaceItemUpdateInput& input);

// Moves the screen of an open spatial item to a free cell of its world's floor grid.
Result<records::WorkspaceItemDto> update_workspace_transform(const LocalState& state,
                                                             const records::WorkspaceTransformUpdateInput& input);

// Makes the item the world's active one, or clears the active item.
Result<void> focus_workspace_item(const LocalState& state, std::string_view world_id,
                                  const std::optional<std::string>& item_id);

// What a closed item showed, for ending its native sessions after the commit.
struct ClosedWorkspaceItem {
    std::string world_id;
    records::WorkspaceItemKind kind = records::WorkspaceItemKind::Text;
    std::string object_id;
};
// Removes the item at the expected revision, with its recovery draft.
Result<ClosedWorkspaceItem> close_workspace_item(const LocalState& state, std::string_view item_id,
                                                 std::int64_t expected_revision);

// 16, 32 or 64 (else InvalidPreferences), kept in the session settings and the preferences alike.
Result<records::PreferencesDto> set_max_open_workspace_items(const LocalState& state, std::int32_t cap);

// The `workspace_recovery_drafts` table: the unsaved text of open text items on this device, each
// stamped with the digest of the file version its edit session held. One draft per item, at most 1 MiB
// each and 16 MiB for all of them together.

inline constexpr std::int64_t kRecoveryDraftCapacityBytes = 16'777'216;

// More than 1 MiB of UTF-8 or a NUL character: WorkspaceRecoveryDraftTooLarge.
Result<void> check_recovery_draft_content(std::string_view content);

// Stores or replaces the item's draft (its first creation time kept) in one transaction, refused with
// WorkspaceRecoveryCapacityReached when all drafts together would pass 16 MiB.
Result<records::RecoveryDraftDto> store_workspace_recovery_draft(DatabasePool& pool, std::string_view item_id,
                                                                 const util::Sha256Digest& fingerprint,
                                                                 std::string_view content);

// The world's drafts, most recently saved first, each marked in conflict unless its item's file still
// has the digest it was edited from. Damaged rows are left out (and in the table) and logged.
Result<std::vector<records::RecoveryDraftDto>> load_workspace_recovery_drafts(const LocalState& state,
                                                                              std::string_view world_id);

// The draft's text; NotFound when the item has none.
Result<std::string> read_workspace_recovery_draft_content(DatabasePool& pool, std::string_view item_id);

// Removes the item's draft, if any.
Result<void> discard_workspace_recovery_draft(DatabasePool& pool, std::string_view item_id);

// The rows a world's session snapshot is made from, and the rows another device's snapshot becomes when
// this device takes it up (use_cases/session_publication.hpp reads and writes the snapshot files). The
// session tables stay device-local: neither takes the write gate or leaves an undo step.

// The world's session as this device publishes it, and the limit of open items it publishes.
struct PublishableSession {
    records::WorkspaceSessionDto session;
    std::int32_t max_open_items = 0;
};

// The world's session without the items that show device-local content (the active item cleared when it
// is one of them), read in one read with the device-local ids and the limit.
Result<PublishableSession> load_publishable_session(const LocalState& state, std::string_view world_id);

// InvalidWorkspaceItem unless the world id is a UUID; NotFound for a world that does not exist.
Result<void> require_session_world(const LocalState& state, std::string_view world_id);

// Replaces the world's items, except those holding a recovery draft, by the snapshot's items (under new
// ids, within this device's limits; those whose object, launch target or file reference is missing here
// come back "unavailable"), in one transaction. Answers the new session.
Result<records::WorkspaceSessionDto> take_up_session_snapshot(
    const LocalState& state, std::string_view world_id, const records::workspace::PortableSessionSnapshot& snapshot);

// Giving a portable source its location on this device: the picked folder or file becomes the source's
// locator, the source is available, and this device's binding of it is recorded. Device-local: not
// published, not undoable.

// The box with its source after the change. No box, or a source that is not portable: NotFound; an
// unusable source id: InvalidWorkspaceMetadata; the picked item not of the stored kind: InvalidFolder
// or InvalidFile.
Result<records::BoxDto> locate_portable_source(const LocalState& state, std::string_view box_id,
                                               const std::filesystem::path& picked);

}  // namespace vantarel::storage
