#pragma once
// Hanging a box flat on a wall and standing it back on the floor. While it hangs, the box row is gone
// and a mounted-source poster keeps everything needed to restore it under the same box id.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/enums.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct MountRequest {
    std::string_view box_id;
    std::string_view segment_id;  // the aimed wall cell; an outer-wall cell id needs no row yet
    records::DoorSide side = records::DoorSide::Negative;
    std::int32_t rotation_quarter_turns = 0;  // the box's rotation once it is restored
    std::int64_t revision = 0;                // the box revision the interface saw
};

// One transaction: the box is read and checked, the faces chosen around the aimed cell, the poster and
// its faces inserted and the box deleted. InvalidPosition for a rotation outside 0 to 3 (nothing read),
// NotFound, RevisionConflict, BoxSupportsOthers, InvalidPosterPlace (no run in the box's room),
// PosterLimitReached (128 posters already) and the face-choice errors. Answers the new poster as stored.
Result<records::WallPosterDto> mount_source_on_wall(DatabasePool& pool, const MountRequest& request);

struct RestoreRequest {
    std::string_view poster_id;
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    std::int64_t revision = 0;  // the poster revision the interface saw
};

// One transaction: the mounted source is read, the cell checked by the box placement rules with the
// stored size and rotation, the poster deleted (its faces and artwork with it) and the box inserted under
// its old id with its revision one above the stored one. PosterNotFound (also for an ordinary poster),
// RevisionConflict, CorruptData, the placement errors, PositionOccupied when the cell and level are taken.
Result<records::BoxDto> restore_source_wall_poster(DatabasePool& pool, const RestoreRequest& request);

}  // namespace vantarel::storage
