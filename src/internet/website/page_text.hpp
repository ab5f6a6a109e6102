#pragma once
// The small exact text operations around a page: plain text out of a fragment that may hold tags and
// character references, the https address a page reference stands for, the extension a linked medium
// is saved under, and the image references of background declarations.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internet/website/converted_page.hpp"
#include "url/url.hpp"

namespace vantarel::internet::website {

// Tags dropped, a few character references decoded, white space collapsed to single spaces, then the
// first `max_chars` characters kept.
std::string clean_page_text(std::string_view text, std::size_t max_chars);

// Texts that are clean page texts already, as one line of at most `max_chars` characters: what cleaning
// their join with blank lines gives, without cleaning them a second time (a reference decoded once,
// "&lt;b&gt;" shown as "<b>", would be taken for markup and dropped, or decoded again).
std::string join_clean_page_texts(const std::vector<std::string>& texts, std::size_t max_chars);

// The public https address a page reference denotes against `base`: http is upgraded, the fragment
// dropped; anything that is not an https address of a named, non-local host without credentials, or
// that holds control characters or is over 2,048 bytes, gives none.
std::optional<url::Url> resolve_page_url(const url::Url& base, std::string_view reference);

// The ASCII-lower-cased extension of the last segment of a URL path ("" when it has none): the text
// after its last "."; a trailing "/" is ignored and a segment whose only "." leads has none.
std::string url_path_extension(const url::Url& address);

// The kind of medium a link to `address` points at, from its extension; none for other links.
std::optional<PageMediaKind> linked_media_kind(const url::Url& address);

// The extension a downloaded medium is saved under: from the response's media type when it is one of
// the known ones, else from the address when that fits the kind; none otherwise.
std::optional<std::string> classify_linked_media_extension(PageMediaKind kind, const url::Url& address,
                                                           std::string_view response_media_type);

// True for a declaration whose property name holds "background".
bool is_background_declaration(std::string_view declaration);

// At most 16 url(...) references of a style text, in order, without quotes; empty and data: ones left out.
std::vector<std::string> css_url_references(std::string_view css_text);

// The background references of a style text (at most 16), read declaration by declaration.
std::vector<std::string> css_background_urls(std::string_view css_text);

}  // namespace vantarel::internet::website
