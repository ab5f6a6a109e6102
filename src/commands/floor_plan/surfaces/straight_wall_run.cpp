/*
 * Grows a set of segment ids outward from the start by a flood fill that compares intervals along
 * one axis, so candidates of another line or orientation would be joined wrongly.
 */
#include "commands/floor_plan/surfaces/straight_wall_run.hpp"

#include <cstdint>
#include <vector>

namespace vantarel::commands {
namespace {

// The coordinate that grows along the segment's line; 64 bits so that adding the span cannot overflow.
std::int64_t along_line(const records::PlanSegmentDto& segment) {
    return segment.orientation == records::PlanSegmentOrientation::Horizontal ? segment.grid_x : segment.grid_z;
}

}  // namespace

std::unordered_set<std::string> collect_straight_wall_run(const records::PlanSegmentDto& start,
                                                          std::span<const records::PlanSegmentDto> candidates) {
    std::unordered_set<std::string> run{start.id};
    std::vector<const records::PlanSegmentDto*> pending{&start};
    while (!pending.empty()) {
        // Refers to the segment itself, not to the vector's slot, so it stays valid after the pop.
        const records::PlanSegmentDto& reached = *pending.back();
        pending.pop_back();
        const std::int64_t from = along_line(reached);
        const std::int64_t to = from + reached.span;
        for (const records::PlanSegmentDto& candidate : candidates) {
            if (run.contains(candidate.id)) continue;
            const std::int64_t begin = along_line(candidate);
            // Both ends count: a segment at 3 with span 2 covers 3 to 5, so it joins one beginning
            // at 5 but not one at 6.
            if (begin <= to && begin + candidate.span >= from) {
                run.insert(candidate.id);
                pending.push_back(&candidate);
            }
        }
    }
    return run;
}

}  // namespace vantarel::commands
