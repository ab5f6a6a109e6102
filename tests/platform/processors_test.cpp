// The processors the program sizes its worker pools by: those the process may run on.

#include <gtest/gtest.h>
#include <sched.h>

#include "platform/processors.hpp"

namespace vantarel::platform {
namespace {

TEST(UsableProcessors, FollowTheAffinityMaskNotTheMachine) {
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(usable_processor_count(), static_cast<unsigned>(CPU_COUNT(&before)));

    // This thread alone, on the first processor it may use (as `taskset -c N` starts a program).
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(usable_processor_count(), 1u);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(before), &before), 0);
}

}  // namespace
}  // namespace vantarel::platform
