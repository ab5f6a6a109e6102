#pragma once
// Recognising links to videos of the YouTube service: the video identifier a link points to, and the
// address of the video's preview image. Pure text rules; a link that is not recognised gives nothing.

#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace vantarel::url {

// Exactly 11 bytes, each an ASCII letter, digit, '_' or '-'.
bool is_video_id(std::string_view text);

// The identifier of the video that `text` links to: a watch page, a short link, or a shorts, embed or
// live path, over http or https, without credentials or a non-default port.
std::optional<std::string> parse_youtube_video_url(std::string_view text);

// The identifier when `address`'s path is exactly "/" + `form` + "/" + identifier.
std::optional<std::string> video_id_from_path_form(const Url& address, std::string_view form);

// "https://i.ytimg.com/vi/<id>/hqdefault.jpg"; none for a text that is no identifier.
std::optional<Url> video_thumbnail_url(std::string_view video_id);

}  // namespace vantarel::url
