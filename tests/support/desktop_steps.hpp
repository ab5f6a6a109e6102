#pragma once
// Steps every desktop flow takes: the program started (or the test skipped where it cannot run), and the
// default world opened from the picker.

#include <gtest/gtest.h>

#include <chrono>

#include "support/desktop_program.hpp"

namespace vantarel::testing {

// Settles the room after a change: the window draws WebGL through software.
inline constexpr std::chrono::milliseconds kDesktopSettle{2500};

#define START_DESKTOP(program, name, ...)                                                    \
    if (auto why = ::vantarel::testing::DesktopProgram::unavailable()) GTEST_SKIP() << *why; \
    if (auto failed = (program).start(name __VA_OPT__(, ) __VA_ARGS__)) FAIL() << *failed

// "Open world" on the picker, then the room's canvas drawn and settled.
inline void open_world(DesktopProgram& program) {
    using namespace std::chrono_literals;
    const auto open = program.centre_of(".vt-picker button.vt-primary", 30s);
    ASSERT_TRUE(open) << "no picker; the program said:\n" << program.output();
    program.click(*open);
    ASSERT_TRUE(program.wait_for("return document.querySelector('main canvas, canvas') !== null", 30s))
        << "the room did not open";
    DesktopProgram::pause(kDesktopSettle);
}

}  // namespace vantarel::testing
