#pragma once
// A test that cannot run here (a program not built, a tool not installed) skips on a developer's machine
// and fails under CI (the CI variable set, as CI services set it and .ci/run does), where it is a fault to
// mend rather than a pass.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace vantarel::testing {

inline bool in_ci() {
    const char* ci = std::getenv("CI");
    if (ci == nullptr) return false;
    const std::string_view value = ci;
    return !value.empty() && value != "0" && value != "false" && value != "FALSE";
}

}  // namespace vantarel::testing

// Ends the test: a skip, or under CI a failure, saying `why` (anything a std::string is built from).
#define CANNOT_RUN(why)                                                             \
    switch (0)                                                                      \
    case 0:                                                                         \
    default:                                                                        \
        if (const std::string cannot_run_why = (why); ::vantarel::testing::in_ci()) \
            FAIL() << cannot_run_why << " (under CI a test that cannot run fails)"; \
        else                                                                        \
            GTEST_SKIP() << cannot_run_why
