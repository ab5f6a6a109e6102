#pragma once
// The `cabinets` table, the storage containers of a world: the one place that reads, writes and
// decodes its rows. A change to a container the user saw names the revision it was read with.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"

namespace vantarel::storage {

// The columns `decode_storage_container_row` reads.
inline constexpr std::string_view kContainerColumns =
    "id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, revision";

// A row of `kContainerColumns` (columns found by name). A value the core never writes is CorruptData.
Result<records::StorageContainerDto> decode_storage_container_row(const Statement& row);

// The container with that id; PlanElementNotFound when there is none.
Result<records::StorageContainerDto> read_container(Connection& c, std::string_view id);

// The world's containers in stored order, leaving out the one with `except_id` when given.
Result<std::vector<records::StorageContainerDto>> list_world_containers(
    Connection& c, std::string_view world_id, std::optional<std::string_view> except_id = std::nullopt);

// A new row at revision 1, created and updated at `now`.
Result<void> insert_container_row(Connection& c, const records::StorageContainerDto& container, std::int64_t now);

// Moves or turns the container at `revision`, raising its revision; RevisionConflict when it is no
// longer at `revision`.
Result<void> move_container_at_revision(Connection& c, std::string_view id, std::int64_t revision, std::int32_t grid_x,
                                        std::int32_t grid_z, std::int32_t rotation_quarter_turns, std::int64_t now);

// Deletes the container at `revision`; RevisionConflict when it is no longer there at that revision.
Result<void> remove_container_at_revision(Connection& c, std::string_view id, std::int64_t revision);

// Copies every container of the copied world into the new world at revision 1, created and updated at
// the copy's time, each taking its copied row id.
Result<void> copy_world_containers(Connection& c, const WorldRowsCopy& copy);

// Deletes every container of the world.
Result<void> remove_world_containers(Connection& c, std::string_view world_id, const WorldRowsIn& in = {});

}  // namespace vantarel::storage
