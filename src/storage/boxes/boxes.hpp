#pragma once
// Boxes and the sources they show: the `boxes` and `folder_sources` rows, finding and checking the file
// or folder behind a box, a world's floor as the placement rules read it, and moving boxes that no longer
// fit. Other modules include this header of the folder only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "platform/source_locators.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/enums.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"
#include "storage/state/local_state.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// The `folder_sources` rows and their portable aliases, as the registrations that create or refresh a
// source write them.

// Which item a source is on this device: the identity kind and its bytes.
struct SourceIdentity {
    std::string kind;
    std::span<const std::uint8_t> value;
};

// A new source row: available, revision 1, seen, created and updated at `now`.
struct NewSourceRow {
    std::string_view id;
    std::string_view platform;
    std::string_view native_locator;
    const util::Sha256Digest& locator_hash;
    std::string_view display_name;
    std::optional<SourceIdentity> identity;  // NULL columns when none
    records::SourceKind kind = records::SourceKind::Directory;
    bool managed = false;
    std::optional<std::string_view> local_world_id;  // scope 'local_world' with it, else 'portable'
    std::int64_t now = 0;
    // A source known only by name (an imported package left it out): status 'missing', never seen.
    bool missing = false;
    bool sync_owned = false;  // created by the managed-folder synchronisation
};

// The engine's failure is kept so that a caller can tell a key clash apart.
SqlResult<void> insert_source_row(Connection& c, const NewSourceRow& row);

// Writes the name and identity seen now, marks the source available and raises its revision.
Result<void> refresh_source_row(Connection& c, std::string_view id, std::string_view display_name,
                                const std::optional<SourceIdentity>& identity, std::int64_t now);

// A source's row as stored: where it was registered and how it was recognised.
struct StoredSource {
    std::string source_id;
    std::optional<std::string> room_id;  // the box's world, when looked up by box
    std::string platform;
    std::string locator;
    std::optional<std::string> identity_kind;
    std::optional<std::vector<std::uint8_t>> identity_value;
    std::string source_kind;
};
// The source with this id (no world comes along); none when there is no such row.
Result<std::optional<StoredSource>> read_stored_source(Connection& c, std::string_view id);

// The kind ("directory" or "file") of the portable source with this id; NotFound when there is none.
Result<std::string> read_portable_source_kind(Connection& c, std::string_view id);

// Every source id, oldest first.
Result<std::vector<std::string>> list_source_ids(Connection& c);

// A source of the world's own scope at this locator, else the latest changed one of this identity.
Result<std::optional<std::string>> find_world_local_source(Connection& c, std::string_view world_id,
                                                           const util::Sha256Digest& locator_hash,
                                                           const std::optional<SourceIdentity>& identity);

// How a source row is copied from one schema to another: inserted, or written over the row of the same id
// there (all but its creation time).
enum class SourceRowCopy : std::uint8_t { Insert, Replace };

// Copies source row `id` of schema `from` into schema `to` (a backup and its restore) with the columns a
// copy carries: the row as another device knows it, without this device's scope.
Result<void> copy_source_row_between(Connection& c, std::string_view id, std::string_view from, std::string_view to,
                                     SourceRowCopy how);

// Deletes the sources of schema `schema` that no box and no source poster there shows.
Result<void> delete_unshown_source_rows(Connection& c, std::string_view schema);

// The source registered at a locator, as a folder world reads it.
struct SourceAtLocator {
    std::string id;
    records::SourceKind kind = records::SourceKind::Directory;
    std::string storage_scope;
    bool managed = false;
};
// CorruptData (the decoder's failure) for a row whose kind cannot be read.
Result<std::optional<SourceAtLocator>> find_source_at_locator(Connection& c, const util::Sha256Digest& locator_hash);

// Where a managed source stands, as stored.
struct StoredSourcePlace {
    std::string id;
    std::string platform;
    std::string native_locator;
    std::string source_kind;
};
// Calls `visit` with every managed source in turn, while the rows are read.
Result<void> visit_managed_source_places(Connection& c,
                                         const std::function<Result<void>(const StoredSourcePlace&)>& visit);

