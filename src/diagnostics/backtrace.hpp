#pragma once
// Stack traces of the calling thread. Taking the return addresses is cheap; resolving them to names
// (symbols, demangling) is what costs, so an error record takes the addresses on the failing thread and
// the log's writer resolves them when it writes the record.

#include <string>
#include <unordered_map>
#include <vector>

namespace vantarel::diagnostics {

// The return addresses of the calling thread's stack, innermost first, the capturing function left out.
struct RawBacktrace {
    std::vector<void*> frames;
};

RawBacktrace capture_raw_backtrace();
// One frame per line, innermost first: "N: binary(symbol+offset) [address]", the symbol demangled.
std::string readable_backtrace(const RawBacktrace& trace);
// Resolves return addresses, each distinct one once: a program's faults come from a few places, and
// naming an address (its object file's symbols, demangling) is what a trace's text costs. Bounded: past
// `kLimit` names it starts afresh. Not shared between threads.
class FrameNames {
public:
    static constexpr std::size_t kLimit = 16384;
    // As readable_backtrace.
    std::string readable(const RawBacktrace& trace);

private:
    std::unordered_map<void*, std::string> names_;
};

// Both at once, for the failure recorder, which writes while the process ends.
std::string capture_backtrace();

}  // namespace vantarel::diagnostics
