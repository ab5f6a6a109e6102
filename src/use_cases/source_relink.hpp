#pragma once
// Pointing a box's source at the item's new location: the new place is read from disk and checked
// against the managed root, then recorded (storage/registration/source_registration.hpp).

#include <filesystem>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

// The source stays managed only when it was and the new path lies inside the managed root (the root
// itself allowed). NotFound for an unknown box; InvalidFolder / InvalidFile for a new path that is
// missing, of the other kind, unreadable as such or a link; PermissionDenied when access is refused;
// InvalidSourceRelink when the location is registered with another kind or managed flag; CorruptData for
// an unreadable stored kind. One "BEGIN IMMEDIATE" transaction: nothing is written on failure. Answers
// the box as it stands afterwards.
Result<records::BoxDto> relink_box_source(const storage::LocalState& state, std::string_view box_id,
                                          const std::filesystem::path& new_path);

}  // namespace vantarel::use_cases
