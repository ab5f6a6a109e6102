#pragma once
// The largest value the signed 64-bit counters of the synchronisation records may hold, as an unsigned
// number for comparing with the unsigned counts read from them.

#include <cstdint>
#include <limits>

namespace vantarel::portable::sync {

inline constexpr std::uint64_t kLargestSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

}  // namespace vantarel::portable::sync
