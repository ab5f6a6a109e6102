#pragma once
// The log's own thread for error records. A failing thread posts what it knows (texts and the stack's
// return addresses) and goes on; the writer resolves the addresses to names and writes the record. The
// queue is bounded: a caller that repeats a refused call as fast as it can neither slows the program
// nor holds more than the bound in memory; what the bound leaves out is counted and said in one record.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "diagnostics/backtrace.hpp"

namespace vantarel::diagnostics {

class DiagnosticsService;

struct PendingErrorRecord {
    std::shared_ptr<DiagnosticsService> service;
    std::string context;
    std::string message;
    std::string details;
    std::optional<RawBacktrace> trace;
};

inline constexpr std::size_t kPendingErrorRecordLimit = 512;

void post_error_record(PendingErrorRecord record);
// See flush_error_records in service.hpp.
bool wait_for_error_records(std::chrono::milliseconds limit);

}  // namespace vantarel::diagnostics
