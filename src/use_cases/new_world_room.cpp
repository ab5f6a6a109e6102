/*
 * Holds disk space beside the database file, sized as a fixed base plus a share for each element.
 */
#include "use_cases/new_world_room.hpp"

#include <utility>

namespace vantarel::use_cases {

Result<platform::SpaceReserve> hold_take_back_room(const storage::DatabasePool& pool, std::uint64_t elements) {
    // 1000 elements ask for 4194304 + 512000 = 4706304 bytes.
    auto held = platform::SpaceReserve::hold(platform::space_reserve_beside(pool.file_path()),
                                             kTakeBackRoomBytes + elements * kTakeBackRoomBytesPerElement);
    if (!held) return Unexpected(CoreError::io(std::move(held).error()));
    return std::move(*held);
}

}  // namespace vantarel::use_cases
