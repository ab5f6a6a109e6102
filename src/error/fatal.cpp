/*
 * Turns an internal failure into one line on standard error and an immediate exit. fatal() packs
 * the text and call place into a FailureInfo, and raise_failure() passes it to the handler held in
 * the atomic g_handler.
 */
#include "error/fatal.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace vantarel {
namespace {
std::atomic<FailureHandler> g_handler{&default_failure_handler};
}

void default_failure_handler(const FailureInfo& info) {
    std::string text = "Vantarel stopped after an unrecoverable failure";
    if (!info.file.empty()) {
        text += " at ";
        text += info.file;
        text += ":" + std::to_string(info.line) + ":" + std::to_string(info.column);
    }
    text += ": ";
    text += info.message ? *info.message : std::string_view("(no message)");
    text += "\n";
    // write(2) rather than stdio: this may run inside a signal handler or with stdio in a bad state.
    std::size_t done = 0;
    // A write may take only part of the text, so the loop resumes at the first unwritten byte and
    // gives up on an error.
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::_exit(kFatalExitStatus);
}

FailureHandler replace_failure_handler(FailureHandler handler) {
    // The exchange is one atomic step, and null is swapped for the default, so raise_failure() can
    // call what it loads unchecked.
    return g_handler.exchange(handler ? handler : &default_failure_handler);
}

void raise_failure(const FailureInfo& info) {
    g_handler.load()(info);
    ::_exit(kFatalExitStatus);
}

void fatal(std::string_view message, SourcePlace where) {
    FailureInfo info;
    info.message = message;
    info.file = where.file_name();
    info.line = where.line();
    info.column = where.column();
    raise_failure(info);
}

}  // namespace vantarel
