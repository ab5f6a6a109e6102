#pragma once
// The boxes of the managed root's top-level items: in every world where the item's source is neither
// shown already nor suppressed, one box beside the world's landing cell (the configured one in the home
// world), and the box views the synchronisation answers with.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct SourceBoxes {
    std::vector<std::string> box_ids;  // the boxes that stood before, then the ones made now
    bool created = false;
};

// For one managed top-level source, in the caller's transaction: visits every world (or only
// `only_world`), records the (source, world) reference, remembers a placement another device deleted as
// suppressed, and places a box where the source is not shown and not suppressed. A world without a free
// cell is passed over, so that it does not hold back the other worlds (the next pass tries it again).
// `workspace_id`: the active portable workspace's id, when one is active.
Result<SourceBoxes> ensure_managed_source_boxes(Connection& c, const records::ManagedSyncConfigDto& config,
                                                std::string_view source_id, bool suppressed,
                                                const std::optional<std::string>& only_world,
                                                const std::optional<std::string>& workspace_id);

// The views of the boxes that can still be read, by id bytes; never fails.
std::vector<records::BoxDto> load_managed_box_view(DatabasePool& pool, const std::set<std::string>& box_ids);

}  // namespace vantarel::storage
