/*
 * Follows one path in all five commands: find the active workspace, call the portable workspace
 * service, wrap its result with answer. Without an active workspace a command ends in
 * WorkspaceUnavailable before the service is reached. The two commands that write also pass the
 * run id from the local state as the app session id, so the interface cannot choose it.
 */
#include "commands/workspace/presence_commands.hpp"

#include "dispatch/command_answers.hpp"
#include "records/commands/presence.hpp"

namespace vantarel::commands {

using dispatch::answer;
using dispatch::Failure;
using dispatch::LocalState;
using dispatch::PortableWorkspaceService;

namespace {

// The active workspace; decided after every argument has decoded.
Expected<const storage::WorkspaceLayout*, Failure> active_workspace(const CommandCall& call) {
    // The call must carry local access with a state; neither pointer is tested here.
    const LocalState& state = *call.local_access->state;
    if (!state.workspace_layout) return Unexpected(Failure::from(CoreError(ErrorKind::WorkspaceUnavailable)));
    // Points into the local state instead of copying the layout, so it is valid only while that
    // state keeps its layout. The commands use it within the same call and do not store it.
    return &*state.workspace_layout;
}

PortableWorkspaceService& portable(const CommandCall& call) { return *call.states().portable_workspace; }

}  // namespace

Outcome get_device_presence_settings_arm(CommandCall& call) {
    const auto* workspace = VANTAREL_TRY(active_workspace(call));
    return answer(portable(call).load_device_presence_settings(*workspace));
}

Outcome update_device_presence_settings_arm(CommandCall& call, std::string device_name, bool share_presence) {
    const auto* workspace = VANTAREL_TRY(active_workspace(call));
    return answer(portable(call).save_device_presence_settings(*workspace, device_name, share_presence,
                                                               call.local_access->state->run_id));
}

Outcome update_device_presence_arm(CommandCall& call, records::DevicePresenceUpdateInput input) {
    const auto* workspace = VANTAREL_TRY(active_workspace(call));
    return answer(portable(call).write_device_presence(*workspace, call.local_access->state->run_id, input));
}

Outcome list_device_presence_arm(CommandCall& call) {
    const auto* workspace = VANTAREL_TRY(active_workspace(call));
    return answer(portable(call).collect_device_presence(*workspace));
}

Outcome list_portable_sessions_arm(CommandCall& call, std::string world_id) {
    const auto* workspace = VANTAREL_TRY(active_workspace(call));
    return answer(portable(call).collect_portable_sessions(*workspace, world_id));
}

}  // namespace vantarel::commands
