#pragma once
// The straight wall a segment belongs to. Walls are stored as short segments of one or two cell edges,
// but the user colours a wall as a whole: every drawn segment on the same grid line that is joined to
// the clicked one end to end, through touching or overlapping segments, whatever its kind.

#include <span>
#include <string>
#include <unordered_set>

#include "records/commands/floor_plan.hpp"

namespace vantarel::commands {

// The ids of the run that holds `start`. `candidates` are the segments of the start segment's world on
// its line (the caller selects them, outer-wall faces left out) and include `start` itself; a segment
// covering c to c + span along the line joins one whose interval it touches or overlaps. The result
// does not depend on the candidates' order.
std::unordered_set<std::string> collect_straight_wall_run(const records::PlanSegmentDto& start,
                                                          std::span<const records::PlanSegmentDto> candidates);

}  // namespace vantarel::commands
