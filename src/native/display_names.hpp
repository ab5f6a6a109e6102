#pragma once
// Names of the user's files as the interface shows them: always well-formed text, of bounded length,
// without control characters, never blank.

#include <cstddef>
#include <string>
#include <string_view>

namespace vantarel::native {

// The raw name as text (ill-formed bytes become U+FFFD), its first `max_scalars` characters, every
// control character (U+0000-001F, U+007F-009F) replaced by U+FFFD. Inner and outer white space is kept.
std::string clean_display_text(std::string_view raw_name, std::size_t max_scalars);

}  // namespace vantarel::native
