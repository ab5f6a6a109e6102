#pragma once
// The posters a wall carries, as the floor-plan changes see them before a wall opens or goes: an
// ordinary poster is taken down whole, a mounted folder or file shortcut keeps the wall as it is.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Whether a mounted folder or file shortcut has a face on any of the segments.
Result<bool> has_mounted_shortcut(Connection& c, std::span<const std::string> segment_ids);

// Deletes every ordinary poster with a face on any of the segments, whole: its faces on other segments,
// its artwork and links go with it (the schema's trigger).
Result<void> remove_posters_on(Connection& c, std::span<const std::string> segment_ids);

// The same two for every drawn segment of world `room_id` (outer-wall faces left out). The removal
// answers how many posters went.
Result<bool> drawing_has_mounted_shortcut(Connection& c, std::string_view room_id);
Result<std::int64_t> remove_posters_on_drawing(Connection& c, std::string_view room_id);

}  // namespace vantarel::storage
