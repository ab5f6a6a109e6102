#pragma once
// Unrecoverable internal failures. fatal() hands the failure to the installed handler chain (the
// diagnostics recorder puts itself in front once the log exists) and then ends the process with exit
// status 101. The default handler writes the failure to the error output.

#include <cstdint>
#include <optional>
#include <source_location>
#include <string_view>

namespace vantarel {

inline constexpr int kFatalExitStatus = 101;

struct FailureInfo {
    std::optional<std::string_view> message;  // none when the failure carried no text
    std::string_view file;                    // empty when the place is unknown
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

using FailureHandler = void (*)(const FailureInfo&);

// Writes the failure to standard error and ends the process with status 101.
[[noreturn]] void default_failure_handler(const FailureInfo& info);

// Installs `handler` and returns the one it replaced. A null handler restores the default.
FailureHandler replace_failure_handler(FailureHandler handler);

// Runs the handler chain; if a handler returns, the process still ends with status 101.
[[noreturn]] void raise_failure(const FailureInfo& info);

// The place of a fatal() call. clang 14 over libstdc++ 12 (the ci build) has no std::source_location;
// there the same place comes from the builtins it is made of.
#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
struct SourcePlace {
    static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                         std::uint_least32_t line = __builtin_LINE(),
                                         std::uint_least32_t column = __builtin_COLUMN()) noexcept {
        return SourcePlace{file, line, column};
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return column_; }
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
};
#endif

[[noreturn]] void fatal(std::string_view message, SourcePlace where = SourcePlace::current());

}  // namespace vantarel
