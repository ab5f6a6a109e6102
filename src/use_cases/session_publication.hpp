#pragma once
// A world's open items mirrored into this device's session snapshot in the workspace folder, and
// another device's snapshot taken up as the world's local session here: the session's rows on one side
// (storage/workspace_session/workspace_session.hpp), the snapshot files of the portable workspace on
// the other. The session tables stay device-local: neither takes the write gate or leaves an undo step.

#include <string_view>

#include "error/result.hpp"
#include "records/commands/workspace_session.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

// Rewrites this device's snapshot of the world: its session without the items that show device-local
// content. Does nothing while no workspace folder is open; writes nothing to the database.
Result<void> publish_workspace_session_snapshot(const storage::LocalState& state, std::string_view world_id);

// The publication after a change that stands whatever happens to it: a failure is one ERROR record
// under `context`.
void publish_workspace_session_or_log(const storage::LocalState& state, std::string_view world_id,
                                      std::string_view context);

// Replaces the world's items, except those holding a recovery draft, by the items of the snapshot that
// `session_ref` names (under new ids, within this device's limits; those whose object, launch target or
// file reference is missing here come back "unavailable"), then publishes. Answers the new session.
Result<records::WorkspaceSessionDto> resume_workspace_session_from_snapshot(const storage::LocalState& state,
                                                                            std::string_view world_id,
                                                                            std::string_view session_ref);

}  // namespace vantarel::use_cases
