#pragma once
// The stored version of every synchronised entity (who wrote its current state, under which clocks,
// its payload and digest), the tombstones of deleted ones, and the removal of an entity's rows when its
// deletion wins.

#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/sync_state.hpp"

namespace vantarel::portable::sync {

// Records the envelope's version of the mutation's entity, replacing the stored one (the caller decided
// that it wins). CorruptData when the payload or clock cannot be written as JSON,
// PortableWorkspaceLimitExceeded for a Lamport clock past the signed 64-bit range, Database otherwise.
Result<void> store_entity_version(storage::Connection& connection, const records::workspace::ChangeEnvelope& envelope,
                                  const records::workspace::EntityMutation& mutation);

// The same for many mutations on one connection, its statements prepared once. `keys` as
// storage::EntityVersionStore says: Read only where nothing else changes tombstones meanwhile.
class EntityVersionWriter {
public:
    using TombstoneKeys = storage::EntityVersionStore::TombstoneKeys;
    explicit EntityVersionWriter(storage::Connection& connection, TombstoneKeys keys = TombstoneKeys::Unread)
        : rows_(connection, keys) {}
    Result<void> store(const records::workspace::ChangeEnvelope& envelope,
                       const records::workspace::EntityMutation& mutation);
    // The same with the payload's canonical text already at hand (none for a tombstone).
    Result<void> store(const records::workspace::ChangeEnvelope& envelope,
                       const records::workspace::EntityMutation& mutation,
                       std::optional<std::string_view> payload_json);

private:
    storage::EntityVersionStore rows_;
    // The canonical text of the last vector clock written, which every mutation of an envelope shares.
    records::workspace::VectorClock clock_;
    std::optional<std::string> clock_text_;
};

// Deletes the entity's row and the world links, identity and binding that belong to it. The settings
// rows are never deleted. InvalidWorkspaceMetadata for a bad id or an unknown kind.
Result<void> delete_portable_entity_rows(storage::Connection& connection, std::string_view kind,
                                         std::string_view entity_id);

}  // namespace vantarel::portable::sync
