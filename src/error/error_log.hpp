#pragma once
// Where errors are written. The diagnostics module installs its log here once the service exists;
// until then (and in programs without diagnostics) nothing is written. Logging never fails a caller.

#include <string_view>

namespace vantarel {

class CoreError;

class ErrorLog {
public:
    virtual ~ErrorLog() = default;
    // One ERROR record: the error's log text, its debug form and causes, and a backtrace.
    virtual void error_event(std::string_view context, const CoreError& error) = 0;
    // One ERROR record with a given message and details, and a backtrace.
    virtual void error_message(std::string_view context, std::string_view message, std::string_view details) = 0;
};

// Set once: later calls leave the first log in place. The log must outlive the process's use of it.
void install_error_log(ErrorLog* log);
ErrorLog* installed_error_log();

// The command the calling thread is carrying out, which its error records name; empty outside one.
std::string_view current_command();

// Names `command` as the calling thread's for its lifetime. `command` must outlive the scope.
class CommandScope {
public:
    explicit CommandScope(std::string_view command);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    std::string_view previous_;
};

// ---- for tests; defined only in builds with VANTAREL_TEST_HOOKS ----------------------------------------

// Puts `log` in place of whichever log is installed (or none) for its lifetime, then puts that one back,
// so that a test reading what its commands log is not at the mercy of which test of the program
// installed a log first.
class ScopedErrorLog {
public:
    explicit ScopedErrorLog(ErrorLog* log);
    ~ScopedErrorLog();
    ScopedErrorLog(const ScopedErrorLog&) = delete;
    ScopedErrorLog& operator=(const ScopedErrorLog&) = delete;

private:
    ErrorLog* previous_;
};

}  // namespace vantarel
