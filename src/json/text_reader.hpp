#pragma once
// A pull reader over JSON text for the strict record readers that read "directly from the text": it hands
// out one token at a time and keeps the position, so a record reader can fail at the exact place where
// reading stopped, before any later part of the text is looked at.
//
// Position rules (they decide the " at line L column C" suffix):
// - `position()` is where reading stopped: the column counts the bytes consumed on the current line.
// - `peek_position()` is one byte further (the byte being looked at), used for syntax errors about it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/parse.hpp"
#include "util/expected.hpp"

namespace vantarel::json {

class TextReader {
public:
    explicit TextReader(std::string_view text, std::uint32_t depth_budget = 128);

    // Skips whitespace and returns the next byte without consuming it; nullopt at the end of input.
    std::optional<char> peek();
    // Consumes one byte (after peek()).
    void advance();

    // Value tokens. Each expects whitespace to have been skipped by peek() and the right first byte.
    Expected<std::string, TextError> read_string();                 // at '"': unescaped text
    Expected<Value, TextError> read_number();                       // at '-' or digit: UInt, NegInt or Float
    Expected<void, TextError> read_literal(std::string_view word);  // at 't', 'f', 'n'
    // Skips one whole value (lenient readers ignoring an undeclared member).
    Expected<void, TextError> skip_value();

    // Container bookkeeping with the nesting budget; enter at '[' or '{' (consumes it).
    Expected<void, TextError> enter();
    void leave() { ++budget_; }

    // Between elements: after '[' or ',' etc. These mirror the parser's texts.
    // Returns true when another element follows (consuming the ',' where there is one), false at ']'.
    Expected<bool, TextError> next_element(bool first);
    // Returns true with the name when another member follows, false at '}'. Consumes the ':' too.
    Expected<std::optional<std::string>, TextError> next_member(bool first);
    // The same in two steps, for readers that judge the name before the ':' is read (a failure about the
    // name then reports the position right after it): next_key leaves the ':' unread, expect_colon reads it.
    Expected<std::optional<std::string>, TextError> next_key(bool first);
    Expected<void, TextError> expect_colon();
    Expected<void, TextError> end_array();   // consumes ']' or fails as the parser would
    Expected<void, TextError> end_object();  // consumes '}' or fails as the parser would
    // After the top value: only whitespace may follow.
    Expected<void, TextError> finish();

    Position position() const;
    Position peek_position() const;
    std::size_t offset() const { return index_; }  // bytes consumed so far
    TextError error(std::string message) const { return {std::move(message), position()}; }
    TextError peek_error(std::string message) const { return {std::move(message), peek_position()}; }

private:
    std::string_view text_;
    std::size_t index_ = 0;
    std::uint32_t budget_;
};

}  // namespace vantarel::json
