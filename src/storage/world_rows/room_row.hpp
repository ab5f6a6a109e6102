#pragma once
// Reading worlds' rows as the records the interface receives: one world for the commands that change a
// world and answer with it, every world for the world list.

#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The `rooms` columns the world record is decoded from, without a WHERE clause.
inline constexpr std::string_view kRoomRowSelect =
    "SELECT id, name, grid_width, grid_depth, ceiling_color, ceiling_style, floor_color, floor_material, "
    "boundary_north_color, boundary_south_color, boundary_west_color, boundary_east_color, password_salt, "
    "password_hash, entry_x, entry_z, entry_yaw, player_x, player_z, player_yaw, revision, created_at, updated_at "
    "FROM rooms";

// The world `room_id` on a connection the caller holds (inside its transaction, say). NotFound when
// there is no such world; Database when the query fails; the decoder's failure for a damaged row.
Result<records::WorldDto> read_room_row(Connection& connection, std::string_view room_id);

// The same on the pool, taking the connection for this one read.
Result<records::WorldDto> load_room_row(DatabasePool& pool, std::string_view room_id);

// Every world, by sort order, then creation.
Result<std::vector<records::WorldDto>> load_room_rows(DatabasePool& pool);

}  // namespace vantarel::storage
