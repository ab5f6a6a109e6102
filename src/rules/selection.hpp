#pragma once
// Small list operations shared by sessions, portals, checkpoints, chunks and placement intents.
// Identifier texts compare byte for byte.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "records/commands/workspace_session.hpp"
#include "records/managed_disk_change.hpp"
#include "records/workspace/checkpoint.hpp"
#include "records/world/chunk.hpp"

namespace vantarel::rules {

// Removes, in place and keeping order, every item whose objectId is in the set.
void filter_by_key_set(std::vector<records::WorkspaceItemDto>& items, const std::unordered_set<std::string>& ids);

// Session ids of a portal-session map whose session names the world (or poster); order follows the map.
// Works on any map whose sessions carry `world_id` and `poster_id` texts.
template <class SessionMap>
std::vector<std::string> portal_session_ids_for_world(const SessionMap& sessions, const std::string& world_id) {
    std::vector<std::string> ids;
    for (const auto& [id, session] : sessions)
        if (session.world_id == world_id) ids.push_back(id);
    return ids;
}

template <class SessionMap>
std::vector<std::string> portal_session_ids_for_poster(const SessionMap& sessions, const std::string& poster_id) {
    std::vector<std::string> ids;
    for (const auto& [id, session] : sessions)
        if (session.poster_id == poster_id) ids.push_back(id);
    return ids;
}

template <class SessionMap>
std::vector<std::string> portal_session_ids(const SessionMap& sessions) {
    std::vector<std::string> ids;
    for (const auto& entry : sessions) ids.push_back(entry.first);
    return ids;
}

struct ChunkBounds {
    std::string id;
    std::int32_t min_grid_x = 0;
    std::int32_t min_grid_z = 0;
    std::int32_t max_grid_x = 0;
    std::int32_t max_grid_z = 0;
    friend bool operator==(const ChunkBounds&, const ChunkBounds&) = default;
};

std::vector<ChunkBounds> chunk_bounds_index(const std::vector<records::world::SpatialChunkBlueprint>& chunks);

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

struct PlacementIntent {
    std::string entity_id;
    std::string size_preset;
    std::string source_kind;
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation_quarter_turns = 0;
    friend bool operator==(const PlacementIntent&, const PlacementIntent&) = default;
};

std::vector<PlacementIntent> project_placement_intents(const std::vector<BoxPlacementIntentRow>& rows);

// One completed move of a managed entry.
struct CompletedMove {
    std::filesystem::path before;
    std::filesystem::path after;
};

// One rename change per move, in order; the caller wraps the list in one batch change (and records none
// when nothing moved).
std::vector<records::ManagedDiskChange> moves_to_rename_changes(std::vector<CompletedMove> moves);

}  // namespace vantarel::rules
