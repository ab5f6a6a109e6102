/*
 * Splits a text at white space, replaces the tokens that look like a path, a URL or a secret, and
 * joins the results with single spaces. Some markers condemn the whole text, so they are looked
 * for before the split. A token that announces a secret value also hides the one after it,
 * whatever that looks like.
 */
#include "diagnostics/redaction.hpp"

#include <array>
#include <vector>

#include "diagnostics/url_origin.hpp"
#include "error/safe_text.hpp"
#include "util/unicode.hpp"

namespace vantarel::diagnostics {
namespace {

constexpr std::string_view kSensitiveContext = "[redacted sensitive context]";
constexpr std::string_view kRedactedPath = "[redacted-path]";
constexpr std::string_view kRedactedUrl = "[redacted-url]";
constexpr std::string_view kRedactedSecret = "[redacted-secret]";
constexpr std::size_t kTokenLimit = 8192;

constexpr std::array<std::string_view, 3> kSensitiveMarkers{"authorization:", "bearer ", "backtrace"};
// Searched for in lower-cased text, so the entries must be lower case themselves.
constexpr std::array<std::string_view, 6> kSecretMarkers{
    "password=", "password:", "token=", "token:", "api_key", "apikey"};

bool contains_any(std::string_view text, auto const& needles) {
    for (std::string_view n : needles)
        if (text.find(n) != std::string_view::npos) return true;
    return false;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A drive letter with colon and slash, a leading double backslash, or '/' with something after it;
// a lone "/" is kept.
bool is_absolute_path(std::string_view t) {
    if (t.size() >= 3 && is_ascii_letter(t[0]) && t[1] == ':' && (t[2] == '\\' || t[2] == '/')) return true;
    if (t.size() >= 2 && t[0] == '\\' && t[1] == '\\') return true;
    return t.size() > 1 && t[0] == '/';
}

bool is_url_punctuation(char c) { return c == '(' || c == ')' || c == ',' || c == ';' || c == '[' || c == ']'; }

std::string redact_url(std::string_view token) {
    while (!token.empty() && is_url_punctuation(token.front())) token.remove_prefix(1);
    while (!token.empty() && is_url_punctuation(token.back())) token.remove_suffix(1);
    auto origin = parse_url_origin(token);
    if (!origin || origin->host.empty()) return std::string(kRedactedUrl);
    return origin->scheme + "://" + origin->host + "/[redacted]";
}

bool is_secret(std::string_view token) { return contains_any(safe_text::ascii_lower(token), kSecretMarkers); }

// "password: hunter2" and "Token= abc" carry their value in the next token; it is a secret too.
bool announces_value(std::string_view token) {
    if (token.empty() || (token.back() != ':' && token.back() != '=')) return false;
    return is_secret(token);
}

// The views point into `text`, which must outlive them. Ill-formed bytes belong to a token, and a
// run of white space yields no empty tokens.
std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
        const util::Utf8Step step = util::decode_utf8_step(text, i);
        const bool space = step.valid && util::is_white_space(step.scalar);
        if (space && start != std::string_view::npos) {
            tokens.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = i;
        }
        i += step.length;
    }
    if (start != std::string_view::npos) tokens.push_back(text.substr(start));
    return tokens;
}

}  // namespace

std::string redact_diagnostic_token(std::string_view token) {
    if (is_absolute_path(token)) return std::string(kRedactedPath);
    if (token.find("://") != std::string_view::npos) return redact_url(token);
    if (is_secret(token)) return std::string(kRedactedSecret);
    const std::string cleaned = util::replace_control_characters(token, "");
    return std::string(util::truncate_scalars(cleaned, kTokenLimit));
}

std::string redact_diagnostic_details(std::string_view text) {
    // This needs the unsplit text: "bearer " ends in a space, which no token can contain.
    if (contains_any(safe_text::ascii_lower(text), kSensitiveMarkers)) return std::string(kSensitiveContext);
    std::string out;
    bool value_follows = false;
    // Not the same as `out` being empty: a token of control characters alone can leave nothing,
    // yet the next still gets its space.
    bool first = true;
    for (std::string_view token : split_white_space(text)) {
        if (!first) out.push_back(' ');
        first = false;
        // "password: hunter2 failed" becomes "[redacted-secret] [redacted-secret] failed", as the
        // flag covers one token.
        if (value_follows) {
            out += kRedactedSecret;
            value_follows = false;
            continue;
        }
        out += redact_diagnostic_token(token);
        value_follows = announces_value(token);
    }
    return out;
}

}  // namespace vantarel::diagnostics