// The id of the source registered at a locator, other than `except` when one is named.
Result<std::optional<std::string>> find_source_id_at_locator(Connection& c, const util::Sha256Digest& locator_hash,
                                                             std::optional<std::string_view> except = std::nullopt);
// The same over a stored hash in the main or an attached schema (a hash is unique within a schema).
Result<std::optional<std::string>> find_source_id_with_locator_hash(Connection& c, std::string_view schema,
                                                                    std::span<const std::uint8_t> locator_hash,
                                                                    std::optional<std::string_view> except);

// The portable source of an item of this identity and kind ("directory" or "file"): one the
// synchronisation owns first, then the oldest.
Result<std::optional<std::string>> find_portable_source_by_identity(Connection& c, const SourceIdentity& identity,
                                                                    std::string_view source_kind);
Result<std::optional<std::string>> find_portable_source_id_at_locator(Connection& c,
                                                                      const util::Sha256Digest& locator_hash);

// The smallest id of a portable source other than `except` registered at the locator.
Result<std::optional<std::string>> find_other_portable_source_at_locator(Connection& c,
                                                                         const util::Sha256Digest& locator_hash,
                                                                         std::string_view except);

Result<bool> source_row_exists(Connection& c, std::string_view id);

Result<void> delete_source_row(Connection& c, std::string_view id, std::string_view schema = "main");

// Deletes the source unless a box or a source poster still shows it; true when it went.
Result<bool> delete_source_row_unless_shown(Connection& c, std::string_view id);

// Where a source is found: its platform, the path's bytes and their hash.
struct SourcePlace {
    std::string_view platform;
    std::string_view native_locator;
    util::Sha256Digest locator_hash{};
};

// A change of one source row: the columns given are written, the others kept. Every registration, relink,
// relocation and synchronisation that rewrites a source is one of these.
struct SourceRowChange {
    std::string_view id;
    std::optional<SourcePlace> place;
    std::optional<std::string_view> display_name;
    // Written when present; NULL columns when it holds no identity.
    std::optional<std::optional<SourceIdentity>> identity;
    std::optional<std::string_view> status;
    std::optional<std::string_view> source_kind;  // "directory" or "file"
    std::optional<bool> managed;
    bool sync_owned = false;                         // marks the row as the synchronisation's
    std::optional<std::string_view> local_world_id;  // scope 'local_world' of this world
    std::optional<std::int64_t> last_seen_at;
    std::optional<std::int64_t> updated_at;
    bool raise_revision = false;
    std::optional<bool> only_if_managed;  // the row is changed only when its `managed` is this
    bool only_if_different = false;       // the row is changed only when a written column differs
};
// Whether the row changed.
Result<bool> change_source_row(Connection& c, const SourceRowChange& change);

// The source found now at `locator`: its place, name and identity (NULL columns when the locator has
// none), available and seen now, with the revision raised. Callers add what else their change writes.
SourceRowChange source_found_at(std::string_view id, const platform::ResolvedSourceLocator& locator, std::int64_t now);

// A quiet record of what a disk check found: the status, and the time seen when it was seen. The revision
// stays, so no edit of the source conflicts with it.
Result<void> record_source_status(Connection& c, std::string_view id, std::string_view status,
                                  std::optional<std::int64_t> seen_at);

// What this device saw of a source: its status, time seen, revision and update time. An undo keeps these
// of every source and puts them back after it restored the rest.
struct SourceSeenState {
    std::string id;
    std::string status;
    std::optional<std::int64_t> last_seen_at;
    std::int64_t revision = 0;
    std::int64_t updated_at = 0;
};
SqlResult<std::vector<SourceSeenState>> read_source_seen_states(Connection& c);
SqlResult<void> restore_source_seen_state(Connection& c, const SourceSeenState& state);

