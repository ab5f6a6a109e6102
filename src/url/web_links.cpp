#include "url/web_links.hpp"

#include "url/url.hpp"
#include "util/unicode.hpp"

namespace vantarel::url {

std::optional<std::string> normalized_web_link(std::string_view text) {
    const std::string_view trimmed = util::trim_white_space(text);
    if (util::count_scalars(trimmed) > kMaxWebLinkCharacters) return std::nullopt;
    // Checked before parsing, which would silently drop tabs and newlines inside the address.
    if (util::contains_control_character(trimmed)) return std::nullopt;
    auto parsed = parse(trimmed);
    if (!parsed) return std::nullopt;
    if (parsed->scheme() != "http" && parsed->scheme() != "https") return std::nullopt;
    if (!parsed->has_host() || parsed->has_credentials()) return std::nullopt;
    return parsed->href();
}

}  // namespace vantarel::url
