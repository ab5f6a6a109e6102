#pragma once
// What every host of the interface offers the application: the desktop window (GTK and WebKitGTK) and the
// loopback host (HTTP and WebSocket on 127.0.0.1). The application fills a ShellApplication and hands it to
// `run`; the shell registers the schemes, serves the embedded assets, runs the set-up step once its main
// window exists, and then delivers every call of the interface to `invoke` until the process ends.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dispatch/host.hpp"
#include "platform/dialogs.hpp"
#include "platform/scheme_messages.hpp"

namespace vantarel::shell {

// The event both hosts send the page for the main window's first close request.
inline constexpr std::string_view kCloseRequestEvent = "vantarel:close-requested";

using Header = platform::SchemeHeader;
using platform::SchemeRequest;
using platform::SchemeResponse;

// Answers one request synchronously on the delivering thread; never leaves a request unanswered.
using SchemeHandler = std::function<SchemeResponse(const SchemeRequest&)>;

// One file of the interface as the shell serves it, already decompressed.
struct Asset {
    std::string_view mime_type;
    std::vector<std::uint8_t> bytes;
};

// The interface's files by path ("/index.html"); none for a path the table does not hold.
using AssetLookup = std::function<std::optional<Asset>(std::string_view path)>;

struct ShellApplication {
    // Registered before the first page load, in this order. Names without "://".
    std::vector<std::pair<std::string, SchemeHandler>> schemes;
    // The interface's files and the content security policy sent with each of them.
    AssetLookup assets;
    std::string content_security_policy;
    // Runs once on the main thread after the main window exists and before any call is delivered.
    // The set-up step ends the process itself when it fails.
    std::function<void(dispatch::Host& host, platform::Dialogs& dialogs)> setup;
    // Every command call of the interface, on the host's main thread (desktop) or its one dispatcher
    // thread (loopback, tests); answered through the invocation's reply callback, possibly later and from
    // another thread.
    std::function<void(dispatch::Invocation invocation)> invoke;
    // Optional, for a host that receives calls on a thread beside its main thread (loopback): takes a
    // call there, unless its command must run on the main thread, while the main thread runs nothing and
    // has nothing queued (`main_thread_idle`), or, whatever it runs, when the command serves the dialogs
    // the page draws itself; false leaves the invocation untouched for `invoke`. Calls are then gated and
    // matched in the order they arrive, and none passes a main-thread command received before it.
    std::function<bool(dispatch::Invocation& invocation, bool main_thread_idle)> invoke_unless_main_thread;
    // Optional, for the same host: answers a call on the thread that received it when its command's answer
    // is known at once (see dispatch::AtOnceBody), while the main thread has nothing queued; false leaves
    // the invocation untouched. Only such answers run side by side with each other; every other call is
    // taken in order as above.
    std::function<bool(dispatch::Invocation& invocation)> answer_at_once;
};

// Where files dropped onto the main window go: `deliver` gets the dropped paths and the drop point in
// interface (CSS) pixels of the web view; `unavailable` is called once if the window cannot take drops.
// Both run on the main thread.
struct NativeDropHandlers {
    std::function<void(std::vector<std::filesystem::path> paths, double client_x, double client_y)> deliver;
    std::function<void()> unavailable;
};

class Shell {
public:
    virtual ~Shell() = default;
    // Called by the set-up step on the main thread: queues the drop target's installation on the main
    // window and answers at once; fails only when the work cannot be queued. A host without a native
    // window has nothing to install.
    virtual Expected<void, std::string> install_native_drop_bridge(NativeDropHandlers handlers) {
        (void)handlers;
        return {};
    }
    // Builds the window or the listener and runs the event loop until the process ends; the process exit
    // status. A shell that cannot be built or started returns its failure text instead.
    virtual Expected<int, std::string> run(ShellApplication application) = 0;
};

}  // namespace vantarel::shell