// One more new item below a managed folder source (none for a file source).
Result<void> count_new_managed_item(Connection& c, std::string_view id, std::int64_t now);
// The user has seen `count` of a managed folder's new items; the count never goes below 0.
Result<void> acknowledge_new_managed_items(Connection& c, std::string_view id, std::int64_t count, std::int64_t now);

// Copies a source row into a staging table, and back under another id once the old row is gone (the
// locator hash is unique, so both cannot stand at once).
Result<void> stage_source_row(Connection& c, std::string_view id);
Result<void> insert_staged_source_row(Connection& c, std::string_view id);

// What another device learns of a portable source: its locator here (which never travels itself), name,
// kind and whether it is managed. None when there is no portable source of that id.
struct PortableSourceDescription {
    std::string platform;
    std::string locator_native;
    std::string display_name;
    std::string source_kind;
    bool managed = false;
};
Result<std::optional<PortableSourceDescription>> read_portable_source_description(Connection& c, std::string_view id);

// A source as another device's change gives it and this device finds it: inserted at revision 1, or
// every column replaced with the revision raised. Seen now when available, 'offline' otherwise.
struct SynchronisedSourceRow {
    std::string_view id;
    std::string_view platform;
    std::string_view native_locator;
    const util::Sha256Digest& locator_hash;
    std::string_view display_name;
    std::optional<std::string_view> identity_kind;
    std::optional<std::string_view> identity_value;
    bool available = false;
    bool managed = false;
    std::string_view source_kind;  // "directory" or "file"
    std::int64_t now = 0;
};
Result<void> upsert_synchronised_source_row(Connection& c, const SynchronisedSourceRow& row);

// Finding the real file or folder behind a box and checking that it is still the one that was registered.
// Every check records its outcome in `folder_sources` before it answers, also when the caller only reads;
// such a record changes the status and last-seen time only, never the row's revision, so a check can
// never make the user's next edit of the source fail as a conflict.

struct CheckedSource {
    std::string source_id;
    std::filesystem::path path;  // as stored in the locator
    bool is_file = false;
};

enum class StoredSourceKey { Source, Box };

// The source with that id, or the source behind the box with that id; absent when there is none.
Result<std::optional<StoredSource>> load_stored_source(DatabasePool& pool, StoredSourceKey key, std::string_view id);
// The source behind the box with that id, on a connection the caller holds.
Result<std::optional<StoredSource>> stored_source_of_box(Connection& c, std::string_view box_id);

// The native path of a stored locator (the portable path codec).
using platform::decode_native_locator;

// Checks the source on disk and records the outcome: the same item → "available" (seen now) and the
// path; another item, or one of the other kind → "missing", SourceChanged; gone → "missing",
// SourceMissing; access refused → "permission_denied", PermissionDenied; anything else → "offline",
// SourceUnavailable. No row: NotFound; a kind other than "directory" or "file": CorruptData.
Result<CheckedSource> refresh_source_status(const LocalState& state, std::string_view source_id);

// refresh_source_status for several stored sources at once, one answer per row in order: a source
// named twice is checked once, and every outcome is recorded in one transaction. When that record
// fails, every answer is its failure.
std::vector<Result<CheckedSource>> refresh_stored_sources(const LocalState& state,
                                                          const std::vector<StoredSource>& rows);

// refresh_source_status for the source behind a box (no such box: NotFound).
Result<CheckedSource> resolve_box_source(const LocalState& state, std::string_view box_id);

// The kind of a box's source, from the database alone. No such box: NotFound; a stored kind other than
// "directory" or "file": CorruptData.
Result<records::SourceKind> load_box_source_kind(DatabasePool& pool, std::string_view box_id);

// resolve_box_source for a folder source; a file source is InvalidFolder.
Result<CheckedSource> resolve_box_folder_source(const LocalState& state, std::string_view box_id);

// The `boxes` table: with the box-source rows below, the one place that reads, writes and decodes its rows.
// A box is read joined with its source, as the interface shows it; a change to a box the user saw names
// the revision it was read with, and no row changed is a revision conflict.

