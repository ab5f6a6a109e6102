#pragma once
// Parsing JSON text into a value tree.
//
// One parser serves every JSON text the core reads: command argument objects (a repeated name keeps its
// last value), package documents and workspace documents (a repeated name is refused). Failure texts and
// positions follow the reader conventions the interface and package messages rely on: "EOF while parsing a
// value", "expected `:`", "trailing comma", "recursion limit exceeded", ... each with its line and column.

#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "util/expected.hpp"

namespace vantarel::json {

// 1-based line; column as the reader reports it (bytes consumed on that line, so 0 at a line's start).
struct Position {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

// A failure while reading JSON text: the message and where reading stopped.
struct TextError {
    std::string message;
    Position position;
    // message + " at line L column C"
    std::string text() const;
};

enum class DuplicateNames : std::uint8_t {
    LastWins,  // command arguments: of a repeated name only the last value is kept
    Refuse,    // package and workspace documents: `duplicate JSON object member "id"`
};

struct ParseOptions {
    DuplicateNames duplicates = DuplicateNames::Refuse;
    // Containers open at once; entering one more than depth_budget - 1 fails "recursion limit exceeded".
    std::uint32_t depth_budget = 128;
};

// Parses exactly one value, then requires that only whitespace (space, tab, LF, CR) follows
// ("trailing characters"). Nothing of a failed parse survives.
Expected<Document, TextError> parse(std::string_view text, ParseOptions options = {});

// Command argument objects: repeated names keep the last value.
inline Expected<Document, TextError> parse_arguments(std::string_view text) {
    return parse(text, ParseOptions{DuplicateNames::LastWins, 128});
}

}  // namespace vantarel::json
