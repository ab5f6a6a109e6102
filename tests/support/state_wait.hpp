#pragma once
// The one budget for every state a test of real windows waits for (the page's, a window's, the pointer's
// grab), as STATE_WAIT_MS is the browser tests' (e2e/support/waits.js): a loaded machine shows and draws
// windows slowly, and a test that waits for a state only waits as long as the state takes to arrive.

#include <chrono>

namespace vantarel::testing {

inline constexpr std::chrono::milliseconds kStateWait{120'000};

}  // namespace vantarel::testing
