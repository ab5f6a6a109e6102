#pragma once
// The disk record of a box's managed source as a newly made item: what a command that has just made the
// item and placed its box keeps with the undo entry, read back from what was stored.

#include <string_view>

#include "error/result.hpp"
#include "storage/managed/managed_disk_change.hpp"
#include "storage/startup/local_state.hpp"

namespace vantarel::storage {

// A folder source as a created folder, a file source as a created empty file, at the path its stored
// locator names. NotFound without the box; ReadOnlySource for a source that is not managed; CorruptPath
// for a locator that does not decode; CorruptData for any other source kind; Database.
Result<ManagedDiskChange> load_managed_box_source(const LocalState& state, std::string_view box_id);

}  // namespace vantarel::storage
