#pragma once
// The scheme and host of an absolute URL, read the way a browser's URL parser reads them: scheme and
// host lower-cased, IPv4 numbers in dotted form, IPv6 addresses compressed and in brackets. Only what
// the redaction of log text needs; user name, password, port, path, query and fragment are checked
// for well-formedness where they decide whether the URL parses, and then dropped.

#include <optional>
#include <string>
#include <string_view>

namespace vantarel::diagnostics {

struct UrlOrigin {
    std::string scheme;
    std::string host;  // empty when the URL parses but has no host (file:///x, mailto:x)
};

std::optional<UrlOrigin> parse_url_origin(std::string_view text);

}  // namespace vantarel::diagnostics
