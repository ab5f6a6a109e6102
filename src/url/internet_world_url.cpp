/*
 * Vets and rewrites the addresses that lead to internet worlds. check_public_https_url tests the
 * trimmed text for length and control characters before parsing, applies the scheme, credential,
 * fragment and host rules to the parsed result, and returns the serialised form.
 * normalize_internet_world_url completes the scheme, sends the serialised address through that
 * check, and parses the answer again to decide whether an index file must be added to the path. A
 * failed step ends in nullopt, and no state is kept between calls.
 */
#include "url/internet_world_url.hpp"

#include <variant>

#include "url/url.hpp"
#include "util/unicode.hpp"

namespace vantarel::url {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ascii_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool ends_with_ascii_ci(std::string_view text, std::string_view suffix) {
    // The size test comes first because the subtraction is unsigned: with a suffix longer than the
    // text it would wrap around and make substr throw.
    return text.size() >= suffix.size() && equals_ascii_ci(text.substr(text.size() - suffix.size()), suffix);
}

bool contains_white_space(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const util::Utf8Step step = util::decode_utf8_step(text, pos);
        if (util::is_white_space(step.scalar)) return true;
        pos += step.length;
    }
    return false;
}

bool is_local_host_name(std::string_view host) {
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    // The dot in the suffix matters: "a.localhost" matches, "notlocalhost" does not.
    return equals_ascii_ci(host, "localhost") || ends_with_ascii_ci(host, ".localhost");
}

bool is_ip_literal(const Host& host) {
    return std::holds_alternative<std::uint32_t>(host.value) || std::holds_alternative<Ipv6Address>(host.value);
}

// The last segment of a path that is not empty ("/a/b/" gives "b").
std::string_view last_non_empty_segment(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> check_public_https_url(std::string_view text) {
    const std::string_view trimmed = util::trim_white_space(text);
    if (util::count_scalars(trimmed) > kMaxInternetAddressCharacters) return std::nullopt;
    // Checked before parsing, which would silently drop tabs and newlines inside the address.
    if (util::contains_control_character(trimmed)) return std::nullopt;
    auto parsed = parse(trimmed);
    if (!parsed || !parsed->has_host()) return std::nullopt;
    if (parsed->scheme() != "https" || parsed->has_credentials() || parsed->fragment()) return std::nullopt;
    if (is_ip_literal(*parsed->host()) || is_local_host_name(parsed->host_str())) return std::nullopt;
    return parsed->href();
}

std::optional<std::string> normalize_internet_world_url(std::string_view text) {
    const std::string_view trimmed = util::trim_white_space(text);
    if (trimmed.empty() || contains_white_space(trimmed)) return std::nullopt;
    std::string address(trimmed);
    // Without the prefix, "example.com:8443/w" would parse with "example.com" as its scheme, since
    // letters and dots are valid scheme characters.
    if (address.find("://") == std::string::npos) address.insert(0, "https://");

    auto typed = parse(address);
    if (!typed) return std::nullopt;
    address = typed->href();
    // Re-parsed below, so that a port that is the https default disappears with the change of scheme.
    if (typed->scheme() == "http") address.insert(4, "s");

    // The length limit counts the serialised text here, so an "é" in the path, written as
    // "%C3%A9", takes six characters.
    auto checked = check_public_https_url(address);
    if (!checked) return std::nullopt;
    auto safe = parse(*checked);
    if (!safe) return std::nullopt;

    const std::string path = safe->path();
    const std::string_view last = last_non_empty_segment(path);
    if (equals_ascii_ci(last, "world.json") || ends_with_ascii_ci(last, ".vantarel") || safe->query())
        return safe->href();

    // No query and no fragment: the serialisation ends with the path, which is replaced.
    std::string href = safe->href();
    href.resize(href.size() - path.size());
    std::string_view folder = path;
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    // Eleven is the length of "/index.html". The slash is part of the match, so "/myindex.html" is
    // kept whole as a folder name.
    if (ends_with_ascii_ci(folder, "/index.html")) folder.remove_suffix(11);
    href.append(folder);
    href.append("/index.vantarel");
    return href;
}

}  // namespace vantarel::url
