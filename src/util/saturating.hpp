#pragma once
// Counters that stop at their largest value instead of wrapping.

#include <cstdint>
#include <limits>

namespace vantarel::util {

// a + b, or the largest value when the sum would not fit.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace vantarel::util
