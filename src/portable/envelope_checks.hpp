#pragma once
// The checks a change envelope passes before it is trusted, whether this device just wrote it or it was
// read from another device's folder, and the two orderings the merge of concurrent edits rests on.

#include <cstdint>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/workspace/change_envelope.hpp"
#include "util/sha.hpp"

namespace vantarel::portable {

inline constexpr std::size_t kMaxVectorClockEntries = 128;
inline constexpr std::size_t kMaxEnvelopeMutations = 512;

// SHA-256 of the canonical form of a copy whose integritySha256 is empty; InvalidWorkspaceMetadata when
// it cannot be serialised (a non-finite number in a payload).
Result<util::Sha256Digest> envelope_integrity_digest(const records::workspace::ChangeEnvelope& envelope);

// The checks in their fixed order, the digest last: InvalidWorkspaceMetadata, or
// PortableWorkspaceLimitExceeded for a vector clock counter of 2^63 or more.
Result<void> validate_change_envelope(const records::workspace::ChangeEnvelope& envelope,
                                      std::string_view expected_workspace_id);
// The same checks against a digest the caller has just taken of this envelope's canonical form, so that
// its writer does not serialise it once more.
Result<void> validate_change_envelope(const records::workspace::ChangeEnvelope& envelope,
                                      std::string_view expected_workspace_id, const util::Sha256Digest& digest);

// True when `a` is at least `b` for every device and more for one; a missing device counts 0.
bool vector_clock_dominates(const records::workspace::VectorClock& a, const records::workspace::VectorClock& b);

// The version of one entity as the merge sees it, ordered by Lamport clock, then device id bytes, then
// operation id bytes.
struct EntityVersionKey {
    std::string device_id;
    std::uint64_t lamport_clock = 0;
    std::string operation_id;

    EntityVersionKey(std::string_view device, std::uint64_t lamport, std::string_view operation)
        : device_id(device), lamport_clock(lamport), operation_id(operation) {}

    friend bool operator==(const EntityVersionKey&, const EntityVersionKey&) = default;
    friend std::strong_ordering operator<=>(const EntityVersionKey& a, const EntityVersionKey& b) {
        if (auto c = a.lamport_clock <=> b.lamport_clock; c != 0) return c;
        // std::string compares bytes as unsigned char, a proper prefix first.
        if (auto c = a.device_id.compare(b.device_id); c != 0)
            return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        if (auto c = a.operation_id.compare(b.operation_id); c != 0)
            return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        return std::strong_ordering::equal;
    }
};

}  // namespace vantarel::portable
