#pragma once
// Writes the payload of one incoming entity into this device's rows: the entity's row (only the portable
// columns the payload carries), then the rows its extension members carry. Runs inside the caller's
// transaction. With a `claimant` (the version being applied) the places the row asks for are settled
// first (portable/sync/contested_places.hpp), and a displaced row is not written.

#include <string_view>

#include "error/result.hpp"
#include "json/value.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

// InvalidWorkspaceMetadata for an unknown kind, a payload that is no object, a member that is neither a
// portable column nor an extension member of the kind (device-local columns included), or a failed
// shape check; PortableWorkspaceDependencyPending when a poster's segment is not here yet;
// PortableWorkspaceLimitExceeded for more than 8 faces; Database when a statement fails.
Result<void> apply_entity_payload(storage::Connection& connection, std::string_view kind, std::string_view entity_id,
                                  const json::Value& payload,
                                  const records::workspace::ChangeEnvelope* claimant = nullptr);

}  // namespace vantarel::portable::sync
