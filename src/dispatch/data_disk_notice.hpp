#pragma once
// The page hears, once a run, that the disk holding the program's data is full: a read went ahead
// without what it would have recorded (storage/database/database.hpp), and changes are refused
// until there is room.

#include <string_view>

#include "dispatch/host.hpp"

namespace vantarel::dispatch {

inline constexpr std::string_view kDataDiskFullEvent = "vantarel:data-disk-full";

// After a read: sends the event when a read met the full disk, unless it was sent already this run (to a
// page that was listening).
void tell_if_data_disk_full(Host& host);

}  // namespace vantarel::dispatch
