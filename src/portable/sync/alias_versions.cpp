#include "portable/sync/alias_versions.hpp"

#include "portable/sync/entity_payload_reader.hpp"
#include "storage/database/sql_result.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {

namespace ws = records::workspace;
using storage::Statement;

Result<AliasVersion> read_alias_version(const Statement& row, int first) {
    const std::string clock_text = row.column_text(first + 4);
    std::optional<std::string> payload_text;
    if (!row.column_is_null(first + 5)) payload_text = row.column_text(first + 5);
    const bool tombstone = row.column_int64(first) != 0;
    const std::int64_t lamport = row.column_int64(first + 1);
    if (lamport < 0) return fail(ErrorKind::CorruptData);
    const std::string device = row.column_is_null(first + 2) ? std::string() : row.column_text(first + 2);
    const std::string operation = row.column_is_null(first + 3) ? std::string() : row.column_text(first + 3);
    AliasVersion out{VANTAREL_TRY(stored_version(lamport, device, operation, clock_text)), std::nullopt, tombstone};
    if (payload_text) out.payload = json::Tree(VANTAREL_TRY(parse_payload_json(*payload_text)));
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

Result<std::string> resolve_canonical_source_id(storage::Connection& connection, std::string_view source_id) {
    Statement select = VANTAREL_TRY(
        storage::prepare_kept(connection,
                         "SELECT canonical_source_id FROM portable_source_aliases WHERE alias_source_id = ? AND "
                         "canonical_source_id IS NOT NULL"));
    select.bind(1, source_id);
    if (VANTAREL_TRY(storage::step(select))) return select.column_text(0);
    return std::string(source_id);
}

namespace {

struct AliasTableNames {
    std::string_view table, alias_id, canonical_id;
};

AliasTableNames names_of(AliasTable table) {
    return table == AliasTable::Sources
               ? AliasTableNames{"portable_source_aliases", "alias_source_id", "canonical_source_id"}
               : AliasTableNames{"portable_placement_aliases", "alias_placement_id", "canonical_placement_id"};
}

// The aliases of `canonical_id` with their versions from column 1 on, ordered by alias id, so that between
// equal keys every device keeps the same one.
std::string aliases_of_canonical_sql(AliasTable table) {
    const AliasTableNames n = names_of(table);
    return "SELECT " + std::string(n.alias_id) + ", " + std::string(kAliasVersionColumns) + " FROM " +
           std::string(n.table) + " WHERE " + std::string(n.canonical_id) + " = ? ORDER BY " + std::string(n.alias_id);
}

}  // namespace

Result<std::vector<AliasVersion>> canonical_alias_versions(storage::Connection& connection, AliasTable table,
                                                           std::string_view canonical_id) {
    Statement select = VANTAREL_TRY(storage::prepare_kept(connection, aliases_of_canonical_sql(table)));
    select.bind(1, canonical_id);
    std::vector<AliasVersion> versions;
    while (VANTAREL_TRY(storage::step(select))) versions.push_back(VANTAREL_TRY(read_alias_version(select, 1)));
    return versions;
}

Result<void> tombstone_beaten_aliases(storage::Connection& connection, AliasTable table, std::string_view canonical_id,
                                      const EntityVersion& incoming, const records::workspace::ChangeEnvelope& envelope,
                                      std::string_view vector_clock) {
    Statement aliases = VANTAREL_TRY(storage::prepare_kept(connection, aliases_of_canonical_sql(table)));
    aliases.bind(1, canonical_id);
    std::vector<std::string> beaten;
    while (VANTAREL_TRY(storage::step(aliases))) {
        const AliasVersion version = VANTAREL_TRY(read_alias_version(aliases, 1));
        if (incoming_version_wins(version.version, incoming)) beaten.push_back(aliases.column_text(0));
    }
    const AliasTableNames n = names_of(table);
    Statement overwrite = VANTAREL_TRY(storage::prepare_kept(
        connection,
        "UPDATE " + std::string(n.table) +
            " SET tombstone = 1, lamport_clock = ?, device_id = ?, operation_id = ?, vector_clock_json = ?, "
            "payload_json = NULL, updated_at = ? WHERE " +
            std::string(n.alias_id) + " = ?"));
    for (const std::string& id : beaten) {
        VANTAREL_TRY(storage::sql(overwrite.reset()));
        overwrite.bind(1, static_cast<std::int64_t>(envelope.lamport_clock))
            .bind(2, envelope.device_id)
            .bind(3, envelope.operation_id)
            .bind(4, vector_clock)
            .bind(5, util::utc_now_millis())
            .bind(6, id);
        VANTAREL_TRY(storage::run(overwrite));
    }
    return {};
}

}  // namespace vantarel::portable::sync
