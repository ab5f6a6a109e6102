#pragma once
// The desktop host: one GtkWindow "main" holding a WebKitGTK web view that shows the embedded interface.
//
// Addresses: the interface is served on `vantarel-app://localhost/` (with the content security policy on
// every answer); local media on `vantarel-source://localhost/<id>` and internet-session files on
// `vantarel-media://localhost/…`, answered through ShellApplication::schemes.
//
// The page-side bridge, injected before any script of the interface runs, only into the main frame and
// only while it shows the app's own origin. It defines `window.__vantarel`:
//   platform                      "gtk"
//   sourceBase, mediaBase         the two media address bases above
//   invoke(command, args?)        → Promise: resolves with the command's parsed result, rejects with its
//                                 parsed failure value (the error record, or a plain text)
//   listen(event, handler)        → Promise of an unlisten function; handler(payload) per core event.
//                                 Listening for "vantarel:close-requested" makes the first close request
//                                 of the window such an event instead of a close; the page then closes
//                                 the window through the command close_application_window
//   channel(onmessage)            → a per-call channel: pass it as an argument (it serialises as
//                                 {"__channel": n}); `onmessage` may be replaced; close() tells the core
//                                 that no more messages are wanted
//   message(text, options?)       → Promise of "Ok" | "Cancel" | "Yes" | "No": a native message dialog;
//                                 options { title, kind: "info" | "warning" | "error",
//                                 buttons: "Ok" | "OkCancel" | "YesNo" | "YesNoCancel" }
// window.alert and window.confirm show native dialogs as well.
//
// Calls are accepted only from that bridge: each carries a per-run token that only the bridge holds, and
// the view must be showing the app's origin; anything else is refused without reaching the dispatcher.

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/dialogs.hpp"
#include "shell/shell.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace vantarel::shell {

struct GtkShellOptions {
    // Answers the core's dialogs and the page's alert/confirm in place of native ones (tests).
    platform::Dialogs* dialogs = nullptr;
    // Called on the main thread whenever the main frame has finished loading (tests drive the page).
    std::function<void(WebKitWebView* view)> on_load_finished;
    // Builds with test hooks only: where the page probe listens for a test's scripts (gtk/page_probe.hpp);
    // empty for none.
    std::filesystem::path page_probe_socket;
    // Builds with test hooks only: each answer of a media scheme is noted on standard error (scheme,
    // method, asked range, status and length; never the address, which names the lent file), so that a
    // test sees how the page read a file.
    bool log_media_answers = false;
};

// True when a display can be opened (GTK initialises on it).
bool display_available();

std::unique_ptr<Shell> make_gtk_shell(GtkShellOptions options = {});

}  // namespace vantarel::shell
