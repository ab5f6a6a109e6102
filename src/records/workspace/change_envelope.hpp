#pragma once
// Change envelopes: one numbered set of entity changes that a device publishes into the workspace
// folder, with the vector clock that orders it against other devices' changes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "json/value.hpp"
#include "records/workspace/document.hpp"
#include "util/expected.hpp"

namespace vantarel::records::workspace {

inline constexpr std::string_view kChangeEnvelopeFormat = "vantarel.workspace-change";

// Device identifier → highest change sequence of that device taken in; a missing device counts as 0.
using VectorClock = std::map<std::string, std::uint64_t>;

enum class MutationKind : std::uint8_t { Upsert, Tombstone };
VANTAREL_JSON_ENUM(MutationKind, "upsert", "tombstone");

struct EntityMutation {
    MutationKind kind = MutationKind::Upsert;
    std::string entity_kind;
    std::string entity_id;
    // Absent is left out in every form, so a payload is never the JSON null itself.
    std::optional<json::Tree> payload;

    friend bool operator==(const EntityMutation&, const EntityMutation&) = default;
};

VANTAREL_JSON_RECORD(EntityMutation,
    min_elements(3),
    field("kind", &Self::kind),
    field("entityKind", &Self::entity_kind),
    field("entityId", &Self::entity_id),
    field("payload", &Self::payload).omit_when_none());

struct ChangeEnvelope {
    std::string format;
    std::uint32_t schema_version = 0;
    std::uint32_t protocol_version = 0;
    std::string workspace_id;
    std::string operation_id;
    std::string device_id;
    std::uint64_t sequence = 0;
    std::uint64_t lamport_clock = 0;
    VectorClock vector_clock;
    std::string created_at;  // RFC 3339 text, UTC, milliseconds, "Z"
    std::vector<EntityMutation> mutations;
    std::string integrity_sha256;

    friend bool operator==(const ChangeEnvelope&, const ChangeEnvelope&) = default;
};

VANTAREL_JSON_RECORD(ChangeEnvelope,
    field("format", &Self::format),
    field("schemaVersion", &Self::schema_version),
    field("protocolVersion", &Self::protocol_version),
    field("workspaceId", &Self::workspace_id),
    field("operationId", &Self::operation_id),
    field("deviceId", &Self::device_id),
    field("sequence", &Self::sequence),
    field("lamportClock", &Self::lamport_clock),
    field("vectorClock", &Self::vector_clock),
    field("createdAt", &Self::created_at),
    field("mutations", &Self::mutations),
    field("integritySha256", &Self::integrity_sha256));

// Change files are at most 4 MiB.
template <> inline constexpr std::size_t document_byte_limit<ChangeEnvelope> = 4 * 1024 * 1024;

// SHA-256 (64 lower-case hexadecimal digits) of the canonical form of a copy whose `integritySha256` is
// the empty string. Shared by envelopes and checkpoints.
template <class R>
    requires requires(R r) { r.integrity_sha256 = std::string(); }
Expected<std::string, std::string> integrity_sha256(R copy);

// The vector clock alone, as its canonical text (database columns), and read back.
Expected<std::string, std::string> vector_clock_to_canonical(const VectorClock& clock);
Expected<VectorClock, std::string> read_vector_clock_text(std::string_view text);

// ---- Implementation of the digest template -------------------------------------------------------------

namespace detail {
std::string sha256_hex_text(std::string_view bytes);
}

template <class R>
    requires requires(R r) { r.integrity_sha256 = std::string(); }
Expected<std::string, std::string> integrity_sha256(R copy) {
    copy.integrity_sha256.clear();
    const std::string bytes = VANTAREL_TRY(canonical_bytes(copy));
    return detail::sha256_hex_text(bytes);
}

}  // namespace vantarel::records::workspace
