/*
 * Builds and classifies failures of the SQL layer. The result code is stored as decimal text and
 * parsed back whenever a rule needs its primary code, so the retry and disk rules work the same
 * for codes given as numbers or as text. An operating-system number is kept only for disk failures
 * and refines their category.
 */
#include "error/sql_failure.hpp"

#include <cstdint>

#include "error/safe_text.hpp"

namespace vantarel {
namespace {
constexpr const char* kPoolTimeoutText = "timed out waiting for a free local database connection";
// SQLite's primary result codes, the low eight bits of an extended one.
constexpr std::uint32_t kSqliteIoErr = 10;
constexpr std::uint32_t kSqliteFull = 13;

// The low eight bits of a code text that parses as a signed 32-bit decimal integer.
std::optional<std::uint32_t> primary_code(const std::optional<std::string>& code_text) {
    // Extended codes carry the primary one in their low byte: "517" is 2 * 256 + 5 and yields 5,
    // while "-1" yields 255. Missing, empty, non-numeric or out-of-range text yields none, which
    // compares unequal to every code.
    if (!code_text || code_text->empty()) return std::nullopt;
    std::string_view digits = *code_text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // Parse the magnitude wide enough to tell overflow of the signed 32-bit range.
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps the magnitude small enough that the next multiplication
        // cannot overflow 64 bits. The limit is 2147483648 because that magnitude is valid with a
        // minus sign.
        if (magnitude > 2147483648ULL) return std::nullopt;
    }
    if (!negative && magnitude > 2147483647ULL) return std::nullopt;
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) & 0xFFu;
}
}  // namespace

SqlFailure SqlFailure::engine(int extended_result_code, std::string message, int os_error) {
    SqlFailure failure = engine(extended_result_code, std::move(message));
    const auto primary = static_cast<std::uint32_t>(extended_result_code) & 0xFFu;
    // A full-disk result keeps the number only if it is ENOSPC or EDQUOT; another number would
    // make disk_failure() report a category that contradicts the full disk.
    if (os_error != 0 && (primary == kSqliteIoErr || (primary == kSqliteFull && is_storage_full_errno(os_error))))
        failure.os_error_ = os_error;
    return failure;
}

std::string SqlFailure::message() const {
    // The pool_timed_out() factory stores no text, so the fixed one is supplied here.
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
    const auto primary = primary_code(code_text);
    return primary == 5u || primary == 6u;
}

std::optional<IoKind> SqlFailure::disk_failure() const {
    if (source_ != Source::Engine) return std::nullopt;
    const auto primary = primary_code(result_code_);
    // With EDQUOT behind it a full disk becomes QuotaExceeded, and without a number it is
    // StorageFull.
    if (primary == kSqliteFull) return os_error_ ? classify_errno(*os_error_) : IoKind::StorageFull;
    if (primary == kSqliteIoErr) return os_error_ ? classify_errno(*os_error_) : IoKind::Other;
    // Every other result is the engine's own (constraints, locks, corruption) and stays a database error.
    return std::nullopt;
}

}  // namespace vantarel
