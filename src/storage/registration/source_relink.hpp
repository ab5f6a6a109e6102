#pragma once
// Recording a box's source at the item's new location. The location belongs to the source, so every box
// and mounted wall source of it follows; a location already registered as another source of the same
// kind and authority takes the relinked source's boxes and posters over, and the relinked row goes.

#include <string_view>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/enums.hpp"
#include "storage/boxes/source_locator.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The source of `kind` moves to `locator`; it stays managed only when it was and `inside_managed_root`
// (the new place lies inside the managed root, the root itself allowed). NotFound for an unknown box;
// InvalidSourceRelink when the location is registered with another kind or managed flag. One
// "BEGIN IMMEDIATE" transaction: nothing is written on failure. Answers the box as it stands afterwards.
Result<records::BoxDto> record_box_source_relink(DatabasePool& pool, std::string_view box_id, records::SourceKind kind,
                                                 const SourceLocator& locator, bool inside_managed_root);

}  // namespace vantarel::storage
