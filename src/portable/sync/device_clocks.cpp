/*
 * Keeps the per-device counters and the log of applied envelopes, passing reads and writes through
 * the storage layer on the caller's connection. Counters are unsigned in an envelope but signed
 * 64-bit in storage, so a counter is range-checked before it is cast for a write or a lookup. The
 * two lookups ask different questions of the same log: one goes by operation id, the other by
 * device and sequence.
 */
#include "portable/sync/device_clocks.hpp"

#include <algorithm>
#include <limits>

#include "portable/sync/largest_signed.hpp"
#include "storage/sync_state/sync_state.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;

// Without this check a counter above the signed range would turn negative in the casts below and
// be stored or searched for as such.
Result<void> require_signed(std::uint64_t counter) {
    if (counter > kLargestSigned) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    return {};
}

// The size comparison must come first: std::equal takes its length from the stored blob alone and
// would read past the digest if the blob were longer.
bool same_hash(const std::vector<std::uint8_t>& stored, const util::Sha256Digest& hash) {
    return stored.size() == hash.size() && std::equal(stored.begin(), stored.end(), hash.begin());
}

}  // namespace

std::uint64_t clock_entry(const ws::VectorClock& clock, const std::string& device) {
    const auto at = clock.find(device);
    return at == clock.end() ? 0 : at->second;
}

// Devices named only in `bound` do not matter, and an empty clock lies within every bound. {a:3}
// is within {a:3, b:1}, but {a:1, c:1} is not, because c counts as 0 there.
bool clock_within(const ws::VectorClock& clock, const ws::VectorClock& bound) {
    return std::all_of(clock.begin(), clock.end(),
                       [&](const auto& entry) { return entry.second <= clock_entry(bound, entry.first); });
}

Result<ws::VectorClock> load_device_clocks(storage::Connection& connection) {
    return storage::read_device_clocks(connection);
}

Result<void> advance_device_clock(storage::Connection& connection, const ws::ChangeEnvelope& envelope) {
    // Both counters are checked before the first write, so an envelope with either one out of
    // range changes neither clock.
    VANTAREL_TRY(require_signed(envelope.sequence));
    VANTAREL_TRY(require_signed(envelope.lamport_clock));
    const auto lamport = static_cast<std::int64_t>(envelope.lamport_clock);
    VANTAREL_TRY(storage::raise_device_clock(connection, envelope.device_id,
                                             static_cast<std::int64_t>(envelope.sequence), lamport));
    return storage::raise_own_lamport_clock(connection, lamport);
}

Result<void> raise_device_clock_to(storage::Connection& connection, const std::string& device_id,
                                   std::uint64_t sequence) {
    if (sequence > kLargestSigned) return fail(ErrorKind::CorruptData);
    // The Lamport argument is 0 because only the sequence is known here; as the row is never
    // lowered, its stored Lamport clock stays.
    return storage::raise_device_clock(connection, device_id, static_cast<std::int64_t>(sequence), 0);
}

Result<void> raise_own_lamport_clock_to(storage::Connection& connection, std::uint64_t lamport) {
    if (lamport > kLargestSigned) return fail(ErrorKind::CorruptData);
    return storage::raise_own_lamport_clock(connection, static_cast<std::int64_t>(lamport));
}

Result<void> record_applied_operation(storage::Connection& connection, const ws::ChangeEnvelope& envelope,
                                      const util::Sha256Digest& envelope_hash) {
    VANTAREL_TRY(require_signed(envelope.sequence));
    return storage::insert_applied_operation(
        connection, {envelope.operation_id, envelope.device_id, static_cast<std::int64_t>(envelope.sequence)},
        envelope_hash);
}

Result<bool> find_applied_operation(storage::Connection& connection, const ws::ChangeEnvelope& envelope,
                                    const util::Sha256Digest& envelope_hash) {
    VANTAREL_TRY(require_signed(envelope.sequence));
    const auto stored = VANTAREL_TRY(storage::find_applied_operation_by_id(connection, envelope.operation_id));
    if (!stored) return false;
    // The digest alone is not enough: device and sequence must match too, otherwise the operation
    // id counts as reused and the call fails.
    if (same_hash(stored->digest, envelope_hash) && stored->device_id == envelope.device_id &&
        stored->sequence == static_cast<std::int64_t>(envelope.sequence))
        return true;
    return fail(ErrorKind::PortableWorkspaceSequenceConflict);
}

// Here true means a clash, the reverse of find_applied_operation: a free slot and a slot holding
// this same envelope both give false.
Result<bool> find_applied_sequence(storage::Connection& connection, const ws::ChangeEnvelope& envelope,
                                   const util::Sha256Digest& envelope_hash) {
    VANTAREL_TRY(require_signed(envelope.sequence));
    const auto stored = VANTAREL_TRY(storage::find_applied_operation_at(connection, envelope.device_id,
                                                                        static_cast<std::int64_t>(envelope.sequence)));
    if (!stored) return false;
    // A stored id or digest of the wrong column type cannot be compared, so the slot counts as
    // taken by something else.
    if (!stored->operation_id_is_text || !stored->digest_is_blob) return true;
    return !(stored->operation_id == envelope.operation_id && same_hash(stored->digest, envelope_hash));
}

}  // namespace vantarel::portable::sync
