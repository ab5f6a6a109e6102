#pragma once
// The checkpoint's managed workspace sources and the rows of pending box placement intents.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/workspace/checkpoint.hpp"

namespace vantarel::rules {

// (entityId, operationId) of each "source" entity whose payload says binding.kind "workspace_relative"
// and managed true; anything else is skipped without an error.
std::vector<std::pair<std::string, std::string>> managed_workspace_source_operations(
    const std::vector<records::workspace::CheckpointEntity>& entities);

// One row of the pending box placement intents with its source's kind, as the synchronisation reads it.
struct BoxPlacementIntentRow {
    std::string entity_id;
    std::string size_preset;
    std::string source_kind;
    std::int32_t desired_grid_x = 0;
    std::int32_t desired_grid_y = 0;
    std::int32_t desired_grid_z = 0;
    std::int32_t desired_rotation_quarter_turns = 0;
    friend bool operator==(const BoxPlacementIntentRow&, const BoxPlacementIntentRow&) = default;
};

}  // namespace vantarel::rules
