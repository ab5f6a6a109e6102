/*
 * Records which version of an entity is current and removes the rows of entities whose deletion
 * won. Storing runs through EntityVersionWriter, which turns payload and clock into canonical text
 * and hands storage one complete record; it keeps the clock's text between calls. Deletion is
 * separate and leaves the version records to the caller.
 */
#include "portable/sync/entity_versions.hpp"

#include <limits>
#include <optional>
#include <string>

#include "json/writer.hpp"
#include "portable/sync/entity_kinds.hpp"
#include "portable/sync/largest_signed.hpp"
#include "portable/sync/payload_members.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/sha.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;

}  // namespace

Result<void> store_entity_version(storage::Connection& connection, const ws::ChangeEnvelope& envelope,
                                  const ws::EntityMutation& mutation) {
    return EntityVersionWriter(connection).store(envelope, mutation);
}

// A mutation without a payload goes on with no text, which is how a tombstone arrives.
Result<void> EntityVersionWriter::store(const ws::ChangeEnvelope& envelope, const ws::EntityMutation& mutation) {
    if (!mutation.payload) return store(envelope, mutation, std::nullopt);
    auto text = json::to_canonical(mutation.payload->value());
    if (!text) return fail(ErrorKind::CorruptData);
    return store(envelope, mutation, std::string_view(*text));
}

Result<void> EntityVersionWriter::store(const ws::ChangeEnvelope& envelope, const ws::EntityMutation& mutation,
                                        std::optional<std::string_view> payload_json) {
    // The test for a text comes first because a new writer's clock_ is empty and would equal an
    // empty envelope clock with no text made yet. Both members change only after the conversion
    // succeeded, so they still match after a failure.
    if (!clock_text_ || clock_ != envelope.vector_clock) {
        auto text = ws::vector_clock_to_canonical(envelope.vector_clock);
        if (!text) return fail(ErrorKind::CorruptData);
        clock_ = envelope.vector_clock;
        clock_text_ = std::move(text).value();
    }
    // Must precede the cast below, which would turn a larger value negative.
    if (envelope.lamport_clock > kLargestSigned) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    const bool tombstone = mutation.kind == ws::MutationKind::Tombstone;
    // The digest covers the payload bytes exactly as given, so callers must pass canonical text.
    // Without a payload the fixed word is hashed, giving all such versions the same digest.
    return rows_.store({mutation.entity_kind, mutation.entity_id, static_cast<std::int64_t>(envelope.lamport_clock),
                        envelope.device_id, envelope.operation_id,
                        util::sha256(payload_json ? *payload_json : std::string_view("tombstone")), *clock_text_,
                        tombstone, payload_json});
}

Result<void> delete_portable_entity_rows(storage::Connection& connection, std::string_view kind,
                                         std::string_view entity_id) {
    // Runs before the settings kinds return, so a bad id fails for them too.
    VANTAREL_TRY(is_valid_utf8_short(entity_id));
    if (kind == "preferences" || kind == "incoming") return {};
    const EntityKindInfo* info = find_entity_kind(kind);
    if (info == nullptr) return fail(ErrorKind::InvalidWorkspaceMetadata);
    const std::string table = quoted_identifier(info->table);
    // The two kinds for which apply_entity_payload writes world links.
    const bool linked = kind == "wall_poster" || kind == "segment";
    VANTAREL_TRY(storage::remove_entity_rows(
        connection,
        {table, entity_id, linked ? std::optional<std::string_view>(kind) : std::nullopt, info->identity_kind}));
    if (kind == "source") VANTAREL_TRY(storage::remove_portable_source_binding(connection, entity_id));
    return {};
}

}  // namespace vantarel::portable::sync
