#include "util/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vantarel::util {
namespace {

TEST(Random, FillsBuffersLargerThanOneKernelRead) {
    // getrandom returns at most 256 bytes per call for some requests; the whole buffer must still be filled.
    std::vector<std::uint8_t> a(4096, 0), b(4096, 0);
    ASSERT_TRUE(random_bytes(a));
    ASSERT_TRUE(random_bytes(b));
    EXPECT_NE(a, b);
    // A zero-filled tail would show a short read reported as success.
    EXPECT_TRUE(std::any_of(a.end() - 64, a.end(), [](std::uint8_t x) { return x != 0; }));
    EXPECT_TRUE(random_bytes(std::span<std::uint8_t>()));
}

}  // namespace
}  // namespace vantarel::util
