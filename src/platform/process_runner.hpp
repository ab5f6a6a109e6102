#pragma once
// Starting helper programs without a shell: the program is looked up on PATH and receives exactly the
// arguments given, so no text can become shell syntax.

#include <spawn.h>

#include <chrono>
#include <string>
#include <vector>

#include "error/io_error.hpp"
#include "util/expected.hpp"

namespace vantarel::platform {

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Starts argv[0] with the arguments and waits at most `bound` for it to end. A program that could not
    // be started, ended with a non-zero status or was killed is a failure; one still running after the
    // bound has started what it was asked to and counts as a success. The child is reaped either way.
    virtual Expected<void, IoError> launch(const std::vector<std::string>& argv, std::chrono::milliseconds bound) = 0;
};

// Whether a launch failed because the program itself answered no (ended with a non-zero status or was
// killed), as opposed to not starting at all.
bool program_refused(const IoError& error);

// Initialises spawn attributes under which the child starts with the default signal mask and
// dispositions, whatever this process changed (the core may block signals on its threads), plus
// `more_flags`. Answers 0, after which the caller destroys them, or the error number of the failure.
int init_default_signal_attributes(posix_spawnattr_t& attributes, short more_flags = 0);

// posix_spawnp with standard input on /dev/null.
class SpawnProcessRunner final : public ProcessRunner {
public:
    Expected<void, IoError> launch(const std::vector<std::string>& argv, std::chrono::milliseconds bound) override;
};

}  // namespace vantarel::platform
