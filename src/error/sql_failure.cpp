#include "error/sql_failure.hpp"

#include <cstdint>

#include "error/safe_text.hpp"

namespace vantarel {
namespace {
constexpr const char* kPoolTimeoutText = "timed out waiting for a free local database connection";
}

std::string SqlFailure::message() const {
    return source_ == Source::PoolTimedOut ? std::string(kPoolTimeoutText) : message_;
}

std::string SqlFailure::display() const {
    switch (source_) {
    case Source::PoolTimedOut: return kPoolTimeoutText;
    case Source::Engine:
        if (result_code_) return "error returned from database: (code: " + *result_code_ + ") " + message_;
        return "error returned from database: " + message_;
    case Source::Layer: return message_;
    }
    return message_;
}

std::string SqlFailure::debug() const {
    switch (source_) {
    case Source::PoolTimedOut: return "PoolTimedOut";
    case Source::Engine:
        return "Database(SqliteError { code: " +
               (result_code_ ? "Some(" + safe_text::quoted(*result_code_) + ")" : std::string("None")) +
               ", message: " + safe_text::quoted(message_) + " })";
    case Source::Layer: return "Other(" + safe_text::quoted(message_) + ")";
    }
    return {};
}

bool is_retryable_sqlite_code(const std::optional<std::string>& code_text) {
    if (!code_text || code_text->empty()) return false;
    std::string_view digits = *code_text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    // Parse the magnitude wide enough to tell overflow of the signed 32-bit range.
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > 2147483648ULL) return false;
    }
    if (!negative && magnitude > 2147483647ULL) return false;
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    const auto low = static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) & 0xFFu;
    return low == 5 || low == 6;
}

}  // namespace vantarel
