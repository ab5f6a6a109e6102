#pragma once
// A small generator of its own, so that a seed replays the same run on every platform: the randomised
// tests and the benchmarks that replay a seeded run.

#include <cstdint>

namespace vantarel::testing {

struct SeededDraw {
    std::uint64_t state;
    // A number below n.
    std::uint64_t operator()(std::uint64_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % n;
    }
};

}  // namespace vantarel::testing
