#pragma once
// How two versions of one synchronised entity are ordered, identically on every device: the vector
// clocks first (a version that has seen the other wins), then the version keys (Lamport clock, device id,
// operation id) when neither has seen the other.

#include <optional>
#include <string_view>

#include "error/result.hpp"
#include "portable/envelope_checks.hpp"
#include "records/workspace/change_envelope.hpp"

namespace vantarel::portable::sync {

struct EntityVersion {
    EntityVersionKey key;
    records::workspace::VectorClock clock;
};

// The version an envelope gives each of its mutations.
EntityVersion envelope_version(const records::workspace::ChangeEnvelope& envelope);

// A stored version from its columns: CorruptData for a negative Lamport clock, InvalidWorkspaceMetadata
// for a clock text that is not a strict clock object.
Result<EntityVersion> stored_version(std::int64_t lamport_clock, std::string_view device_id,
                                     std::string_view operation_id, std::string_view vector_clock_json);

enum class MergeDecision : std::uint8_t {
    Ignore,             // the stored version has seen the incoming one
    Apply,              // nothing stored, the incoming one has seen the stored one, or the same version again
    ApplyWithConflict,  // concurrent, the incoming key is greater: the stored version loses
    KeepWithConflict,   // concurrent, the stored key is greater: the incoming version loses
};

// The decision for an entity mutation; an equal key is applied again without a conflict.
MergeDecision decide_merge(const std::optional<EntityVersion>& stored, const EntityVersion& incoming);

// The strict variant of the alias folds: an equal key does not win.
bool incoming_version_wins(const std::optional<EntityVersion>& stored, const EntityVersion& incoming);

// One step of choosing a winner among several versions: the candidate replaces the best when it has
// seen it, or, when neither has seen the other, when its key is strictly greater.
const EntityVersion& keep_winning_version(const EntityVersion& best, const EntityVersion& candidate);

}  // namespace vantarel::portable::sync