// The colours of a new box: one standing for a managed item, one for a referenced folder or file.
inline constexpr std::string_view kManagedBoxColor = "#2F7664";
inline constexpr std::string_view kReferencedBoxColor = "#E6B84A";

// The columns of a box as the interface shows it, for `decode_box_row`, and the join they read from.
inline constexpr std::string_view kBoxColumns =
    "b.id, b.room_id, COALESCE(b.label_override, f.display_name) AS name, b.color, b.size_preset, b.grid_x, "
    "b.grid_y, b.grid_z, b.rotation_quarter_turns, b.revision, f.status, f.source_kind, f.managed, f.sync_new_count";
inline constexpr std::string_view kBoxSource = " FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id ";

// A subquery counting the boxes of the world bound to its one parameter, for counts across tables.
inline constexpr std::string_view kWorldBoxCount = "(SELECT COUNT(*) FROM boxes WHERE room_id = ?)";

// A row of `kBoxColumns` (columns found by name). A value the core never writes is CorruptData.
Result<records::BoxDto> decode_box_row(const Statement& row);

// Where the box stands, as the placement rules read it.
inline rules::BoxPlacement placement_of(const records::BoxDto& box) {
    return {box.grid_x, box.grid_y, box.grid_z, box.rotation_quarter_turns, box.size};
}

// The box query: one box joined with its source, as the interface sees it; NotFound when there is none.
Result<records::BoxDto> read_box(Connection& c, std::string_view box_id);

// A box with the id of its source and the size of its world.
struct StoredBox {
    records::BoxDto box;
    std::string source_id;
    rules::RoomSize room;
};
// NotFound when there is no such box; CorruptData for a stored value the core never writes.
Result<StoredBox> read_stored_box(Connection& c, std::string_view box_id);

// The id of the source the box shows; NotFound when there is no such box.
Result<std::string> read_box_source_id(Connection& c, std::string_view box_id);

// Every box of source `from` in schema `schema` (main, or an attached backup) shows source `to` instead.
Result<void> change_boxes_source(Connection& c, std::string_view from, std::string_view to,
                                 std::string_view schema = "main");

// A box with the row columns the interface's record leaves out.
struct FullBoxRow {
    records::BoxDto box;
    std::string folder_source_id;
    std::optional<std::string> label_override;
    std::string source_display_name;
    std::string placement_kind;  // `portable_placement_kind`
    std::string storage_scope;
};
// NotFound when there is no such box; CorruptData for a stored value the core never writes.
Result<FullBoxRow> read_full_box_row(Connection& c, std::string_view box_id);

// Every box of the world with its source, in stored order.
Result<std::vector<records::BoxDto>> list_world_boxes(Connection& c, std::string_view world_id);

// Where a box stands, as the placement rules read it.
struct PlacedBox {
    std::string id;
    rules::BoxPlacement placement;
};
// Every box of the world, in stored order, leaving out `except_box_id` when given; with `near`, only the
// boxes whose footprint can overlap one of those footprints (a few may not, the rules decide). CorruptData
// for a row read that the placement rules cannot read.
Result<std::vector<PlacedBox>> list_box_placements(Connection& c, std::string_view world_id,
                                                   std::optional<std::string_view> except_box_id = std::nullopt,
                                                   std::span<const rules::FloorRect> near = {});

// Every box of the world, lowest level first, then oldest: the order in which boxes keep their places
// when the world's placements are repaired. A source of an unknown kind is CorruptData.
Result<std::vector<PlacedBox>> list_boxes_in_keeping_order(Connection& c, std::string_view world_id);

// Every column of a new `boxes` row.
struct NewBoxRow {
    std::string id;
    std::string room_id;
    std::string folder_source_id;
    std::optional<std::string> label_override;  // none: the source's name shows
    std::string color;
    records::BoxSize size = records::BoxSize::Normal;
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation_quarter_turns = 0;
    std::int64_t revision = 1;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    std::string portable_placement_kind = "explicit";
    std::string storage_scope = "portable";
};

