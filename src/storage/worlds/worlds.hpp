#pragma once
// Whole-world operations: a world's creation (from the template), copy, removal and the taking back of
// one just stored, its drawing, and the full view of it the interface draws. Other modules include this
// header of the folder only; removing one world's contents is its own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/world_state.hpp"
#include "records/defaults/template_records.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"
#include "templates/default_template.hpp"

namespace vantarel::storage {

// Taking back a world that a command has just stored but could not show: its boxes with their placement
// aliases, its storage containers, its wall posters and wall-mounted boxes, its rooms row with everything
// that goes with it, the folder sources the command registered for it (unless another box or wall still
// shows them) with their source aliases, the managed-sync home as it was, and the previous active world.
// One "BEGIN IMMEDIATE" transaction: all of it, or (on failure) none of it.
//
// Runs under the caller's undoable change, which still holds the write gate.

struct NewWorldDiscard {
    std::string world_id;
    std::string previous_active_world_id;
    // Only when a managed root is active: the home world and landing cell to put back.
    std::optional<records::ManagedSyncConfigDto> previous_managed_sync;
    // In registration order; a source still named by a box or a wall-mounted box elsewhere stays.
    std::vector<std::string> registered_source_ids;
};

// The database failure of the begin, a statement or the commit.
Result<void> discard_new_world(DatabasePool& pool, const NewWorldDiscard& discard);

// Every folder source id, for telling afterwards which sources a command added.
Result<std::set<std::string>> folder_source_ids(DatabasePool& pool);
// The folder sources that exist now and were not in `before`, oldest first.
Result<std::vector<std::string>> folder_sources_added_since(DatabasePool& pool, const std::set<std::string>& before);

// A world's whole drawing: its drawn segments, ceiling lights and floor lines, cleared at once when the
// interface's picture of them is still the stored one. The outer wall is no part of it.

// The drawing as the interface saw it: each list must name exactly the stored rows at their revisions.
struct DrawingSelection {
    std::vector<PlanSelectionItem> segments;
    std::vector<PlanSelectionItem> lights;
    std::vector<PlanSelectionItem> floor_lines;
};
// InvalidPlanClearSelection when any list differs from what is stored for world `room_id`.
Result<void> verify_drawing_selection(StorageTransaction& transaction, std::string_view room_id,
                                      const DrawingSelection& selection);

// Deletes the ordinary posters on the drawn segments, then the segments, lights and floor lines of
// world `room_id`; answers how many rows the statements removed themselves.
Result<std::int64_t> delete_drawing(Connection& c, std::string_view room_id);

// A new world built from the default-world template: the template carried over to the chosen size (the
// one size mapping of records/defaults/template_mapping.hpp), its rooms row and plan elements written into
// the caller's open transaction, and the boxes of its entries once use_cases/default_world_entries.hpp has
// created them below the managed root.
//
// Row ids are derived from the world id, a kind word and the template element's id, so the same world
// id and template always give the same rows.

// The template with its world and placed entries carried over to `width` by `depth` cells (InvalidWorldSize
// outside 10 to 200); at the template's own size, the template as it is.
Result<templates::DefaultWorldTemplate> template_at_size(const templates::DefaultWorldTemplate& world_template,
                                                         std::int32_t width, std::int32_t depth);

// Writes the world with id `world_id` at the definition's own grid size into the caller's transaction;
// opens, commits and rolls back nothing, so a failure leaves rows the caller must roll back.
// InvalidWorldName, InvalidWorldSize, InvalidPosition, InvalidColor, InvalidDoorSettings, or Database.
Result<void> insert_template_world(Connection& connection, std::string_view world_id, std::string_view name,
                                   std::int64_t sort_order, const records::DefaultWorldDefinition& definition);
Result<void> insert_template_world(StorageTransaction& transaction, std::string_view world_id, std::string_view name,
                                   std::int64_t sort_order, const records::DefaultWorldDefinition& definition);

// Registers one placed entry of the template, found at `path` below the managed root, as a source of the
// world at the entry's cell (a template carried over by template_at_size holds the cells of the world's
// size; where that cell cannot take it, a free cell searched from the world's middle) and sets its box's
// appearance, in a transaction of its own. The caller holds no transaction.
Result<void> place_template_entry_box(const LocalState& state, const records::DefaultWorldEntry& entry,
                                      const std::filesystem::path& path, std::string_view world_id,
                                      const records::DefaultWorldDefinition& world);

// Copying a stored world into a new world: its shell, floor plan, storage containers, the boxes of its
// workspace-wide sources, its wall posters with their artwork and the sources mounted on its walls,
// each table by one set-based statement inside one "BEGIN IMMEDIATE" transaction.
//
// Every copied row's id is the new world id, ":" and the old id, and references between copied rows
// follow the same rule; outer-wall faces take the new world's own face ids instead. Left out: the world
// password, door locks, the world's device-local content and every device-local session row, and the
// imported package identities and metadata. The internet-world addresses that the world's doors and
// posters keep as links are copied with them, since a poster without its address cannot be stored.
//
// Runs inside the caller's undoable change ("Copy world"), which holds the write gate.

// Copies `source_world_id` (after its password check) under `name`, which the caller has validated, last
// in the world order. Gives the new world's id. NotFound, CorruptData, WorldPasswordRequired, Crypto,
// InvalidWorldPassword, Database; nothing is stored on failure.
Result<std::string> copy_stored_world(DatabasePool& pool, std::string_view source_world_id, std::string_view name,
                                      const std::optional<std::string>& password);

// Storing a new world made from the default-world template at a chosen size: its rooms row and plan
// elements in one "BEGIN IMMEDIATE" transaction, last in the world order, then the template's entries
// below the managed root with their boxes.
//
// Runs inside the caller's undoable change ("Create world"), which holds the write gate.

// InvalidWorldSize unless both sides hold 10 to 200 cells.
Result<void> check_world_size(std::int32_t width, std::int32_t depth);

// Writes the world's rows from a template already carried over to the world's size (template_at_size)
// and gives its new id. The caller has validated the name. InvalidWorldName, InvalidWorldSize,
// InvalidPosition, InvalidColor, InvalidDoorSettings, Database; nothing is stored on failure.
Result<std::string> insert_new_template_world(DatabasePool& pool, const templates::DefaultWorldTemplate& world_template,
                                              std::string_view name);

// Once everything its opening placed stands (the template's boxes, the workspace's own box and items),
// the new world's arrival and player poses move to open floor: at least 1 m from every wall, box and
// storage container, facing the quarter turn that looks furthest over the floor
// (records::open_floor_arrival). Poses that already qualify stay where they are; a world with no such
// point keeps them. The world's revision stays that of its creation. NotFound, Database.
Result<void> settle_new_world_arrival(DatabasePool& pool, std::string_view world_id);

// Deleting a world: its walls, posters, wall-mounted boxes, boxes and storage containers go with it, the
// folder sources no other world shows (its own device-local ones among them) are forgotten, the
// identity aliases stay for synchronisation, the managed root stays visible in another world
// when this one was the only world showing it, and another world becomes active when it was the
// active one. One transaction: either all of that happens or nothing changes. The world's device-local
// content folder on disk is left alone.
//
// Runs inside the caller's undoable change ("Delete world"), which holds the write gate.

// Deletes the world `world_id` at `revision`, after its password check. NotFound, RevisionConflict (also when the row
// changed before the delete), WorldPasswordRequired, InvalidWorldPassword, LastWorldCannotBeDeleted; with a managed
// root also InvalidFolder or PermissionDenied for an unusable managed root folder and RoomFull when no other world has
// a free floor cell for the managed root's box; CorruptData, Crypto, Database.
Result<void> remove_world(const LocalState& state, std::string_view world_id,
                          const std::optional<std::string>& password, std::int64_t revision);

// Loading the full view of one world: its room, boxes, floor plan (walls, doors, windows, the outer-wall
// faces, floor lines, lights, door locks, posters, cabinets), the navigation list of all worlds and the
// preferences, as the record the interface draws a world from.
//
// Every query takes the pooled connection on its own; no transaction spans the load, so the record is
// assembled from consecutive reads and the load never holds the write gate.

using WorldViewDto = records::BootstrapDto;

// A world with more elements than this is refused before any of its lists is read.
inline constexpr std::uint64_t kMaxWorldElements = 100'000;

// Boxes, drawn segments, floor lines, lights, cabinets and open workspace items of the room, plus the
// posters and mounted sources hanging on its segments. WorldLoadTooLarge above kMaxWorldElements.
Result<std::int64_t> count_room_elements(DatabasePool& pool, std::string_view room_id);

// Reads the managed-root synchronisation settings (creating or repairing them first). That belongs to
// the managed-root code; the view calls it only when the caller passes one, i.e. when a managed root is set.
using ManagedSyncSettingsReader = std::function<Result<records::ManagedSyncConfigDto>(DatabasePool&)>;

// The room's wall posters in creation order, then its wall-mounted sources in mounting order; the first
// row that does not decode fails the list.
Result<std::vector<records::WallPosterDto>> decode_room_wall_posters(DatabasePool& pool, std::string_view room_id);

// Whether the view's drawn segments are read into its floor plan, or left out for a writer that takes
// them straight from their rows (visit_drawn_segments).
enum class DrawnSegments : std::uint8_t { Loaded, LeftForTheWriter };

// NotFound when there is no such room; WorldLoadTooLarge, Database, or the failure of the first row
// that does not decode (a damaged entry of the navigation list is left out and logged instead).
Result<WorldViewDto> load_world_view(DatabasePool& pool, std::string_view room_id,
                                     const ManagedSyncSettingsReader& managed_sync = nullptr,
                                     DrawnSegments segments = DrawnSegments::Loaded);

// The room's drawn segments (its outer-wall faces left out) in the order the view's floor plan lists them.
Result<std::vector<records::PlanSegmentDto>> load_drawn_segments(DatabasePool& pool, std::string_view room_id);

// How many drawn segments the room holds, so that a caller handed them one by one can make room for them.
Result<std::int64_t> count_drawn_segments(DatabasePool& pool, std::string_view room_id);

// The same segments as load_drawn_segments, handed to `visit` one at a time as their rows are read, each
// record valid only during its call: a large world's list is never held whole. The first row that does
// not decode, or the first failure of `visit`, ends the read.
Result<void> visit_drawn_segments(DatabasePool& pool, std::string_view room_id,
                                  const std::function<Result<void>(const records::PlanSegmentDto&)>& visit);

}  // namespace vantarel::storage
