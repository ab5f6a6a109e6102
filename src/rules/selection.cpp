#include "rules/selection.hpp"

#include <algorithm>

namespace vantarel::rules {

void filter_by_key_set(std::vector<records::WorkspaceItemDto>& items, const std::unordered_set<std::string>& ids) {
    std::erase_if(items, [&](const records::WorkspaceItemDto& item) { return ids.contains(item.object_id); });
}

std::vector<ChunkBounds> chunk_bounds_index(const std::vector<records::world::SpatialChunkBlueprint>& chunks) {
    std::vector<ChunkBounds> out;
    out.reserve(chunks.size());
    for (const auto& c : chunks) out.push_back({c.id, c.min_grid_x, c.min_grid_z, c.max_grid_x, c.max_grid_z});
    return out;
}

std::vector<std::pair<std::string, std::string>> managed_workspace_source_operations(
    const std::vector<records::workspace::CheckpointEntity>& entities) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& entity : entities) {
        if (entity.entity_kind != "source") continue;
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

std::vector<PlacementIntent> project_placement_intents(const std::vector<BoxPlacementIntentRow>& rows) {
    std::vector<PlacementIntent> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back({r.entity_id, r.size_preset, r.source_kind, r.desired_grid_x, r.desired_grid_y, r.desired_grid_z,
                       r.desired_rotation_quarter_turns});
    return out;
}

std::vector<records::ManagedDiskChange> moves_to_rename_changes(std::vector<CompletedMove> moves) {
    std::vector<records::ManagedDiskChange> changes;
    changes.reserve(moves.size());
    for (auto& move : moves) changes.push_back({records::RenameChange{std::move(move.after), std::move(move.before)}});
    return changes;
}

}  // namespace vantarel::rules
