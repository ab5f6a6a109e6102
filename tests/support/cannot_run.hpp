#pragma once
// A test that cannot run here (a program not built, a tool not installed) fails, saying why: the test
// command builds the program and the set-up installs the tools, so a test that cannot run is a fault to
// mend, never a pass or a skip.

#include <gtest/gtest.h>

#include <string>

// Ends the test with a failure saying `why` (anything a std::string is built from).
#define CANNOT_RUN(why) FAIL() << std::string(why) << " (a test that cannot run fails)"
