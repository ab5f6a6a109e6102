#pragma once
// One mutation of another device's envelope, decided and carried out: the stored version is compared
// with the envelope's by the merge rule, two concurrent versions leave a conflict record whichever wins,
// and a winning version is applied (rows deleted, a payload written, a box recorded as a placement
// intent) and then stored as the entity's version.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "json/value.hpp"
#include "portable/active_layout.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

using RoomSet = std::set<std::string, std::less<>>;

// Inside the caller's apply transaction. Rooms whose placement intents changed go into `rooms` when
// given (the caller materialises them later), else they are materialised at once.
// PortableWorkspaceDependencyPending when a box's room or source is neither here nor replayable.
Result<void> merge_incoming_mutation(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                     const records::workspace::ChangeEnvelope& envelope,
                                     const records::workspace::EntityMutation& mutation, RoomSet* rooms);

// Makes sure the entity exists here, replaying its stored winning version when it does not;
// PortableWorkspaceDependencyPending when that is impossible.
Result<void> apply_stored_entity_version(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                         std::string_view kind, std::string_view entity_id);

// The payload of an upsert of any kind but "box", routed to its applier; with the `claimant` version
// whose places are contested (none for a replay of the stored version).
Result<void> apply_incoming_upsert(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                   std::string_view kind, std::string_view entity_id, const json::Value& payload,
                                   const records::workspace::ChangeEnvelope* claimant = nullptr);

}  // namespace vantarel::portable::sync
