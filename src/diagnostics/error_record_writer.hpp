#pragma once
// The log's own thread for error records. A failing thread posts what it knows (texts and the stack's
// return addresses) and goes on; the writer, woken by a record, gathers those that follow for a few
// milliseconds (less when a flush waits), takes them all at once, resolves the addresses to names (each
// distinct address once) and writes them in one append. The queue is bounded: a caller
// that repeats a refused call as fast as it can neither slows the program nor holds more than the bound
// in memory, and the writer is done with the bound within a fraction of a second; what the bound leaves
// out is counted by kind and said in one record.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/backtrace.hpp"

namespace vantarel::diagnostics {

class DiagnosticsService;

struct PendingErrorRecord {
    std::shared_ptr<DiagnosticsService> service;
    std::string context;
    std::string message;
    std::string details;
    std::optional<RawBacktrace> trace;
    // What a record left out is counted as: the error kind's name (a text of the error table), or, when
    // empty, the record's context.
    std::string_view kind;
};

inline constexpr std::size_t kPendingErrorRecordLimit = 4096;

inline constexpr std::string_view kDroppedRecordsContext = "diagnostics.dropped_records";

void post_error_record(PendingErrorRecord record);
// See flush_error_records in service.hpp.
bool wait_for_error_records(std::chrono::milliseconds limit);

// What the writer has done since the process started: records written, and records left out.
struct ErrorRecordCounts {
    std::uint64_t written = 0;
    std::uint64_t dropped = 0;
};
ErrorRecordCounts error_record_counts();

}  // namespace vantarel::diagnostics
