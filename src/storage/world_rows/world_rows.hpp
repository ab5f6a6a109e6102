#pragma once
// The `rooms` table's own rows: new worlds, where a new world goes in the world list, and the small
// reads other stores make of it (whether a world exists, how many there are, the first, a name).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"

namespace vantarel::storage {

// A world without a password: revision 1, created and updated at `now`.
struct NewWorldRow {
    std::string_view id;
    std::string_view name;
    std::int64_t sort_order = 0;
    std::int32_t grid_width = 0;
    std::int32_t grid_depth = 0;
    std::string_view ceiling_color;
    std::string_view ceiling_style;
    std::string_view floor_color;
    std::string_view floor_material;
    std::string_view boundary_north_color;
    std::string_view boundary_south_color;
    std::string_view boundary_west_color;
    std::string_view boundary_east_color;
    double entry_x = 0;
    double entry_z = 0;
    double entry_yaw = 0;
    double player_x = 0;
    double player_z = 0;
    double player_yaw = 0;
    std::int64_t now = 0;
};

// The sort order one past the last world's (0 for the first world), in the main or an attached schema.
Result<std::int64_t> next_world_sort_order(Connection& c, std::string_view schema = "main");

Result<void> insert_world_row(Connection& c, const NewWorldRow& world);

// A copy of the copied world's row as the new world named `name`: its shell and arrival pose, the player
// at the arrival pose, no password unless the copy keeps it, revision 1, created and updated at the
// copy's time. False when the copied world is gone.
Result<bool> copy_world_row(Connection& c, const WorldRowsCopy& copy, std::string_view name, std::int64_t sort_order);

// The rows of the worlds that world `world_id`'s portals lead to, copied as they are from schema `from`
// to schema `to`; a world `to` has already stays as it is.
Result<void> copy_portal_target_world_rows(Connection& c, std::string_view world_id, std::string_view from,
                                           std::string_view to);

// Deletes the world's row; with a revision only at that revision (RevisionConflict otherwise).
Result<void> remove_world_row(Connection& c, std::string_view world_id, std::optional<std::int64_t> revision,
                              const WorldRowsIn& in = {});

// How many worlds there are.
Result<std::int64_t> count_worlds(Connection& c);

// How many worlds carry exactly this name.
Result<std::int64_t> count_worlds_named(Connection& c, std::string_view name);

// The first world of the list (by sort order, then creation); none when there is no world.
Result<std::optional<std::string>> first_world_id(Connection& c);

// The world's name; none when there is no such world.
Result<std::optional<std::string>> read_world_name(Connection& c, std::string_view world_id);

}  // namespace vantarel::storage
