#pragma once
// What the document readers need of an open workspace item: its kind, its box and its source
// reference, and the file that reference names relative to the box's folder.

#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct WorkspaceItemSource {
    std::string item_kind;  // "text", "pdf", "image", … as stored
    std::string object_id;  // the box
    std::optional<std::string> source_ref;
};

struct WorkspaceSourceRef {
    std::string platform;
    std::string relative_locator;  // the native relative locator's bytes
};

// The item's row; none: NotFound; Database.
Result<WorkspaceItemSource> load_workspace_item_source(DatabasePool& pool, std::string_view item_id);
// The reference `ref_id` of the box `box_id`, or none; Database.
Result<std::optional<WorkspaceSourceRef>> load_workspace_source_ref(DatabasePool& pool, std::string_view ref_id,
                                                                    std::string_view box_id);

}  // namespace vantarel::storage
