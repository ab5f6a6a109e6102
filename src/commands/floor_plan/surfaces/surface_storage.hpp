#pragma once
// What the surface commands share of the storage: the one column list every segment read selects and
// the read-back of a changed segment. Each change runs in the pool's deferred transaction (the write
// gate already keeps other writers out), so a failure leaves nothing written.

#include <string_view>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "storage/database/database.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::commands::surfaces {

// Segments are answered with their face colours, window flag and destinations, never their world
// address or outer-wall side.
inline constexpr std::string_view kSegmentRowSelect =
    "SELECT id, room_id, grid_x, grid_z, orientation, kind, span, color, negative_color, positive_color, label, "
    "revision, is_window, portal_target_room_id, internet_target_url FROM plan_segments";

using storage::sql;

// The segment `id` read back after a change: it must exist (a missing row is a Database failure), and
// a row that does not decode fails with the decoder's error.
Result<records::PlanSegmentDto> read_changed_segment(storage::Connection& connection, std::string_view id);

}  // namespace vantarel::commands::surfaces
