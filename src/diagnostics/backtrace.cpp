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
    const auto plus = raw.find('+', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) return std::string(raw);
    const std::string mangled(raw.substr(open + 1, plus - open - 1));
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !demangled) return std::string(raw);
    std::string out(raw.substr(0, open + 1));
    out += demangled.get();
    out += raw.substr(plus);
    return out;
}

}  // namespace

std::string capture_backtrace() {
    constexpr int kMaxFrames = 128;
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
    std::string text;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) {
        text += std::to_string(i - 1);
        text += ": ";
        text += symbols ? readable_frame(symbols.get()[i]) : std::string("?");
        text += '\n';
    }
    return text;
}

}  // namespace vantarel::diagnostics
