/*
 * Reduces a URL to owned scheme and host strings; text that does not parse gives nullopt.
 */
#include "diagnostics/url_origin.hpp"

#include "url/url.hpp"

namespace vantarel::diagnostics {

std::optional<UrlOrigin> parse_url_origin(std::string_view text) {
    auto parsed = url::parse(text);
    if (!parsed) return std::nullopt;
    // Copied, since parsed dies on return.
    return UrlOrigin{std::string(parsed->scheme()), parsed->has_host() ? parsed->host_str() : std::string()};
}

}  // namespace vantarel::diagnostics
