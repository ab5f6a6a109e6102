#pragma once
// The failure value a call is rejected with: the user-facing error record, or a plain text (argument
// rejections and missing state objects, which the interface treats as a generic local failure).

#include <string>
#include <variant>

#include "error/core_error.hpp"
#include "records/command_error.hpp"
#include "util/expected.hpp"

namespace vantarel::dispatch {

class Failure {
public:
    // Maps the error with the one mapper (which logs it) into the error record.
    static Failure from(CoreError&& error) { return Failure(std::move(error).to_command_error()); }
    static Failure text(std::string message) { return Failure(std::move(message)); }
    // A record the mapper already produced (normalize_native_error).
    static Failure mapped(records::CommandError record) { return Failure(std::move(record)); }

    const records::CommandError* record() const { return std::get_if<records::CommandError>(&value_); }
    const std::string* plain_text() const { return std::get_if<std::string>(&value_); }

    // The rejection value as compact JSON: the record object, or a JSON string.
    std::string json() const;

private:
    explicit Failure(records::CommandError record) : value_(std::move(record)) {}
    explicit Failure(std::string text) : value_(std::move(text)) {}
    std::variant<records::CommandError, std::string> value_;
};

// What a command body answers: the compact JSON of its result ("null" for none), or a failure.
using Outcome = Expected<std::string, Failure>;

inline constexpr std::string_view kNoResult = "null";

}  // namespace vantarel::dispatch
