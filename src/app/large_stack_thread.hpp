#pragma once
// Runs one piece of work on a new thread with an 8 MiB stack and waits for it: the application's
// configuration is built that way before the shell starts, whatever the main thread's own stack size.

#include <cstddef>
#include <functional>

namespace vantarel::app {

inline constexpr std::size_t kConfigurationStackBytes = 8 * 1024 * 1024;

// Ends the process as an unrecoverable failure ("unable to create thread with 8MiB stack: …") when the
// thread cannot be created.
void run_on_large_stack(const std::function<void()>& work);

}  // namespace vantarel::app
