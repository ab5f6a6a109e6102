#pragma once
// The commands of the desktop integration that run on the main thread: terminal sessions, program windows
// docked into the world, files dropped onto the window, mouse look and the release of lent media. Each
// takes the state objects the table declared, reads its arguments, calls its service and answers.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Opens (or reattaches to) the terminal session of a terminal poster of the active world, after the
// user has acknowledged the terminal safety notice once on this device.
Outcome terminal_open(CommandCall& call);
// Hands typed input (`data`, bytes 0 to 255) to a terminal session. Empty input is written nowhere and
// answers null without looking the session up.
Outcome terminal_write_arm(CommandCall& call);
Outcome terminal_resize_arm(CommandCall& call);
Outcome terminal_restart_arm(CommandCall& call);
Outcome terminal_stop_arm(CommandCall& call);

// Program-window portals. Open and the three that end or pause a session run as tasks, their window
// work on the task's own thread; redock, resume and abandon run on the main thread.
Outcome native_app_portal_open(CommandCall& call);
Outcome native_app_portal_redock_arm(CommandCall& call);
Outcome native_app_portal_resume_arm(CommandCall& call);
Outcome native_app_portal_return_to_world(CommandCall& call);
Outcome native_app_portal_detach(CommandCall& call);
Outcome native_app_portal_close_program(CommandCall& call);
// Answers null whenever its arguments decoded.
Outcome native_app_portal_abandon_arm(CommandCall& call);

// Answers the new subscription identifier as a JSON string.
Outcome subscribe_external_drops_arm(CommandCall& call);
Outcome unsubscribe_external_drops_arm(CommandCall& call);
Outcome cancel_external_drop_arm(CommandCall& call);

// Mouse look on the calling window; a failing window step answers the window's message as plain text.
Outcome set_native_look_mode_arm(CommandCall& call);
Outcome recenter_native_look_arm(CommandCall& call);

// The page's own dialogs (hosts without native ones): one folder's entries for its chooser, `path` null
// for the Documents folder; and the page's answer to the dialog `requestId`, the chosen `path` of a
// picker or the `button` ("Ok", "Cancel", "Yes", "No"; "Copied" for an OK whose text the page copied) of
// a message, neither when it was cancelled.
Outcome list_folder_arm(CommandCall& call);
Outcome answer_dialog_arm(CommandCall& call);

// Both media releases: `mediaId` in any usual UUID text form.
Outcome release_media_arm(CommandCall& call);

}  // namespace vantarel::commands
