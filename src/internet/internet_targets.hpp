#pragma once
// Which road an internet world address takes: a query page converted directly, the page that stands
// for the folder of an "index.vantarel" package, and a downloaded "package" that is really a web page.
// Text and bytes only; nothing here touches the network.

#include <filesystem>
#include <optional>

#include "error/result.hpp"
#include "url/url.hpp"

namespace vantarel::internet {

// A page with a query (an empty one counts) whose last non-empty path segment names no world file.
bool is_query_page_url(const url::Url& address);

// For a package address ending in "index.vantarel" (any ASCII case) and without a query, the folder
// page that would have held it, fragment dropped; none for any other address. InvalidInternetWorldUrl
// when the text is no absolute address.
Result<std::optional<url::Url>> index_package_page_url(std::string_view address);

// Whether the first 4096 bytes of the file begin, after blanks and a byte-order mark, with "<" and
// hold an HTML marker. InternetWorldNetwork when the file cannot be opened or read.
Result<bool> looks_like_html(const std::filesystem::path& file);

}  // namespace vantarel::internet
