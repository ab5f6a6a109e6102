#pragma once
// A readable stack trace of the calling thread: one frame per line, innermost first.

#include <string>

namespace vantarel::diagnostics {

std::string capture_backtrace();

}  // namespace vantarel::diagnostics
