/*
 * Copies a world's session rows out to this device's snapshot and replaces those rows from a
 * chosen snapshot. Publishing is the shared last step: the logging variant wraps it, and resuming
 * runs it once the new rows are stored. Success without a workspace is therefore normal for
 * publishing, but not for resuming, which needs the snapshot files.
 */
#include "use_cases/session_publication.hpp"

#include <string>

#include "diagnostics/service.hpp"
#include "portable/session_snapshots.hpp"
#include "storage/workspace_session/workspace_session.hpp"

namespace vantarel::use_cases {

Result<void> publish_workspace_session_snapshot(const storage::LocalState& state, std::string_view world_id) {
    if (!state.workspace_layout) return {};
    const storage::PublishableSession publishable = VANTAREL_TRY(storage::load_publishable_session(state, world_id));
    return portable::publish_portable_session_snapshot(*state.workspace_layout, state.run_id, publishable.session,
                                                       publishable.max_open_items);
}

void publish_workspace_session_or_log(const storage::LocalState& state, std::string_view world_id,
                                      std::string_view context) {
    if (auto published = publish_workspace_session_snapshot(state, world_id); !published)
        diagnostics::record_error_event(context, published.error());
}

Result<records::WorkspaceSessionDto> resume_workspace_session_from_snapshot(const storage::LocalState& state,
                                                                            std::string_view world_id,
                                                                            std::string_view session_ref) {
    // The world is checked before the workspace, so an unsuitable world id gives its own error
    // even while no workspace is open.
    VANTAREL_TRY(storage::require_session_world(state, world_id));
    if (!state.workspace_layout) return fail(ErrorKind::WorkspaceUnavailable);
    const records::workspace::PortableSessionSnapshot snapshot =
        VANTAREL_TRY(portable::read_portable_session_snapshot(*state.workspace_layout, session_ref, world_id));
    records::WorkspaceSessionDto resumed = VANTAREL_TRY(storage::take_up_session_snapshot(state, world_id, snapshot));
    // The local session has already been replaced here. Returning this error would make a finished
    // change look like a failed one, so it is only recorded and the new session is still answered.
    if (auto published = publish_workspace_session_snapshot(state, world_id); !published) {
        diagnostics::record_error_message("workspace_session.portable_publish_after_resume",
                                          "The resumed local session is available, but its portable snapshot could "
                                          "not be refreshed.",
                                          "category=" + std::string(published.error().name()));
    }
    return resumed;
}

}  // namespace vantarel::use_cases
