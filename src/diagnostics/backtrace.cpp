/*
 * Takes the calling thread's return addresses and, as a separate step, turns them into numbered
 * lines of text. The text comes either from one pass over all frames or from `FrameNames`, which
 * keeps names by address between calls. Both use the same demangling helper, so their lines look
 * alike.
 */
#include "diagnostics/backtrace.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace vantarel::diagnostics {
namespace {

// backtrace_symbols gives "binary(mangled+0x1f) [0xaddr]"; show the demangled name where there is one.
std::string readable_frame(std::string_view raw) {
    const auto open = raw.find('(');
    // Searching from the parenthesis on skips a '+' in the file name, as in "libstdc++.so.6(...)".
    const auto plus = raw.find('+', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) return std::string(raw);
    const std::string mangled(raw.substr(open + 1, plus - open - 1));
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    // A C name such as "main" does not demangle, so its line stays as it came.
    if (status != 0 || !demangled) return std::string(raw);
    std::string out(raw.substr(0, open + 1));
    out += demangled.get();
    out += raw.substr(plus);
    return out;
}

}  // namespace

RawBacktrace capture_raw_backtrace() {
    constexpr int kMaxFrames = 128;
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    // Frame 0 is this function.
    return RawBacktrace{std::vector<void*>(frames + (count > 0 ? 1 : 0), frames + count)};
}

std::string readable_backtrace(const RawBacktrace& trace) {
    const int count = static_cast<int>(trace.frames.size());
    // One malloc'd block holds the pointers and the strings, so only the outer pointer is freed.
    // If it is null, each frame reads "?".
    std::unique_ptr<char*, decltype(&std::free)> symbols(
        ::backtrace_symbols(const_cast<void* const*>(trace.frames.data()), count), &std::free);
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::to_string(i);
        text += ": ";
        text += symbols ? readable_frame(symbols.get()[i]) : std::string("?");
        text += '\n';
    }
    return text;
}

std::string FrameNames::readable(const RawBacktrace& trace) {
    std::vector<void*> unnamed;
    for (void* frame : trace.frames)
        if (!names_.contains(frame)) unnamed.push_back(frame);
    if (!unnamed.empty()) {
        if (names_.size() + unnamed.size() > kLimit) {
            // This also drops names the current trace relies on, so all its frames are resolved
            // again; otherwise `at` below would throw. With 16380 names held, 5 new addresses are
            // enough.
            names_.clear();
            unnamed = trace.frames;
        }
        const int count = static_cast<int>(unnamed.size());
        std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(unnamed.data(), count), &std::free);
        // Recursion can list an address twice; emplace keeps the first name.
        for (int i = 0; i < count; ++i) names_.emplace(unnamed[i], symbols ? readable_frame(symbols.get()[i]) : "?");
    }
    std::string text;
    for (std::size_t i = 0; i < trace.frames.size(); ++i) {
        text += std::to_string(i);
        text += ": ";
        text += names_.at(trace.frames[i]);
        text += '\n';
    }
    return text;
}

std::string capture_backtrace() {
    RawBacktrace trace = capture_raw_backtrace();
    // This function's own frame is not part of the caller's stack either.
    if (!trace.frames.empty()) trace.frames.erase(trace.frames.begin());
    return readable_backtrace(trace);
}

}  // namespace vantarel::diagnostics
