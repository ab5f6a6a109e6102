/*
 * Orders versions by asking the vector clocks in both directions first and comparing keys only
 * when neither dominates. The three comparisons share that order and differ in what they return
 * and in how they treat equal keys; changing the order in one would let devices or tables disagree
 * on a winner.
 */
#include "portable/sync/merge_rule.hpp"

namespace vantarel::portable::sync {

namespace ws = records::workspace;

EntityVersion envelope_version(const ws::ChangeEnvelope& envelope) {
    return EntityVersion{EntityVersionKey(envelope.device_id, envelope.lamport_clock, envelope.operation_id),
                         envelope.vector_clock};
}

Result<EntityVersion> stored_version(std::int64_t lamport_clock, std::string_view device_id,
                                     std::string_view operation_id, std::string_view vector_clock_json) {
    auto clock = ws::read_vector_clock_text(vector_clock_json);
    if (!clock) return fail(ErrorKind::InvalidWorkspaceMetadata);
    // A negative number cast to unsigned would become a huge clock and win key comparisons.
    if (lamport_clock < 0) return fail(ErrorKind::CorruptData);
    return EntityVersion{EntityVersionKey(device_id, static_cast<std::uint64_t>(lamport_clock), operation_id),
                         std::move(*clock)};
}

MergeDecision decide_merge(const std::optional<EntityVersion>& stored, const EntityVersion& incoming) {
    if (!stored) return MergeDecision::Apply;
    if (vector_clock_dominates(stored->clock, incoming.clock)) return MergeDecision::Ignore;
    if (vector_clock_dominates(incoming.clock, stored->clock)) return MergeDecision::Apply;
    if (incoming.key == stored->key) return MergeDecision::Apply;
    // Equal keys have left above, so "not greater" here means strictly smaller.
    return incoming.key > stored->key ? MergeDecision::ApplyWithConflict : MergeDecision::KeepWithConflict;
}

bool incoming_version_wins(const std::optional<EntityVersion>& stored, const EntityVersion& incoming) {
    if (!stored) return true;
    if (vector_clock_dominates(stored->clock, incoming.clock)) return false;
    if (vector_clock_dominates(incoming.clock, stored->clock)) return true;
    return incoming.key > stored->key;
}

// Returns a reference to one of its arguments, so neither may be a temporary the caller outlives.
// On equal keys the current best stays.
const EntityVersion& keep_winning_version(const EntityVersion& best, const EntityVersion& candidate) {
    if (vector_clock_dominates(candidate.clock, best.clock)) return candidate;
    if (vector_clock_dominates(best.clock, candidate.clock)) return best;
    return candidate.key > best.key ? candidate : best;
}

}  // namespace vantarel::portable::sync