// The one INSERT of a box row. The engine's failure is answered as it is, so that each caller can name
// what a taken cell (UNIQUE) or a taken id (PRIMARY KEY) means to it.
SqlResult<void> insert_box_row(Connection& c, const NewBoxRow& row);

// Moves the box at `revision` to the placement's cell, level and rotation, raising its revision and
// stamping `now`. PositionOccupied when another box holds that cell; RevisionConflict when the box is
// no longer at `revision`.
Result<void> move_box_at_revision(Connection& c, std::string_view id, std::int64_t revision,
                                  const rules::BoxPlacement& to, std::int64_t now);

// Names, colours and sizes the box at `revision`, as move_box_at_revision; without a name the box shows
// its source's.
Result<void> restyle_box_at_revision(Connection& c, std::string_view id, std::int64_t revision,
                                     std::optional<std::string_view> name, std::string_view color,
                                     records::BoxSize size, std::int64_t now);

// Sets the box down on the floor at a cell, raising its revision: a repair, which holds no revision of
// its own.
Result<void> set_box_floor_cell(Connection& c, std::string_view id, std::int32_t grid_x, std::int32_t grid_z,
                                std::int64_t now);

// The look a new box takes from a template; its revision stays as registered.
SqlResult<void> set_box_look(Connection& c, std::string_view id, std::optional<std::string_view> label,
                             std::string_view color, records::BoxSize size, std::int32_t rotation_quarter_turns);

// Deletes the box at `revision`; RevisionConflict when it is no longer there at that revision.
Result<void> remove_box_at_revision(Connection& c, std::string_view id, std::int64_t revision);

// Deletes every box of the world.
Result<void> remove_world_boxes(Connection& c, std::string_view world_id, const WorldRowsIn& in = {});

// Gives box `id` the id `new_id` and the synchronisation's placement kind `placement_kind`; a box that is
// not there changes nothing.
Result<void> rekey_box(Connection& c, std::string_view id, std::string_view new_id, std::string_view placement_kind);

// Sets the synchronisation's placement kind of box `id` (`portable_placement_kind`).
Result<void> set_box_placement_kind(Connection& c, std::string_view id, std::string_view placement_kind);

// Moves box `id` of world `from_world` to a floor cell of world `to_world`, raising its revision; false
// when no such box stands in `from_world`.
Result<bool> move_box_to_world(Connection& c, std::string_view id, std::string_view from_world,
                               std::string_view to_world, std::int32_t grid_x, std::int32_t grid_z, std::int64_t now);

// Copies, in one statement, the boxes of the copied world that show a workspace-wide source into the new
// world: each takes its copied row id, revision 1 and the copy's time.
Result<void> copy_portable_world_boxes(Connection& c, const WorldRowsCopy& copy);

struct BoxMove {
    std::string id;
    std::int64_t stored_revision = 0;
    rules::BoxPlacement to;
};

// Moves the boxes to their new cells, level and rotation, each revision raised by one. Every box first
// leaves its cell for a place off the grid, so that boxes trading cells never meet the one-box-per-cell
// rule halfway. RevisionConflict when a box is no longer at its stored revision.
Result<void> move_boxes_together(Connection& c, std::span<const BoxMove> moves, std::int64_t now);

// Everything already standing in a world, as the placement rules read it: the world's size, its boxes,
// its plan segments and its storage containers. Every placement check loads it here, inside the
// transaction of the change it guards.

struct WorldFloor {
    rules::RoomSize size;
    std::vector<rules::BoxPlacement> boxes;
    std::vector<std::string> box_ids;  // the id of each of `boxes`, in the same order
    std::vector<rules::PlanSegmentPlacement> segments;
    std::vector<records::StorageContainerDto> containers;
};

