#pragma once
// Web links handed to the system browser: only complete http and https addresses, in their normalised
// form, so what opens is what the address parser understood and not the text as sent.

#include <optional>
#include <string>
#include <string_view>

namespace vantarel::url {

inline constexpr std::size_t kMaxWebLinkCharacters = 2048;

// The serialised address of `text` when, after trimming white space, it has at most 2,048 characters,
// no control character, and parses on its own as an http or https address with a host and without a
// user name or password; none otherwise.
std::optional<std::string> normalized_web_link(std::string_view text);

}  // namespace vantarel::url
