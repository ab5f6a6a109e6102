#pragma once
// Checkpoints: the state of every live synchronised entity as of one point of the writing device's
// change sequence, with the vector clock saying which changes of every device that state contains.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "json/value.hpp"
#include "records/workspace/change_envelope.hpp"
#include "records/workspace/document.hpp"

namespace vantarel::records::workspace {

inline constexpr std::string_view kWorkspaceCheckpointFormat = "vantarel.workspace-checkpoint";

struct CheckpointEntity {
    std::string entity_kind;
    std::string entity_id;
    json::Tree payload;  // required; the JSON null is a present value here
    std::uint64_t lamport_clock = 0;
    std::string device_id;
    std::string operation_id;

    friend bool operator==(const CheckpointEntity&, const CheckpointEntity&) = default;
};

VANTAREL_JSON_RECORD(CheckpointEntity, field("entityKind", &Self::entity_kind), field("entityId", &Self::entity_id),
                     field("payload", &Self::payload), field("lamportClock", &Self::lamport_clock),
                     field("deviceId", &Self::device_id), field("operationId", &Self::operation_id));

struct WorkspaceCheckpoint {
    std::string format;
    std::uint32_t schema_version = 0;
    std::uint32_t protocol_version = 0;
    std::string workspace_id;
    std::string checkpoint_id;
    std::string device_id;
    std::uint64_t sequence = 0;
    VectorClock vector_clock;
    std::string created_at;  // RFC 3339 text, UTC, milliseconds, "Z"
    std::vector<CheckpointEntity> entities;
    std::vector<std::string> asset_sha256;
    std::string integrity_sha256;

    friend bool operator==(const WorkspaceCheckpoint&, const WorkspaceCheckpoint&) = default;
};

VANTAREL_JSON_RECORD(WorkspaceCheckpoint, field("format", &Self::format), field("schemaVersion", &Self::schema_version),
                     field("protocolVersion", &Self::protocol_version), field("workspaceId", &Self::workspace_id),
                     field("checkpointId", &Self::checkpoint_id), field("deviceId", &Self::device_id),
                     field("sequence", &Self::sequence), field("vectorClock", &Self::vector_clock),
                     field("createdAt", &Self::created_at), field("entities", &Self::entities),
                     field("assetSha256", &Self::asset_sha256), field("integritySha256", &Self::integrity_sha256));

// `assetSha256` for a list of entities: the string member `sha256` of every "poster_asset" payload that
// is an object holding one, in entity order, nothing sorted or merged.
std::vector<std::string> checkpoint_asset_digests(const std::vector<CheckpointEntity>& entities);

}  // namespace vantarel::records::workspace