// What a caller leaves out of the floor: the box or container being changed, every box or every segment.
struct FloorQuery {
    std::optional<std::string_view> except_box_id;
    std::optional<std::string_view> except_container_id;
    bool with_boxes = true;
    // A check that reads the walls it needs itself (drawing walls reads only the drawn ones).
    bool with_segments = true;
    // A check about a few footprints (a box where it stands and where it goes) reads only the boxes and
    // segments that can touch one of them; the containers are read whole.
    std::vector<rules::FloorRect> near;
    // A world named by a stored row is kept by its foreign key, so its absence is a database failure;
    // a world the user named is simply not found.
    bool world_referenced_by_row = false;
};

// Read on the caller's connection. NotFound when the world does not exist (a database failure when
// `world_referenced_by_row`); CorruptData for a row the placement rules cannot read.
Result<WorldFloor> load_world_floor(Connection& c, std::string_view world_id, const FloorQuery& query = {});

// The `boxes` table seen from the sources it shows: a box read with its source, the boxes of a source,
// and where a source stands in a world, as a box on the floor or as one mounted on a wall. Together
// with the box rows above this is the one place that holds statements on `boxes`.

// A box with the columns of the source it shows.
struct BoxSourceRow {
    std::string box_id;
    std::string room_id;
    std::string name;  // the box's label, else its source's display name
    std::string source_id;
    std::string platform;
    std::string locator;  // the native locator's bytes
    std::optional<std::string> identity_kind;
    std::optional<std::vector<std::uint8_t>> identity_value;
    std::string source_kind;
    bool managed = false;
    std::string display_name;   // the source's own name
    std::int64_t revision = 0;  // the box's
    // The box's cell as stored; whoever needs it as 32-bit values refuses a wider one itself.
    std::int64_t grid_x = 0;
    std::int64_t grid_z = 0;
};

// The box with that id and its source; none when there is no such box.
Result<std::optional<BoxSourceRow>> read_box_source(Connection& c, std::string_view box_id);

// A box or mounted box, by its id, with the source columns a status check reads.
struct ReferencedSourceRow {
    std::string reference_id;
    std::string source_id;
    std::string platform;
    std::string locator;  // the native locator's bytes
    std::optional<std::string> identity_kind;
    std::optional<std::vector<std::uint8_t>> identity_value;
    std::string source_kind;
    bool managed = false;
};
// The sources behind the boxes and mounted boxes with these ids, in the order of `ids`; an id that
// names neither is left out, an id named twice comes twice.
Result<std::vector<ReferencedSourceRow>> read_referenced_sources(Connection& c, const std::vector<std::string>& ids);

// The ids of the source's boxes, in any world.
Result<std::vector<std::string>> list_source_box_ids(Connection& c, std::string_view source_id);

// The oldest box of the source; none when it has no box.
Result<std::optional<std::string>> first_source_box_id(Connection& c, std::string_view source_id);

// Whether the source has a box in any world.
Result<bool> source_has_box(Connection& c, std::string_view source_id);

// Whether the source stands in world `world_id`, as a box or mounted on one of its walls.
Result<bool> source_is_shown_in_world(Connection& c, std::string_view world_id, std::string_view source_id);

// Whether the source stands in any world but `world_id`, as a box or mounted on a wall.
Result<bool> source_is_shown_outside_world(Connection& c, std::string_view source_id, std::string_view world_id);

// Every source that world `world_id` shows: its boxes', its mounted boxes', and its own local sources.
Result<std::vector<std::string>> list_sources_shown_in_world(Connection& c, std::string_view world_id);

// The first representation of a source in a world: a floor box before a mounted one.
struct SourceRepresentation {
    std::string box_id;
    std::optional<std::string> poster_id;  // the mounted box's poster; none for a floor box
    std::optional<std::string> label_override;
    std::string color;
    records::BoxSize size = records::BoxSize::Normal;
    std::int32_t rotation_quarter_turns = 0;
    std::int64_t box_revision = 1;
};
// None when the source does not stand in the world; CorruptData for a value the core never writes.
Result<std::optional<SourceRepresentation>> first_source_representation(Connection& c, std::string_view world_id,
                                                                        std::string_view source_id);

