#pragma once
// A world's whole drawing: its drawn segments, ceiling lights and floor lines, cleared at once when the
// interface's picture of them is still the stored one. The outer wall is no part of it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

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

}  // namespace vantarel::storage
