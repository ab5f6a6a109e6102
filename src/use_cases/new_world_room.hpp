#pragma once
// The room on the database's disk that taking back a new world needs: a command that stores a new
// world holds it from before its first write, so that a world it cannot show can still be removed.

#include <cstdint>

#include "error/result.hpp"
#include "platform/space_reserve.hpp"
#include "storage/database/database.hpp"

namespace vantarel::use_cases {

// Far more than the rows of a new world made from the template and their removal need, and for a world
// of many elements (a copy) a generous share for each element besides.
inline constexpr std::uint64_t kTakeBackRoomBytes = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kTakeBackRoomBytesPerElement = 512;

// Holds that room beside the pool's database for as long as the new world may be taken back; the
// take-back lets it go first. A disk that cannot hold it refuses before anything is written, with the
// full disk's error.
Result<platform::SpaceReserve> hold_take_back_room(const storage::DatabasePool& pool, std::uint64_t elements = 0);

}  // namespace vantarel::use_cases
