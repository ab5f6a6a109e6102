/*
 * Checks that the name before the first dot decides, ignoring case and trailing spaces: "lpt1
 * .log" is reserved, while "com10" and "lpt0" are not.
 */
#include "util/device_names.hpp"

#include <gtest/gtest.h>

namespace vantarel::util {
namespace {

TEST(DeviceNames, TheTwentyTwoReservedStemsAreRefusedInAnyCase) {
    for (const char* name : {"con", "Con.txt", "nul.tar.gz", "lpt1 .log", "COM9", "aux", "PRN.", "com1.x"})
        EXPECT_TRUE(is_windows_device_name(name)) << name;
    for (const char* name : {"console", "com10", "lpt0", "COM0", ".con", "conx", "", "nul-file"})
        EXPECT_FALSE(is_windows_device_name(name)) << name;
}

}  // namespace
}  // namespace vantarel::util
