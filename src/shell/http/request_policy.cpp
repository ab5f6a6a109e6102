/*
 * Decides from a request's head alone whether it is admitted and which route it takes, and builds
 * the token, cookie, address line and content policy that go with those rules. The checks in admit
 * run in a fixed order: host, origin, token, form of the target, then route and method. A request
 * without a valid token therefore gets the same 403 whether or not its path exists. The token is
 * cut out of the query before the path is read, so the later steps work on the cleaned target.
 */
#include "shell/http/request_policy.hpp"

#include <array>

#include "util/hex.hpp"
#include "util/random.hpp"
#include "util/sha.hpp"

namespace vantarel::shell::http {

namespace {

constexpr std::string_view kAppHost = "127.0.0.1";
constexpr std::string_view kSourceHost = "vantarel-source.localhost";
constexpr std::string_view kMediaHost = "vantarel-media.localhost";
constexpr std::string_view kTokenParameter = "token";

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Host names compare without regard to ASCII case; the port must be this host's, written plainly.
bool host_is(std::string_view header, std::string_view name, std::uint16_t port) {
    const std::string port_text = std::to_string(port);
    // With the lengths equal, the indexing below stays in range, and a missing port or one with
    // leading zeros is ruled out. For port 8080 the app's host must have 9 + 1 + 4 = 14
    // characters.
    if (header.size() != name.size() + 1 + port_text.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (ascii_lower(header[i]) != name[i]) return false;
    return header[name.size()] == ':' && header.substr(name.size() + 1) == port_text;
}

std::optional<Site> site_of(std::string_view host, std::uint16_t port) {
    if (host_is(host, kAppHost, port)) return Site::App;
    if (host_is(host, kSourceHost, port)) return Site::Source;
    if (host_is(host, kMediaHost, port)) return Site::Media;
    return std::nullopt;
}

// Without a '?' find gives npos, and substr then returns the whole target. The result is a view
// into the argument.
std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

Admission refused(int status) {
    Admission a;
    a.route = Route::Refused;
    a.status = status;
    return a;
}

bool is_get_or_head(std::string_view method) { return method == "GET" || method == "HEAD"; }

}  // namespace

// 32 random bytes become 64 hex digits. A failing random source yields an error and no token at
// all.
Expected<AccessToken, std::string> AccessToken::generate() {
    std::array<std::uint8_t, 32> bytes{};
    if (auto filled = util::random_bytes(bytes); !filled) {
        return Unexpected("the system's random source failed: " + filled.error().message());
    }
    return AccessToken(util::hex_lower(util::ByteView(bytes)));
}

bool AccessToken::matches(std::string_view candidate) const {
    // An empty token matches nothing, not even an empty candidate, which would otherwise compare
    // equal.
    return !text_.empty() && util::constant_time_equal(text_, candidate);
}

std::string app_origin(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

std::string address_line(std::uint16_t port, std::string_view token) {
    std::string line = "Vantarel is serving on ";
    line += app_origin(port);
    line += "/?token=";
    line += token;
    return line;
}

std::string token_cookie_name(std::uint16_t port) { return "vantarel-token-" + std::to_string(port); }

std::string token_cookie(std::uint16_t port, std::string_view token) {
    std::string cookie = token_cookie_name(port);
    cookie += '=';
    cookie += token;
    // No lifetime is given, so this is a session cookie; Path=/ makes the browser send it for
    // assets and the event socket alike.
    cookie += "; Path=/; HttpOnly; SameSite=Strict";
    return cookie;
}

std::string policy_for_port(std::string_view policy, std::uint16_t port) {
    const std::string suffix = ":" + std::to_string(port);
    std::string out;
    // Room for four replacements; more of them only make the string grow.
    out.reserve(policy.size() + 4 * suffix.size());
    std::size_t i = 0;
    while (i < policy.size()) {
        bool replaced = false;
        for (std::string_view host : {kSourceHost, kMediaHost}) {
            const std::string source = "http://" + std::string(host);
            // Near the end compare shortens the range to what is left, so a partial match there is
            // simply unequal.
            if (policy.compare(i, source.size(), source) != 0) continue;
            // Only the whole source: followed by a blank, the end of a directive, or the end.
            const std::size_t end = i + source.size();
            // A source that already has a port or a path is followed by ':' or '/' and is copied
            // unchanged.
            if (end != policy.size() && policy[end] != ' ' && policy[end] != ';') continue;
            out += source;
            out += suffix;
            i = end;
            replaced = true;
            break;
        }
        if (!replaced) out += policy[i++];
    }
    return out;
}

// The first cookie with exactly this name wins, and pairs without '=' are skipped. Only the first
// '=' splits a pair: in "a=1; b=x=y" the value of b is "x=y".
std::optional<std::string_view> cookie_value(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        std::size_t end = header.find(';');
        std::string_view pair = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
        while (!pair.empty() && (pair.front() == ' ' || pair.front() == '\t')) pair.remove_prefix(1);
        while (!pair.empty() && (pair.back() == ' ' || pair.back() == '\t')) pair.remove_suffix(1);
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        if (pair.substr(0, eq) == name) return pair.substr(eq + 1);
    }
    return std::nullopt;
}

// Removes every occurrence of the parameter from the target but returns a value only when there
// was exactly one. "/a?x=1&token=t&y=2" becomes "/a?x=1&y=2" and yields "t"; with two tokens both
// are removed and nothing is returned.
std::optional<std::string> take_query_parameter(std::string& target, std::string_view name) {
    const std::size_t question = target.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::string_view query = std::string_view(target).substr(question + 1);
    std::string kept;
    std::optional<std::string> value;
    int occurrences = 0;
    while (true) {
        std::size_t end = query.find('&');
        std::string_view parameter = query.substr(0, end);
        std::string_view key = parameter.substr(0, parameter.find('='));
        if (key == name) {
            ++occurrences;
            // A bare name without '=' counts as an occurrence with an empty value.
            value = std::string(key.size() < parameter.size() ? parameter.substr(key.size() + 1) : std::string_view{});
        } else if (!parameter.empty()) {
            if (!kept.empty()) kept += '&';
            kept += parameter;
        }
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    // The target changes only after the loop, because query is a view into it; kept and value are
    // copies. Cutting at the '?' drops it too, so "/a?token=t" ends as "/a".
    target.resize(question);
    if (!kept.empty()) target += "?" + kept;
    if (occurrences != 1) return std::nullopt;
    return value;
}

Admission admit(const RequestHead& head, const AdmissionRules& rules) {
    // HTTP/1.1 allows one Host header; a request with more is malformed, whatever the first one says.
    if (head.repeated_host) return refused(400);
    if (!head.host) return refused(403);
    const std::optional<Site> site = site_of(*head.host, rules.port);
    if (!site) return refused(403);
    // Requests from the app's page carry its origin; any other origin is a foreign page. Navigations and
    // plain clients send none.
    if (head.origin && *head.origin != app_origin(rules.port)) return refused(403);

    Admission a;
    a.site = *site;
    a.target = std::string(head.target);
    // Taken out even when the header or the cookie admits the request, so the token does not
    // travel on in the target.
    const std::optional<std::string> query_token = take_query_parameter(a.target, kTokenParameter);
    // A view into a.target, which must stay unchanged while path is in use.
    const std::string_view path = path_of(a.target);
    // Calls and test endpoints accept the token in the header only. A browser attaches cookies by
    // itself, so a cookie must not be enough to run a command.
    const bool header_only = *site == Site::App && (path.starts_with("/ipc/") || path.starts_with("/test/"));

    bool allowed = head.token && rules.token->matches(*head.token);
    if (!allowed && !header_only && query_token && rules.token->matches(*query_token)) {
        allowed = true;
        // Only an app request admitted by its query token gets the cookie; one admitted by the
        // header does not.
        a.set_cookie = *site == Site::App;
    }
    // The last resort, for the app's assets and event socket, whose requests cannot carry the
    // header.
    if (!allowed && *site == Site::App && !header_only && head.cookie) {
        auto cookie = cookie_value(*head.cookie, token_cookie_name(rules.port));
        allowed = cookie && rules.token->matches(*cookie);
    }
    if (!allowed) return refused(403);
    // Only a path is a target here: the absolute form, "*" and anything else not starting with "/" would
    // reach an asset or a scheme handler as something that is no path.
    if (head.target.empty() || head.target.front() != '/') return refused(400);

    // Scheme requests leave here with any method and path, so "/ipc/" has no special meaning on
    // those hosts.
    if (*site != Site::App) {
        a.route = Route::Scheme;
        return a;
    }
    if (path.starts_with("/ipc/")) {
        if (head.method != "POST") return refused(405);
        // Drops the 5 characters of "/ipc/": "/ipc/answer_dialog" gives "answer_dialog", and
        // "/ipc/" alone gives an empty name and 404.
        a.command = std::string(path.substr(5));
        if (a.command.empty()) return refused(404);
        a.route = Route::Call;
        return a;
    }
    if (path == "/events") {
        if (head.method != "GET" || !head.websocket_upgrade) return refused(400);
        a.route = Route::Events;
        return a;
    }
    if (path == "/test/dialogs") {
        // Checked before the method, so a closed endpoint answers 404 just as an unknown test path
        // does.
        if (!rules.dialog_script) return refused(404);
        if (head.method != "GET" && head.method != "POST") return refused(405);
        a.route = Route::DialogScript;
        return a;
    }
    if (path == "/test/drops") {
        if (!rules.drop_injection) return refused(404);
        if (head.method != "POST") return refused(405);
        a.route = Route::DropInjection;
        return a;
    }
    if (path == "/test/close-request") {
        if (!rules.close_request) return refused(404);
        if (head.method != "POST") return refused(405);
        a.route = Route::CloseRequest;
        return a;
    }
    if (path.starts_with("/test/")) return refused(404);
    if (!is_get_or_head(head.method)) return refused(405);
    // The query is not part of the path: "/?token=t" reads "/index.html", and "/app.js?v=2" reads
    // "/app.js".
    a.path = path == "/" ? "/index.html" : std::string(path);
    a.route = Route::Asset;
    return a;
}

}  // namespace vantarel::shell::http
