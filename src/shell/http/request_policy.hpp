#pragma once
// Which requests the loopback host takes and where each goes: the Host and Origin checks, the access token
// and where it may travel, and the route of an admitted request. Pure functions of the request's head, so
// the server only carries out the decision.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/expected.hpp"

namespace vantarel::shell::http {

// The largest request body taken (413 beyond it). Argument bodies hold at most a 1 MiB text document,
// which JSON escaping can make a few times larger.
inline constexpr std::uint64_t kRequestBodyLimit = 16u * 1024 * 1024;

// The per-run secret: 32 bytes from the system's random source as 64 lower-case hex digits.
class AccessToken {
public:
    static Expected<AccessToken, std::string> generate();
    // For tests: a token with a known text.
    explicit AccessToken(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    // Constant time in the candidate's contents.
    bool matches(std::string_view candidate) const;

private:
    std::string text_;
};

// The three sites the host serves, told apart by the Host header.
enum class Site : std::uint8_t { App, Source, Media };

// "http://127.0.0.1:<port>"
std::string app_origin(std::uint16_t port);
// "Vantarel is serving on http://127.0.0.1:<port>/?token=<token>"
std::string address_line(std::uint16_t port, std::string_view token);
// "vantarel-token-<port>"
std::string token_cookie_name(std::uint16_t port);
// The Set-Cookie value that the page load answers with.
std::string token_cookie(std::uint16_t port, std::string_view token);
// The policy with each of the two scheme sources bound to this host's port
// ("http://vantarel-source.localhost" → "http://vantarel-source.localhost:<port>").
std::string policy_for_port(std::string_view policy, std::uint16_t port);

// The head of one request as far as admission needs it.
struct RequestHead {
    std::string_view method;
    std::string_view target;  // path and query as sent
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> token;   // the X-Vantarel-Token header
    std::optional<std::string_view> cookie;  // the Cookie header
    bool websocket_upgrade = false;
    bool repeated_host = false;  // more than one Host header: which one names the site is not for us to pick
};

enum class Route : std::uint8_t {
    Refused,        // answer `status` and nothing else
    Call,           // POST /ipc/<command>
    Events,         // the WebSocket
    Asset,          // an interface file at `path`
    DialogScript,   // GET or POST /test/dialogs
    DropInjection,  // POST /test/drops
    CloseRequest,   // POST /test/close-request
    Scheme,         // a request to one of the two scheme sites
};

struct Admission {
    Route route = Route::Refused;
    int status = 200;  // the refusal's status when refused
    Site site = Site::App;
    std::string command;      // Call
    std::string path;         // Asset: the table's key
    std::string target;       // the target without the token parameter (what a scheme handler sees)
    bool set_cookie = false;  // the token came in the page address: answer with the cookie
};

struct AdmissionRules {
    std::uint16_t port = 0;
    const AccessToken* token = nullptr;
    bool dialog_script = false;   // /test/dialogs is open
    bool drop_injection = false;  // /test/drops is open
    bool close_request = false;   // /test/close-request is open
};

Admission admit(const RequestHead& head, const AdmissionRules& rules);

// The value of the cookie `name` in a Cookie header.
std::optional<std::string_view> cookie_value(std::string_view header, std::string_view name);

// Removes every `name=…` parameter from the target's query and answers its value when it occurs exactly
// once (a repeated parameter answers none, so an ambiguous address is never taken).
std::optional<std::string> take_query_parameter(std::string& target, std::string_view name);

}  // namespace vantarel::shell::http
