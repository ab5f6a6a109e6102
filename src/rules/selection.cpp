/*
 * Picks the managed workspace sources out of a checkpoint by probing each entity's JSON payload,
 * and returns their ids in input order.
 */
#include "rules/selection.hpp"

#include <algorithm>

namespace vantarel::rules {

std::vector<std::pair<std::string, std::string>> managed_workspace_source_operations(
    const std::vector<records::workspace::CheckpointEntity>& entities) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& entity : entities) {
        if (entity.entity_kind != "source") continue;
        // Types are tested at each level before a member is read, because a payload may have any
        // shape. A "managed" member holding the string "true" or the number 1 drops the entity.
        const json::Value& payload = entity.payload.value();
        if (!payload.is_object()) continue;
        const json::Value* binding = payload.find("binding");
        if (!binding || !binding->is_object()) continue;
        const json::Value* kind = binding->find("kind");
        if (!kind || !kind->is_string() || kind->as_string() != "workspace_relative") continue;
        const json::Value* managed = payload.find("managed");
        if (!managed || !managed->is_bool() || !managed->as_bool()) continue;
        out.emplace_back(entity.entity_id, entity.operation_id);
    }
    return out;
}

}  // namespace vantarel::rules