// Deletes every box of the source.
Result<void> remove_source_boxes(Connection& c, std::string_view source_id);

// Hands the boxes of source `from_id` to source `to_id`; a box without a label keeps showing `old_name`.
Result<void> move_boxes_to_source(Connection& c, std::string_view from_id, std::string_view to_id,
                                  std::string_view old_name);

// Forgets, in order, each source that no box and no mounted box shows any more, calling `forgotten`
// right after each one goes.
Result<void> forget_unshown_sources(Connection& c, const std::vector<std::string>& source_ids,
                                    const std::function<Result<void>(const std::string&)>& forgotten);

// The writes to `boxes` (whose home is the box rows above) that the placement of other devices' boxes needs:
// boxes parked far outside the grid while their room's cells are given out again, and the row of a box
// that fits nowhere. Inside the caller's transaction; Database for a failing statement.

// The row at which parked boxes stand, and the column the first of them takes.
inline constexpr std::int64_t kParkedBoxCoordinate = -2'000'000'000;

// Every box of the room that has a placement intent leaves its cell for a parking cell of its own, in
// box id order.
Result<void> park_room_intent_boxes(Connection& c, std::string_view room_id);

// Moves the box into `room_id` at the first parking cell no other box of that room holds. CorruptData
// when none is left.
Result<void> park_box_in_room(Connection& c, std::string_view box_id, std::string_view room_id);

// Deletes the box's row, whatever its revision.
Result<void> remove_box_row(Connection& c, std::string_view box_id);

// Reads of a box together with the source it shows, for the readers and measurements that start from
// a box: what its heading says, and the stored source columns.

struct BoxHeading {
    std::string name;  // the box's label, else its source's display name
    bool managed = false;
};

struct BoxSourceColumns {
    bool managed = false;
    std::string source_kind;
    std::string platform;
    std::string locator;  // the native locator's bytes
};

// NotFound without the box; Database.
Result<BoxHeading> load_box_heading(DatabasePool& pool, std::string_view box_id);
// NotFound without the box; Database.
Result<BoxSourceColumns> load_box_source_columns(DatabasePool& pool, std::string_view box_id);

// Where a source lives on this device, under the name storage uses: the platform's source locator.

// Where a source lives on this device, and how a chosen path becomes one.
using SourceLocator = platform::ResolvedSourceLocator;
using platform::is_transient_editor_file_name;
using platform::resolve_source_locator;

// The source rows an unpacked folder box leaves behind: a source for each entry that becomes a box and
// the folder's own source afterwards.
// Each runs on the caller's connection, inside the unpack's transaction.

struct EntrySource {
    std::string id;
    bool managed = false;
};

// The entry's source: the stored one at that location when it has no box yet (made available again and
// managed when the folder is), else a new one. DuplicateFile or DuplicateFolder when a box already shows
// it; CorruptData when the stored row is of the other kind.
Result<EntrySource> source_for_unpacked_entry(Connection& c, const SourceLocator& locator, bool is_file,
                                              bool folder_managed, std::int64_t now);

// The unpacked folder's own source: "missing" once its entries moved out of it on disk, else "available".
Result<void> mark_unpacked_folder_source(Connection& c, std::string_view source_id, bool folder_moved,
                                         std::int64_t now);

// Boxes that no longer fit where they stand (a wall drawn through them, a container placed over them, a
// smaller room) are moved to free floor cells; opening a world runs it before the world is shown.

// Re-checks every box of the world, lowest stack level first, against the boxes accepted before it, the
// walls and the storage containers; one that fails moves to the nearest free floor cell around the
// centre. One deferred transaction: RoomFull (or any failure) moves no box.
Result<void> repair_box_placements(DatabasePool& pool, std::string_view world_id);

}  // namespace vantarel::storage
