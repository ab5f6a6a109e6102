#pragma once
// A seam for tests, present only in builds made for testing: a Unix socket on which a test that drives
// the real program's window (as a user does, through the X server) runs a script in the page to read its
// state or wait for it. One request per connection: the body of an async function, ended by closing the
// sending side; the answer is "ok " and the function's result as JSON text, or "error " and why.
// Opened only when the program runs with --test-hooks and the test names the socket.

#include <filesystem>
#include <memory>

typedef struct _WebKitWebView WebKitWebView;

namespace vantarel::shell::gtk {

class PageProbe {
public:
    virtual ~PageProbe() = default;
};

// Listens on `socket` for scripts to run in `view`'s page; none (said on standard error) where the socket
// cannot be made, and always none in a build without test hooks.
std::unique_ptr<PageProbe> open_page_probe(WebKitWebView* view, const std::filesystem::path& socket);

}  // namespace vantarel::shell::gtk
