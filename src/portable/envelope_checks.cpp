/*
 * Decides whether a change envelope is well formed and intact, and whether one vector clock is
 * ahead of another. Both validation overloads run the same member rules first and compare the
 * digest last; they differ only in whether the digest is computed here or handed in by the caller.
 */
#include "portable/envelope_checks.hpp"

#include "json/number.hpp"
#include "rules/canonical_text.hpp"
#include "util/hex.hpp"
#include "util/time.hpp"

namespace vantarel::portable {
namespace {

namespace ws = records::workspace;

// Sequences, Lamport clocks and clock counters: exact in every reader of the digest.
constexpr std::uint64_t kLargestCounter = json::kLargestExactInteger;

}  // namespace

// Hashes the canonical bytes of the unsealed form. An envelope that has no such form is reported
// as invalid metadata, like any other broken rule.
Result<util::Sha256Digest> envelope_integrity_digest(const ws::ChangeEnvelope& envelope) {
    auto bytes = ws::unsealed_canonical_bytes(envelope);
    if (!bytes) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return util::sha256(std::string_view(*bytes));
}

namespace {

// Every rule but the digest, in their fixed order.
Result<void> check_envelope_members(const ws::ChangeEnvelope& envelope, std::string_view expected_workspace_id) {
    const auto invalid = [] { return fail(ErrorKind::InvalidWorkspaceMetadata); };
    if (envelope.format != ws::kChangeEnvelopeFormat) return invalid();
    if (envelope.schema_version != 1 || envelope.protocol_version != 1) return invalid();
    if (envelope.workspace_id != expected_workspace_id) return invalid();
    if (envelope.sequence < 1 || envelope.sequence > kLargestCounter || envelope.lamport_clock < 1 ||
        envelope.lamport_clock > kLargestCounter)
        return invalid();
    if (envelope.vector_clock.empty() || envelope.vector_clock.size() > kMaxVectorClockEntries) return invalid();
    // The sender's own clock entry must equal the sequence: an envelope with sequence 7 needs the
    // counter 7 under its own device id. A missing entry fails as well.
    const auto own = envelope.vector_clock.find(envelope.device_id);
    if (own == envelope.vector_clock.end() || own->second != envelope.sequence) return invalid();
    if (envelope.mutations.empty() || envelope.mutations.size() > kMaxEnvelopeMutations) return invalid();
    if (!util::parse_rfc3339_millis(envelope.created_at)) return invalid();
    VANTAREL_TRY(rules::require_canonical_uuid(envelope.operation_id));
    VANTAREL_TRY(rules::require_canonical_uuid(envelope.device_id));
    // Counters have no lower limit here, so a zero entry for another device is accepted, unlike a
    // zero sequence or Lamport clock.
    for (const auto& [device, counter] : envelope.vector_clock) {
        VANTAREL_TRY(rules::require_canonical_uuid(device));
        if (counter > kLargestCounter) return invalid();
    }
    for (const ws::EntityMutation& mutation : envelope.mutations) {
        if (mutation.entity_kind.empty() || mutation.entity_kind.size() > 64) return invalid();
        if (mutation.entity_id.empty() || mutation.entity_id.size() > 128) return invalid();
        // Fails when exactly one side holds: an upsert without a payload, or another kind that
        // carries one.
        if ((mutation.kind == ws::MutationKind::Upsert) != mutation.payload.has_value()) return invalid();
    }
    return {};
}

// Compares text with lower-case hex, so the same digest written in upper case fails.
Result<void> check_digest_text(const ws::ChangeEnvelope& envelope, const util::Sha256Digest& digest) {
    if (util::hex_lower(util::ByteView(digest)) != envelope.integrity_sha256)
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    return {};
}

}  // namespace

Result<void> validate_change_envelope(const ws::ChangeEnvelope& envelope, std::string_view expected_workspace_id) {
    // The member rules come first, so an envelope that breaks one is refused before any bytes are
    // built or hashed.
    VANTAREL_TRY(check_envelope_members(envelope, expected_workspace_id));
    return check_digest_text(envelope, VANTAREL_TRY(envelope_integrity_digest(envelope)));
}

// Spares hashing again when the digest is already known. It must be the envelope_integrity_digest
// of this same envelope, as nothing here recomputes it.
Result<void> validate_change_envelope(const ws::ChangeEnvelope& envelope, std::string_view expected_workspace_id,
                                      const util::Sha256Digest& digest) {
    VANTAREL_TRY(check_envelope_members(envelope, expected_workspace_id));
    return check_digest_text(envelope, digest);
}

// True only if no counter in `a` is lower and at least one is higher. {A:3, B:1} dominates {A:2,
// B:1}; equal clocks give false both ways, and so do {A:3} and {B:1}, since a missing device
// counts as 0.
bool vector_clock_dominates(const ws::VectorClock& a, const ws::VectorClock& b) {
    const auto counter = [](const ws::VectorClock& clock, const std::string& device) -> std::uint64_t {
        const auto found = clock.find(device);
        return found == clock.end() ? 0 : found->second;
    };
    bool greater = false;
    // Both clocks are walked because a device named only in `b` would otherwise be missed. Devices
    // in both are compared twice, with the same outcome.
    for (const auto* side : {&a, &b}) {
        for (const auto& [device, unused] : *side) {
            (void)unused;
            const std::uint64_t x = counter(a, device);
            const std::uint64_t y = counter(b, device);
            if (x < y) return false;
            if (x > y) greater = true;
        }
    }
    return greater;
}

}  // namespace vantarel::portable
