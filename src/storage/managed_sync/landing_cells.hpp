#pragma once
// Where new boxes land: the fixed order of cells around a world's landing cell, and the first of them
// where a one-cell box fits. The landing cell itself stays free for its marker; new boxes line up
// beside it, row by row.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "records/enums.hpp"
#include "rules/footprint.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Rows Z, Z + 1, Z - 1, Z + 2, Z - 2, … within the grid; in each row the columns from four left of X
// (clamped to the grid) to the right edge, then from 0 on; every cell but (X, Z) once.
std::vector<rules::Cell> landing_cell_search(std::int32_t grid_width, std::int32_t grid_depth, std::int32_t landing_x,
                                             std::int32_t landing_z);

// One free-cell search in one world inside one transaction: the world's floor is read at the first
// search and every cell handed out is kept as taken, so several boxes placed in a row never collide.
struct LandingSearch {
    std::string world_id;
    rules::Cell landing;
    std::optional<WorldFloor> floor;
};

// The first cell of the landing order where a "normal" box fits at floor level, now counted as taken.
// Whatever kind the source is, its box starts as one cell. RoomFull when there is none; Database when
// the world does not exist; the row reader's error for a row of the world that does not decode.
Result<rules::Cell> find_free_landing_cell(Connection& c, LandingSearch& search, records::SourceKind kind);

}  // namespace vantarel::storage
