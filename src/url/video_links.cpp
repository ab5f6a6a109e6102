/*
 * Takes a video identifier out of a link by parsing the text as a full address and then testing
 * scheme, credentials, port, host and path in turn; the first test that fails ends with nothing.
 * The host picks a family, and the family decides which path shapes are accepted and whether the
 * identifier is read from the path or from the query. is_video_id is the common gate: identifiers
 * taken from links and those put into a preview address both pass it.
 */
#include "url/video_links.hpp"

#include <array>
#include <vector>

#include "util/unicode.hpp"

namespace vantarel::url {

namespace {

enum class Family { Main, ShortLink, NoCookie };

struct KnownHost {
    std::string_view name;
    Family family;
};

// Compared whole, so a subdomain that is not listed here has no family and its links are not
// recognised.
constexpr std::array<KnownHost, 8> kHosts = {{
    {"youtube.com", Family::Main},
    {"www.youtube.com", Family::Main},
    {"m.youtube.com", Family::Main},
    {"music.youtube.com", Family::Main},
    {"youtu.be", Family::ShortLink},
    {"www.youtu.be", Family::ShortLink},
    {"youtube-nocookie.com", Family::NoCookie},
    {"www.youtube-nocookie.com", Family::NoCookie},
}};

constexpr std::string_view kThumbnailHost = "i.ytimg.com";

// Takes the host by value because it is lower-cased in place before the comparison.
std::optional<Family> family_of(std::string host) {
    for (char& c : host) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const KnownHost& known : kHosts) {
        if (known.name == host) return known.family;
    }
    return std::nullopt;
}

// The path's pieces after its leading '/'; none when it has none.
std::optional<std::vector<std::string_view>> path_segments(std::string_view path) {
    if (!path.starts_with('/')) return std::nullopt;
    path.remove_prefix(1);
    // "/embed/abc" gives "embed" and "abc"; "/abc/" gives "abc" and an empty piece, and "/" one
    // empty piece, so a trailing '/' changes the count the callers test. The pieces are views into
    // the caller's text.
    std::vector<std::string_view> segments;
    while (true) {
        const std::size_t slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return segments;
        path.remove_prefix(slash + 1);
    }
}

std::optional<std::string> id_from_watch_query(const Url& address) {
    if (!address.query()) return std::nullopt;
    for (auto& [name, value] : parse_form_urlencoded(*address.query())) {
        // The first "v" decides: "v=bad&v=abcdefghijk" gives nothing, as the second one is not
        // reached.
        if (name != "v") continue;
        if (is_video_id(value)) return std::move(value);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

bool is_video_id(std::string_view text) {
    if (text.size() != 11) return false;
    for (char c : text) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> video_id_from_path_form(const Url& address, std::string_view form) {
    // Kept in a variable because path() returns a new string and the pieces point into it.
    const std::string path = address.path();
    auto segments = path_segments(path);
    if (!segments || segments->size() != 2 || (*segments)[0] != form || !is_video_id((*segments)[1])) {
        return std::nullopt;
    }
    return std::string((*segments)[1]);
}

std::optional<std::string> parse_youtube_video_url(std::string_view text) {
    auto parsed = parse(util::trim_white_space(text));
    if (!parsed) return std::nullopt;
    const Url& address = *parsed;
    if (address.scheme() != "https" && address.scheme() != "http") return std::nullopt;
    // port() is none for the scheme's default, so https with ":443" passes and ":8080" does not.
    if (address.has_credentials() || address.port()) return std::nullopt;
    if (!address.has_host()) return std::nullopt;
    const auto family = family_of(address.host_str());
    if (!family) return std::nullopt;

    switch (*family) {
    case Family::ShortLink: {
        const std::string path = address.path();
        auto segments = path_segments(path);
        if (!segments || segments->size() != 1 || !is_video_id((*segments)[0])) return std::nullopt;
        return std::string((*segments)[0]);
    }
    case Family::Main:
        if (address.path() == "/watch") return id_from_watch_query(address);
        for (std::string_view form : {"shorts", "embed", "live"}) {
            if (auto id = video_id_from_path_form(address, form)) return id;
        }
        return std::nullopt;
    case Family::NoCookie: return video_id_from_path_form(address, "embed");
    }
    return std::nullopt;
}

std::optional<Url> video_thumbnail_url(std::string_view video_id) {
    // The accepted letters hold no '/', '?', '#' or '%', so the identifier stays one path segment
    // of the address built below.
    if (!is_video_id(video_id)) return std::nullopt;
    std::string text = "https://";
    text += kThumbnailHost;
    text += "/vi/";
    text += video_id;
    text += "/hqdefault.jpg";
    auto parsed = parse(text);
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
}

}  // namespace vantarel::url
