#pragma once
// Giving a portable source its location on this device: the picked folder or file becomes the source's
// locator, the source is available, and this device's binding of it is recorded. Device-local: not
// published, not undoable.

#include <filesystem>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// The box with its source after the change. No box, or a source that is not portable: NotFound; an
// unusable source id: InvalidWorkspaceMetadata; the picked item not of the stored kind: InvalidFolder
// or InvalidFile.
Result<records::BoxDto> locate_portable_source(const LocalState& state, std::string_view box_id,
                                               const std::filesystem::path& picked);

}  // namespace vantarel::storage
