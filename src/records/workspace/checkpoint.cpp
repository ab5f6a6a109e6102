/*
 * Picks the poster digests out of a checkpoint's entities and places the JSON codecs of both
 * checkpoint records.
 */
#include "records/workspace/checkpoint.hpp"

namespace vantarel::records::workspace {

std::vector<std::string> checkpoint_asset_digests(const std::vector<CheckpointEntity>& entities) {
    std::vector<std::string> digests;
    for (const CheckpointEntity& entity : entities) {
        if (entity.entity_kind != "poster_asset") continue;
        const json::Value& payload = entity.payload.value();
        // A null or array payload is passed over here, so one odd entity adds no digest and the
        // rest still count.
        if (!payload.is_object()) continue;
        const json::Value* sha = payload.find("sha256");
        if (sha != nullptr && sha->is_string()) digests.emplace_back(sha->as_string());
    }
    return digests;
}

}  // namespace vantarel::records::workspace

namespace vantarel::records::workspace {

VANTAREL_JSON_CODEC(CheckpointEntity);
VANTAREL_JSON_CODEC(WorkspaceCheckpoint);

}  // namespace vantarel::records::workspace
