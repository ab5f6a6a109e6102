#pragma once
// The loopback host: the interface over HTTP and one WebSocket on 127.0.0.1, for running without a display
// and for end-to-end tests in a headless browser.
//
// Address and token. `run` listens on 127.0.0.1 (port 0: one the system picks) and, once the set-up step
// has returned (a failed start ends the process before), writes exactly one line to the address output:
//     Vantarel is serving on http://127.0.0.1:<port>/?token=<64 lower-case hex digits>
// The token is 256 bits from the system's random source, new for every run, and compared in constant time.
// Every request must carry it; a request without it, with a Host other than the three below, or with an
// Origin other than the app's own (`http://127.0.0.1:<port>`) gets 403 and has no effect.
//
// What the interface speaks:
//   POST /ipc/<command>      header `X-Vantarel-Token: <token>`, the JSON argument object as the body.
//                            200 with `{"ok":<result>}` or `{"err":<error>}` (the error record, or a text
//                            for arguments that cannot be read and names that match no command).
//   GET  /events             WebSocket carrying every event and channel message, as text frames in the
//                            order they were sent:
//                                {"event":"vantarel:managed-sync","payload":<payload>}
//                                {"channel":<id>,"message":<message>}
//                            The interface sends nothing on it.
//   GET  /<asset path>       the interface's files ("/" is "/index.html"), each with the content security
//                            policy, in which the two scheme sources name the host's port.
//   http://vantarel-source.localhost:<port>/…  and  http://vantarel-media.localhost:<port>/…
//                            the two schemes' requests, handed to their handlers with the token removed.
//
// How the token travels where a page cannot add a header:
//   - The page load `/?token=<token>` sets the cookie `vantarel-token-<port>` (HttpOnly, SameSite=Strict;
//     the port in the name keeps two hosts on one machine apart, since cookies ignore ports). Assets and
//     the WebSocket are then accepted by that cookie; `?token=<token>` on their address works as well.
//   - The scheme hosts are another site than 127.0.0.1, so no cookie of the page reaches an image or video
//     request for them. Their addresses carry the token in the query, `?token=<token>` (or `&token=` after
//     other parameters); the header is accepted as well. The host removes it before the handler sees the
//     request, so the secret never reaches a handler or its log.
//
// A channel argument is named `{"__channel":<id>}`, where <id> is a text of 1 to 128 bytes or a
// non-negative integer that the page chooses unique among its channels (a random text survives reloads
// best); the frames of that channel carry the same <id>. Channel messages and events go to every open
// WebSocket; a send while none is open is refused.
//
// Threads: network I/O on one network thread per processor the process may use (the one that calls `run`
// among them), each connection staying on the one that accepted it, and the event sockets all on the first;
// every call, and the set-up step before the first call, on one dedicated dispatcher thread, except that
// while the dispatcher thread has nothing queued or running a call the application's `answer_at_once`
// answers (a task command's answer known without waiting) is answered on its network thread, and a call
// its `invoke_unless_main_thread` takes (a task command's) goes from its network thread to its task. Those
// answered at once may run side by side; every other call is taken one at a time, so they are gated and
// matched in the order they are taken and none passes a main-thread command taken before it. The scheme
// handlers and asset reads run on a small pool of their own. A call's answer is written by the thread
// that gives it, unless event or channel frames sent before it are still on their way to the event
// sockets. `emit` and channel sends may come from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stop_token>
#include <vector>

#include "platform/dialogs.hpp"
#include "shell/shell.hpp"

namespace vantarel::shell {

struct HttpShellOptions {
    // 0 lets the system choose a free port.
    std::uint16_t port = 0;
    // Where the address line goes; standard output when null.
    std::ostream* address_output = nullptr;
    // What answers the application's dialogs; when null, the page draws them (platform/page_dialogs.hpp):
    // each is sent as the event "vantarel:dialog" and answered through the command `answer_dialog`; while
    // no page is connected, a dialog is refused as DialogUnavailable.
    std::shared_ptr<platform::Dialogs> dialogs;
    // When set, the dialogs are answered from this script instead and the token-protected endpoint
    // `/test/dialogs` is open: POST appends answers, a JSON array of
    //     {"kind":"message","answer":"ok"|"cancel"|"yes"|"no"|"cancelled"|"copied"}
    //     {"kind":"confirm","confirmed":true|false}
    //     {"kind":"folder"|"file"|"saveFile","path":"/chosen/path"|null}
    // and GET answers the dialogs shown so far and the answers left, {"shown":[…],"pending":n}.
    std::shared_ptr<platform::ScriptedDialogs> dialog_script;
    // When set, the token-protected endpoint `POST /test/drops` is open: its body
    //     {"paths":["/dropped/path",…],"clientX":n,"clientY":n}
    // reaches this handler on the dispatcher thread, as a drop onto the window would, and is answered
    // {"ok":null} once queued (400 with the reason for a malformed body).
    std::function<void(std::vector<std::filesystem::path> paths, double client_x, double client_y)> drop_injector;
    // When set, the token-protected endpoint `POST /test/close-request` is open: it sends the page the
    // close request the desktop window sends when the user closes it, and is answered {"ok":null}.
    bool close_request_injection = false;
    // Ends `run` (which then returns 0) when stop is requested; the process's end otherwise.
    std::stop_token stop;
};

std::unique_ptr<Shell> make_http_shell(HttpShellOptions options);

}  // namespace vantarel::shell
