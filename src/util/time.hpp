#pragma once
// Wall-clock time as signed 64-bit milliseconds since 1970-01-01T00:00:00Z, and its RFC 3339 text.
// Calendar arithmetic is done here on integers (proleptic Gregorian, no leap seconds), so formatting never
// depends on the locale, the time-zone database or gmtime's shared state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/expected.hpp"

namespace vantarel::util {

// Row stamps: the system clock in milliseconds, 0 when the clock stands before the epoch.
std::int64_t now_unix_millis();

// Synchronisation stamps: the system clock in milliseconds, negative before the epoch (floored).
std::int64_t utc_now_millis();

// "YYYY-MM-DDThh:mm:ss.mmmZ" in UTC. Years 0000 to 9999 give exactly that RFC 3339 form; a moment outside
// them (only reachable with a wildly wrong clock) is written in the expanded ISO 8601 year form ("+10000-…",
// "-0001-…") rather than truncated, and parse_rfc3339_millis refuses that text.
std::string format_rfc3339_millis(std::int64_t unix_millis);

struct TimeTextError {
    std::size_t offset;  // where reading stopped
    friend bool operator==(const TimeTextError&, const TimeTextError&) = default;
};

// Any RFC 3339 date-time: date, "T", "t" or a space, hh:mm:ss, an optional fraction of any length, and
// "Z", "z" or a numeric offset ±hh:mm. Second 60 (a leap second) is accepted and lands on the next second.
// The result is truncated to the millisecond below.
Expected<std::int64_t, TimeTextError> parse_rfc3339_millis(std::string_view text);

}  // namespace vantarel::util
