#pragma once
// Records every unrecoverable failure in the diagnostics log before the default handling ends the
// process: failures raised with fatal(), uncaught exceptions (std::terminate) and the fatal signals
// SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL.

namespace vantarel::diagnostics {

// At most once per process; later calls change nothing. Chains in front of the handlers already
// installed, which still run afterwards.
void install_failure_recorder();

}  // namespace vantarel::diagnostics
