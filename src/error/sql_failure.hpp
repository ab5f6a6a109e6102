#pragma once
// How the SQL access layer reports a failure to the rest of the core: its connection pool timed out,
// the SQLite engine returned an error (with its extended result code as decimal text, when known),
// or the layer itself failed for another reason.

#include <cstdint>
#include <optional>
#include <string>

#include "error/io_error.hpp"

namespace vantarel {

class SqlFailure {
public:
    enum class Source { PoolTimedOut, Engine, Layer };

    static SqlFailure pool_timed_out() { return SqlFailure(Source::PoolTimedOut, std::nullopt, {}); }
    static SqlFailure engine(std::optional<std::string> result_code, std::string message) {
        return SqlFailure(Source::Engine, std::move(result_code), std::move(message));
    }
    static SqlFailure engine(int extended_result_code, std::string message) {
        return engine(std::to_string(extended_result_code), std::move(message));
    }
    // An engine error with the operating-system error SQLite last saw on its connection (0: none), which is
    // kept only where it explains the failure: behind an I/O error, or a full disk's own number.
    static SqlFailure engine(int extended_result_code, std::string message, int os_error);
    // Any other failure of the layer (a decoding error, a closed pool, a failed migration step…).
    static SqlFailure layer(std::string description) {
        return SqlFailure(Source::Layer, std::nullopt, std::move(description));
    }

    Source source() const { return source_; }
    bool is_pool_timeout() const { return source_ == Source::PoolTimedOut; }
    bool is_engine_error() const { return source_ == Source::Engine; }
    // The engine's extended result code as text; only engine errors carry one.
    const std::optional<std::string>& result_code() const { return result_code_; }
    // The engine's message, or the layer's description; the fixed time-out text for a time-out.
    std::string message() const;
    // The operating-system error behind a disk failure of the engine, when SQLite kept one.
    std::optional<std::int32_t> os_error() const { return os_error_; }
    // The I/O category of an engine failure of the disk: SQLITE_FULL is a full disk, the SQLITE_IOERR
    // family the category of the operating-system error behind it (Other without one). None for every
    // other failure.
    std::optional<IoKind> disk_failure() const;

    std::string display() const;
    std::string debug() const;

private:
    SqlFailure(Source source, std::optional<std::string> code, std::string message)
        : source_(source), result_code_(std::move(code)), message_(std::move(message)) {}
    Source source_;
    std::optional<std::string> result_code_;
    std::string message_;
    std::optional<std::int32_t> os_error_;
};

// True when the code text is a signed 32-bit decimal integer whose low eight bits are SQLITE_BUSY (5)
// or SQLITE_LOCKED (6): the only engine failures that repeating may cure.
bool is_retryable_sqlite_code(const std::optional<std::string>& code_text);

}  // namespace vantarel
