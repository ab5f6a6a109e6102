#pragma once
// The `boxes` table: with box_source_rows.hpp, the one place that reads, writes and decodes its rows.
// A box is read joined with its source, as the interface shows it; a change to a box the user saw names
// the revision it was read with, and no row changed is a revision conflict.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"

namespace vantarel::storage {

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

}  // namespace vantarel::storage
