#include "portable/sync/entity_versions.hpp"

#include <limits>
#include <optional>
#include <string>

#include "json/writer.hpp"
#include "portable/sync/entity_kinds.hpp"
#include "portable/sync/payload_members.hpp"
#include "storage/database/sql_result.hpp"
#include "util/sha.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;
using storage::Statement;

constexpr std::uint64_t kLargestSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

}  // namespace

Result<void> store_entity_version(storage::Connection& connection, const ws::ChangeEnvelope& envelope,
                                  const ws::EntityMutation& mutation) {
    return EntityVersionWriter(connection).store(envelope, mutation);
}

namespace {
Result<Statement*> prepared(storage::Connection& connection, std::optional<Statement>& slot, std::string_view sql) {
    if (!slot) slot.emplace(VANTAREL_TRY(storage::prepare(connection, sql)));
    (void)slot->reset();
    return &*slot;
}
}  // namespace

Result<void> EntityVersionWriter::store(const ws::ChangeEnvelope& envelope, const ws::EntityMutation& mutation) {
    if (!mutation.payload) return store(envelope, mutation, std::nullopt);
    auto text = json::to_canonical(mutation.payload->value());
    if (!text) return fail(ErrorKind::CorruptData);
    return store(envelope, mutation, std::string_view(*text));
}

Result<void> EntityVersionWriter::store(const ws::ChangeEnvelope& envelope, const ws::EntityMutation& mutation,
                                        std::optional<std::string_view> payload_json) {
    storage::Connection& connection = connection_;
    const util::Sha256Digest hash = util::sha256(payload_json ? *payload_json : std::string_view("tombstone"));
    if (!clock_text_ || clock_ != envelope.vector_clock) {
        auto text = ws::vector_clock_to_canonical(envelope.vector_clock);
        if (!text) return fail(ErrorKind::CorruptData);
        clock_ = envelope.vector_clock;
        clock_text_ = std::move(text).value();
    }
    const std::string& clock = *clock_text_;
    if (envelope.lamport_clock > kLargestSigned) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    const bool tombstone = mutation.kind == ws::MutationKind::Tombstone;

    Statement& version = *VANTAREL_TRY(prepared(
        connection, version_,
        "INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id, operation_id,\n"
        "    payload_hash, vector_clock_json, tombstone, payload_json, updated_at)\n"
        "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(entity_kind, entity_id) DO UPDATE SET\n"
        "    lamport_clock = excluded.lamport_clock, device_id = excluded.device_id,\n"
        "    operation_id = excluded.operation_id, payload_hash = excluded.payload_hash,\n"
        "    vector_clock_json = excluded.vector_clock_json, tombstone = excluded.tombstone,\n"
        "    payload_json = excluded.payload_json, updated_at = excluded.updated_at"));
    version.bind(1, mutation.entity_kind)
        .bind(2, mutation.entity_id)
        .bind(3, static_cast<std::int64_t>(envelope.lamport_clock))
        .bind(4, envelope.device_id)
        .bind(5, envelope.operation_id)
        .bind_blob(6, hash)
        .bind(7, clock)
        .bind(8, tombstone ? 1 : 0);
    storage::bind_optional(version, 9, payload_json);
    version.bind(10, util::utc_now_millis());
    VANTAREL_TRY(storage::run(version));

    if (tombstone) {
        Statement& mark = *VANTAREL_TRY(prepared(
            connection, mark_,
            "INSERT INTO portable_tombstones (entity_kind, entity_id, lamport_clock, device_id, operation_id, created_at)\n"
            "    VALUES (?, ?, ?, ?, ?, ?)\n"
            "ON CONFLICT(entity_kind, entity_id) DO UPDATE SET\n"
            "    lamport_clock = excluded.lamport_clock, device_id = excluded.device_id,\n"
            "    operation_id = excluded.operation_id, created_at = excluded.created_at"));
        mark.bind(1, mutation.entity_kind)
            .bind(2, mutation.entity_id)
            .bind(3, static_cast<std::int64_t>(envelope.lamport_clock))
            .bind(4, envelope.device_id)
            .bind(5, envelope.operation_id)
            .bind(6, util::utc_now_millis());
        return storage::run(mark);
    }
    Statement& revive = *VANTAREL_TRY(
        prepared(connection, revive_, "DELETE FROM portable_tombstones WHERE entity_kind = ? AND entity_id = ?"));
    revive.bind(1, mutation.entity_kind).bind(2, mutation.entity_id);
    return storage::run(revive);
}

Result<void> delete_portable_entity_rows(storage::Connection& connection, std::string_view kind,
                                         std::string_view entity_id) {
    VANTAREL_TRY(is_valid_utf8_short(entity_id));
    if (kind == "preferences" || kind == "incoming") return {};
    const EntityKindInfo* info = find_entity_kind(kind);
    if (info == nullptr) return fail(ErrorKind::InvalidWorkspaceMetadata);
    const auto run_with_id = [&](const std::string& text, std::optional<std::string_view> first) -> Result<void> {
        Statement statement = VANTAREL_TRY(storage::prepare(connection, text));
        if (first)
            statement.bind(1, *first).bind(2, entity_id);
        else
            statement.bind(1, entity_id);
        return storage::run(statement);
    };
    VANTAREL_TRY(run_with_id("DELETE FROM " + quoted_identifier(info->table) + " WHERE id = ?", std::nullopt));
    if (kind == "wall_poster" || kind == "segment")
        VANTAREL_TRY(run_with_id("DELETE FROM world_standard_links WHERE entity_kind = ? AND entity_id = ?", kind));
    if (info->identity_kind)
        VANTAREL_TRY(run_with_id("DELETE FROM world_standard_identities WHERE entity_kind = ? AND entity_id = ?",
                                 *info->identity_kind));
    if (kind == "source")
        VANTAREL_TRY(run_with_id("DELETE FROM portable_source_bindings WHERE portable_source_id = ?", std::nullopt));
    return {};
}

}  // namespace vantarel::portable::sync
