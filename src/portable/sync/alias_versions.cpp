#include "portable/sync/alias_versions.hpp"

#include <limits>

#include "portable/sync/entity_payload_reader.hpp"

namespace vantarel::portable::sync {

namespace ws = records::workspace;

namespace {

// The envelope judged under the winner's version.
ws::ChangeEnvelope alias_winner_version(const ws::ChangeEnvelope& envelope, const AliasVersion& winner) {
    ws::ChangeEnvelope judged;
    judged.format = envelope.format;
    judged.schema_version = envelope.schema_version;
    judged.protocol_version = envelope.protocol_version;
    judged.workspace_id = envelope.workspace_id;
    judged.sequence = envelope.sequence;
    judged.created_at = envelope.created_at;
    judged.integrity_sha256 = envelope.integrity_sha256;
    judged.device_id = winner.version.key.device_id;
    judged.operation_id = winner.version.key.operation_id;
    judged.lamport_clock = winner.version.key.lamport_clock;
    judged.vector_clock = winner.version.clock;
    return judged;
}

}  // namespace

Result<AliasVersion> decode_alias_version(const storage::StoredAliasVersion& row) {
    if (row.lamport_clock < 0) return fail(ErrorKind::CorruptData);
    AliasVersion out{
        VANTAREL_TRY(stored_version(row.lamport_clock, row.device_id, row.operation_id, row.vector_clock_json)),
        std::nullopt, row.tombstone};
    if (row.payload_json) out.payload = json::Tree(VANTAREL_TRY(parse_payload_json(*row.payload_json)));
    return out;
}

std::vector<AliasVersion> live_alias_versions(const std::vector<AliasVersion>& versions) {
    std::vector<AliasVersion> live;
    for (const AliasVersion& version : versions)
        if (version.live()) live.push_back(version);
    return live;
}

std::optional<AliasVersion> choose_winning_alias_version(std::vector<AliasVersion> versions) {
    if (versions.empty()) return std::nullopt;
    std::size_t best = 0;
    for (std::size_t i = 1; i < versions.size(); ++i)
        if (&keep_winning_version(versions[best].version, versions[i].version) == &versions[i].version) best = i;
    return std::move(versions[best]);
}

storage::AliasVersionWrite envelope_alias_version(const ws::ChangeEnvelope& envelope, std::string_view vector_clock,
                                                  const std::optional<std::string>& payload) {
    std::optional<std::string_view> payload_text;
    if (payload) payload_text = *payload;
    return {.tombstone = !payload,
            .lamport_clock = static_cast<std::int64_t>(envelope.lamport_clock),
            .device_id = envelope.device_id,
            .operation_id = envelope.operation_id,
            .vector_clock_json = vector_clock,
            .payload_json = payload_text};
}

Result<std::string> alias_clock_text(const ws::ChangeEnvelope& envelope) {
    auto clock = ws::vector_clock_to_canonical(envelope.vector_clock);
    if (!clock) return fail(ErrorKind::CorruptData);
    if (envelope.lamport_clock > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(ErrorKind::CorruptData);
    return std::move(*clock);
}

Result<std::optional<CanonicalAliasWinner>> canonical_alias_winner(storage::Connection& connection, AliasTable table,
                                                                   std::string_view entity_kind,
                                                                   std::string_view canonical_id,
                                                                   const ws::ChangeEnvelope& envelope) {
    std::vector<AliasVersion> versions = VANTAREL_TRY(canonical_alias_versions(connection, table, canonical_id));
    std::vector<AliasVersion> live = live_alias_versions(versions);
    std::optional<AliasVersion> winner =
        choose_winning_alias_version(live.empty() ? std::move(versions) : std::move(live));
    if (!winner || (!winner->tombstone && !winner->payload)) return std::optional<CanonicalAliasWinner>();
    ws::EntityMutation mutation{winner->tombstone ? ws::MutationKind::Tombstone : ws::MutationKind::Upsert,
                                std::string(entity_kind), std::string(canonical_id),
                                winner->tombstone ? std::nullopt : winner->payload};
    return std::optional<CanonicalAliasWinner>(
        CanonicalAliasWinner{std::move(mutation), alias_winner_version(envelope, *winner)});
}

Result<std::string> resolve_canonical_source_id(storage::Connection& connection, std::string_view source_id) {
    std::optional<std::string> canonical =
        VANTAREL_TRY(storage::find_canonical_id(connection, AliasTable::Sources, source_id));
    if (canonical) return std::move(*canonical);
    return std::string(source_id);
}

Result<std::vector<AliasVersion>> canonical_alias_versions(storage::Connection& connection, AliasTable table,
                                                           std::string_view canonical_id) {
    std::vector<AliasVersion> versions;
    for (const storage::StoredAliasVersion& row :
         VANTAREL_TRY(storage::read_aliases_of_canonical(connection, table, canonical_id)))
        versions.push_back(VANTAREL_TRY(decode_alias_version(row)));
    return versions;
}

Result<void> tombstone_beaten_aliases(storage::Connection& connection, AliasTable table, std::string_view canonical_id,
                                      const EntityVersion& incoming, const records::workspace::ChangeEnvelope& envelope,
                                      std::string_view vector_clock) {
    std::vector<std::string> beaten;
    for (const storage::StoredAliasVersion& row :
         VANTAREL_TRY(storage::read_aliases_of_canonical(connection, table, canonical_id))) {
        const AliasVersion version = VANTAREL_TRY(decode_alias_version(row));
        if (incoming_version_wins(version.version, incoming)) beaten.push_back(row.alias_id);
    }
    return storage::tombstone_aliases(connection, table, beaten, envelope_alias_version(envelope, vector_clock, {}));
}

}  // namespace vantarel::portable::sync
