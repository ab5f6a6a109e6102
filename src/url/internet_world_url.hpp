#pragma once
// The addresses an internet world may be opened from: public HTTPS only, without credentials, a
// fragment, a local host name or an IP-literal host. A door or poster that leads to an internet world
// stores the address in its normalised form, so that every later load starts from the same text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantarel::url {

inline constexpr std::size_t kMaxInternetAddressCharacters = 2048;

// The serialised address of `text` when, after trimming white space, it has at most 2,048 characters
// and no control character, and parses on its own as an https address with a host that is neither
// "localhost", a name below ".localhost" (trailing dots ignored, any letter case) nor an IPv4 or IPv6
// literal, and has no user name, password or fragment. A query is allowed. None otherwise.
std::optional<std::string> check_public_https_url(std::string_view text);

// What the user typed as an internet world's address, as it is stored: trimmed; "https://" put in
// front of text without "://"; an http scheme made https; then the rules above. An address naming a
// "world.json" or ".vantarel" file, or carrying a query, is kept as it is; any other points at the
// folder's "index.vantarel" (trailing "/" and a final "/index.html" cut from its path first). None when
// the text is empty, holds white space inside, or breaks a rule.
std::optional<std::string> normalize_internet_world_url(std::string_view text);

}  // namespace vantarel::url
