#pragma once
// The `plan_lights` table: ceiling lights over the grid points of a world, one per point.

#include <cstdint>
#include <optional>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"

namespace vantarel::storage {

// How many lights hang in world `room_id`.
Result<std::int64_t> count_plan_lights(Connection& c, std::string_view room_id);

// The light `id`; none when there is no such light.
Result<std::optional<records::PlanLightDto>> find_plan_light(Connection& c, std::string_view id);

// Whether a light of world `room_id` other than `except_id` hangs over the point.
Result<bool> plan_light_at(Connection& c, std::string_view room_id, std::string_view except_id, std::int32_t grid_x,
                           std::int32_t grid_z);

// Inserts a new light (its revision is stored as 1), created and updated now or at `now`.
// PlanElementOccupied when one already hangs there.
Result<void> insert_plan_light(Connection& c, const records::PlanLightDto& light);
Result<void> insert_plan_light(Connection& c, const records::PlanLightDto& light, std::int64_t now);
// The same with the engine's failure as it is, for a caller that names a taken place itself.
SqlResult<void> insert_plan_light_row(Connection& c, const records::PlanLightDto& light, std::int64_t now);

// Moves the light at `revision` to the point, raising its revision. PlanElementOccupied when another
// light took the point meanwhile; RevisionConflict when the light moved on or went.
Result<void> move_plan_light_to(Connection& c, std::string_view id, std::int32_t grid_x, std::int32_t grid_z,
                                std::int64_t revision);

// Erases the light at `revision`: RevisionConflict when it moved on, PlanElementNotFound when it is gone.
Result<void> erase_plan_light(Connection& c, std::string_view id, std::int64_t revision);

// Copies every light of the copied world into the new world at revision 1, created and updated at the
// copy's time, each taking its copied row id.
Result<void> copy_world_plan_lights(Connection& c, const WorldRowsCopy& copy);

// The id and revision of every light of a world, bound to its one parameter, for a selection check.
inline constexpr std::string_view kWorldLightRevisions = "SELECT id, revision FROM plan_lights WHERE room_id = ?";

// Removes every light of the world; answers how many went.
Result<std::int64_t> remove_world_plan_lights(Connection& c, std::string_view room_id);

}  // namespace vantarel::storage
