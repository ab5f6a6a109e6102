#pragma once
// Text forms shared by error renderings and the diagnostics log.

#include <string>
#include <string_view>

namespace vantarel::safe_text {

// The text as a double-quoted, escaped literal for debug renderings: \" \\ \n \r \t \0, \u{..} for
// other control characters and \xNN for bytes that are not UTF-8.
std::string quoted(std::string_view text);

// ASCII letters lower-cased, every other byte unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace vantarel::safe_text
