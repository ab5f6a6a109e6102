#pragma once
// The floor plan of a packaged world: segments on cell edges, storage containers on cells, floor lines
// and ceiling lights on grid points, locks on doors. Stages of the world validation; each list is walked
// in order and the entry's position is the first value of every message.

#include "error/result.hpp"
#include "package/world_validation_state.hpp"

namespace vantarel::package {

// Also records every segment in the plan list and the key maps the later stages read.
Result<void> validate_segments(WorldValidationState& state);
// Also records every container for the placement of loose objects.
Result<void> validate_storage_containers(WorldValidationState& state);
Result<void> validate_floor_lines(const WorldValidationState& state);
Result<void> validate_lights(const WorldValidationState& state);
Result<void> validate_door_locks(const WorldValidationState& state);

}  // namespace vantarel::package
