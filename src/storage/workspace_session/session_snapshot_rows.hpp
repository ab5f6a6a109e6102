#pragma once
// The rows a world's session snapshot is made from, and the rows another device's snapshot becomes when
// this device takes it up (use_cases/session_publication.hpp reads and writes the snapshot files). The
// session tables stay device-local: neither takes the write gate or leaves an undo step.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/workspace_session.hpp"
#include "records/workspace/session.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// The world's session as this device publishes it, and the limit of open items it publishes.
struct PublishableSession {
    records::WorkspaceSessionDto session;
    std::int32_t max_open_items = 0;
};

// The world's session without the items that show device-local content (the active item cleared when it
// is one of them), read in one read with the device-local ids and the limit.
Result<PublishableSession> load_publishable_session(const LocalState& state, std::string_view world_id);

// InvalidWorkspaceItem unless the world id is a UUID; NotFound for a world that does not exist.
Result<void> require_session_world(const LocalState& state, std::string_view world_id);

// Replaces the world's items, except those holding a recovery draft, by the snapshot's items (under new
// ids, within this device's limits; those whose object, launch target or file reference is missing here
// come back "unavailable"), in one transaction. Answers the new session.
Result<records::WorkspaceSessionDto> take_up_session_snapshot(
    const LocalState& state, std::string_view world_id, const records::workspace::PortableSessionSnapshot& snapshot);

}  // namespace vantarel::storage
