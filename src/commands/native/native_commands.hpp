#pragma once
// The commands of the desktop integration that run on the main thread: terminal sessions, program windows
// docked into the world, files dropped onto the window, mouse look and the release of lent media. Each
// takes its arguments and the state objects the table declared, calls its service and answers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/argument_types.hpp"
#include "dispatch/command_call.hpp"
#include "records/commands/selection_inputs.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Opens (or reattaches to) the terminal session of a terminal poster of the active world, after the
// user has acknowledged the terminal safety notice once on this device.
Outcome terminal_open(CommandCall& call, std::string poster_id, dispatch::TerminalExtent cols,
                      dispatch::TerminalExtent rows, bool confirm_safety, dispatch::ChannelArgument sender_argument);
// Hands typed input (`data`, bytes 0 to 255) to a terminal session. Empty input is written nowhere and
// answers null without looking the session up.
Outcome terminal_write_arm(CommandCall& call, std::string session_id, std::vector<std::uint8_t> data);
Outcome terminal_resize_arm(CommandCall& call, std::string session_id, dispatch::TerminalExtent cols,
                            dispatch::TerminalExtent rows);
Outcome terminal_restart_arm(CommandCall& call, std::string session_id, dispatch::TerminalExtent cols,
                             dispatch::TerminalExtent rows);
Outcome terminal_stop_arm(CommandCall& call, std::string session_id);

// Program-window portals. Open and the three that end or pause a session run as tasks, their window
// work on the task's own thread; redock, resume and abandon run on the main thread.
Outcome native_app_portal_open(CommandCall& call, std::string poster_id, records::AppPortalBoundsDto bounds);
Outcome native_app_portal_redock_arm(CommandCall& call, std::string session_id, records::AppPortalBoundsDto bounds);
Outcome native_app_portal_resume_arm(CommandCall& call, std::string session_id, records::AppPortalBoundsDto bounds);
Outcome native_app_portal_return_to_world(CommandCall& call, std::string session_id);
Outcome native_app_portal_detach(CommandCall& call, std::string session_id);
Outcome native_app_portal_close_program(CommandCall& call, std::string session_id);
// Answers null whenever its arguments decoded.
Outcome native_app_portal_abandon_arm(CommandCall& call, std::string session_id);

// Answers the new subscription identifier as a JSON string.
Outcome subscribe_external_drops_arm(CommandCall& call, dispatch::ChannelArgument channel_argument);
Outcome unsubscribe_external_drops_arm(CommandCall& call, std::string subscription_id);
Outcome cancel_external_drop_arm(CommandCall& call, std::string drop_id);

// Mouse look on the calling window; a failing window step answers the window's message as plain text.
Outcome set_native_look_mode_arm(CommandCall& call, bool active);
Outcome recenter_native_look_arm(CommandCall& call);

// The page's own dialogs (hosts without native ones): one folder's entries for its chooser, `path` null
// for the Documents folder; and the page's answer to the dialog `requestId`, the chosen `path` of a
// picker or the `button` ("Ok", "Cancel", "Yes", "No"; "Copied" for an OK whose text the page copied) of
// a message, neither when it was cancelled.
Outcome list_folder_arm(CommandCall& call, const std::optional<std::string>& path, bool show_hidden);
Outcome answer_dialog_arm(CommandCall& call, const std::string& id, const std::optional<std::string>& path,
                          const std::optional<std::string>& button);

// Both media releases: `mediaId` in any usual UUID text form.
Outcome release_media_arm(CommandCall& call, std::string media_id);

}  // namespace vantarel::commands
