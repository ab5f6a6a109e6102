#pragma once
// The time stamps the portable documents carry: RFC 3339 text with milliseconds, in UTC.

#include <string>
#include <string_view>

#include "util/time.hpp"

namespace vantarel::portable {

// The current time as the documents write it.
inline std::string now_text() { return util::format_rfc3339_millis(util::now_unix_millis()); }

// Whether the text is a time stamp the documents accept.
inline bool is_rfc3339(std::string_view text) { return util::parse_rfc3339_millis(text).has_value(); }

}  // namespace vantarel::portable
