/*
 * Hands out tokens from one text on demand, with a single byte offset as the whole reading state
 * besides the nesting budget. Each token method first calls peek(), which moves that offset past
 * whitespace, then runs a scanner on a temporary Scan and stores the scanner's stopping point
 * back, on failure too. Containers are driven by the caller: enter(), then next_element() or
 * next_member() before each item, then end_array() or end_object(), then leave(). Lines and
 * columns are not tracked along the way but worked out from an offset when an error or position is
 * asked for.
 */
#include "json/text_reader.hpp"

#include <vector>

#include "json/lexer.hpp"

namespace vantarel::json {

using detail::Failure;
using detail::Scan;

namespace {

// begin stays at the start of the whole text, not at index, so the offsets a Scan reports can be
// stored straight into index_ and turned into positions. The index must not exceed the text's
// size.
Scan scan_at(std::string_view text, std::size_t index) {
    Scan s;
    s.begin = text.data();
    s.p = text.data() + index;
    s.end = text.data() + text.size();
    return s;
}

TextError to_error(std::string_view text, const Failure& f) {
    return TextError{std::string(f.message), detail::position_of(text, f.index)};
}

}  // namespace

// Only a view is kept, so the caller's buffer must outlive the reader. Strings handed out are
// copies and do not depend on it.
TextReader::TextReader(std::string_view text, std::uint32_t depth_budget) : text_(text), budget_(depth_budget) {}

// Calling this twice gives the same byte, but the first call already moves the offset past
// whitespace. A position() meant to point right after a token must therefore be taken before the
// next peek().
std::optional<char> TextReader::peek() {
    while (index_ < text_.size()) {
        const char c = text_[index_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
        ++index_;
    }
    return std::nullopt;
}

void TextReader::advance() {
    if (index_ < text_.size()) ++index_;
}

Position TextReader::position() const { return detail::position_of(text_, index_); }

// The clamp keeps end of input from being reported one byte past the text: with two bytes both
// consumed, the offset used is min(3, 2) = 2.
Position TextReader::peek_position() const { return detail::position_of(text_, std::min(index_ + 1, text_.size())); }

Expected<std::string, TextError> TextReader::read_string() {
    const auto c = peek();
    if (!c) return Unexpected(peek_error(detail::kEofValue));
    if (*c != '"') return Unexpected(peek_error("expected `\"`"));
    // Starts one past the opening quote, which is in range because peek() has just found that
    // quote.
    Scan s = scan_at(text_, index_ + 1);
    std::string scratch;
    std::string_view result;
    Failure f;
    const bool ok = detail::scan_string(s, scratch, result, f);
    // Stored before the result is checked, so after a failure the reader stands where the scan
    // stopped. The error itself uses the offset recorded in the Failure.
    index_ = s.index();
    if (!ok) return Unexpected(to_error(text_, f));
    // When the scanner built the text in scratch, that string is returned as it is. Otherwise the
    // view refers to bytes outside scratch and is copied into a string of its own.
    if (result.data() == scratch.data()) return scratch;
    return std::string(result);
}

Expected<Value, TextError> TextReader::read_number() {
    const auto c = peek();
    if (!c) return Unexpected(peek_error(detail::kEofValue));
    if (*c != '-' && !detail::is_digit(*c)) return Unexpected(peek_error(detail::kInvalidNumber));
    // Unlike a string's quote, the first byte is part of the number, so the scan starts on it.
    Scan s = scan_at(text_, index_);
    Value v;
    Failure f;
    const bool ok = detail::scan_number(s, v, f);
    index_ = s.index();
    if (!ok) return Unexpected(to_error(text_, f));
    return v;
}

Expected<void, TextError> TextReader::read_literal(std::string_view word) {
    const auto c = peek();
    if (!c) return Unexpected(peek_error(detail::kEofValue));
    // The empty check must come first, since word[0] needs at least one character. A wrong first
    // letter means no such value starts here; a word that goes wrong later is reported by
    // scan_literal.
    if (word.empty() || *c != word[0]) return Unexpected(peek_error(detail::kExpectedValue));
    Scan s = scan_at(text_, index_);
    Failure f;
    const bool ok = detail::scan_literal(s, word, f);
    index_ = s.index();
    if (!ok) return Unexpected(to_error(text_, f));
    return {};
}

// Skipping follows the reader's own "ignore" walk: no nesting budget (the walk keeps its own stack, so depth
// costs no machine stack), numbers checked only for their grammar, strings for escapes and control
// characters.
Expected<void, TextError> TextReader::skip_value() {
    Scan s = scan_at(text_, index_);
    Failure f;
    std::string stack;  // enclosing frames, '[' or '{'
    char enclosing = 0;
    // Every exit goes through here, so index_ follows the local scan on success and failure alike.
    // On success it stops right after the value, leaving whitespace behind it unread.
    auto finish = [&](bool ok) -> Expected<void, TextError> {
        index_ = s.index();
        if (!ok) return Unexpected(to_error(text_, f));
        return {};
    };
    auto ignore_str = [&]() -> bool {
        for (;;) {
            while (s.p != s.end) {
                // The cast matters where char is signed: a byte of 0x80 or above would turn
                // negative and be taken for a control character.
                const unsigned char c = static_cast<unsigned char>(*s.p);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++s.p;
            }
            if (s.p == s.end) return s.fail(f, detail::kEofString);
            const char c = *s.p;
            if (c == '"') {
                ++s.p;
                return true;
            }
            if (c == '\\') {
                ++s.p;
                if (s.p == s.end) return s.fail(f, detail::kEofString);
                const char e = *s.p++;
                switch (e) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't': break;
                case 'u': {
                    // With fewer than four bytes left, the escape counts as an unfinished string,
                    // and reading moves to the end so that the error points there.
                    if (s.end - s.p < 4) {
                        s.p = s.end;
                        return s.fail(f, detail::kEofString);
                    }
                    const bool hex = detail::hex_value(s.p[0]) >= 0 && detail::hex_value(s.p[1]) >= 0 &&
                                     detail::hex_value(s.p[2]) >= 0 && detail::hex_value(s.p[3]) >= 0;
                    s.p += 4;
                    if (!hex) return s.fail(f, detail::kInvalidEscape);
                    break;
                }
                default: return s.fail(f, detail::kInvalidEscape);
                }
                continue;
            }
            return s.fail(f, detail::kControlCharacter);  // at the control character itself
        }
    };
    // Entered on the 'e' itself. At least one digit must follow the optional sign, so "1e+" fails.
    auto ignore_exponent = [&]() -> bool {
        ++s.p;
        if (s.p != s.end && (*s.p == '+' || *s.p == '-')) ++s.p;
        if (s.p == s.end) return s.fail(f, detail::kInvalidNumber);
        if (!detail::is_digit(*s.p++)) return s.fail(f, detail::kInvalidNumber);
        while (s.p != s.end && detail::is_digit(*s.p)) ++s.p;
        return true;
    };
    // Expects any '-' to be consumed already. A leading zero must stand alone before the fraction
    // or exponent: "0.5" and "0e1" pass, "01" fails.
    auto ignore_integer = [&]() -> bool {
        if (s.p == s.end) return s.fail(f, detail::kInvalidNumber);
        const char c = *s.p++;
        if (c == '0') {
            if (s.p != s.end && detail::is_digit(*s.p)) return s.peek_fail(f, detail::kInvalidNumber);
        } else if (c >= '1' && c <= '9') {
            while (s.p != s.end && detail::is_digit(*s.p)) ++s.p;
        } else {
            return s.fail(f, detail::kInvalidNumber);
        }
        if (s.p != s.end && *s.p == '.') {
            ++s.p;
            const char* digits = s.p;
            while (s.p != s.end && detail::is_digit(*s.p)) ++s.p;
            // No progress since the dot means no digits, as in "1.".
            if (s.p == digits) return s.peek_fail(f, detail::kInvalidNumber);
        }
        if (s.p != s.end && (*s.p == 'e' || *s.p == 'E')) return ignore_exponent();
        return true;
    };

    // Each pass reads one value, then closes whatever ends after it and moves to the next value.
    // enclosing is the innermost open container while a value is read; the ones outside it wait on
    // stack. For [[1],2], the second '[' pushes the first; after 1, the inner ']' pops it back
    // into frame, the ',' leads to 2, and the last ']' finds the stack empty and ends the walk.
    for (;;) {
        if (!s.skip_ws()) return finish(s.peek_fail(f, detail::kEofValue));
        char frame = 0;
        switch (*s.p) {
        case 'n':
            if (!detail::scan_literal(s, "null", f)) return finish(false);
            break;
        case 't':
            if (!detail::scan_literal(s, "true", f)) return finish(false);
            break;
        case 'f':
            if (!detail::scan_literal(s, "false", f)) return finish(false);
            break;
        case '-':
            ++s.p;
            if (!ignore_integer()) return finish(false);
            break;
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            if (!ignore_integer()) return finish(false);
            break;
        case '"':
            ++s.p;
            if (!ignore_str()) return finish(false);
            break;
        case '[':
        case '{':
            if (enclosing != 0) stack.push_back(enclosing);
            enclosing = 0;
            frame = *s.p;
            ++s.p;
            break;
        default: return finish(s.peek_fail(f, detail::kExpectedValue));
        }

        bool accept_comma;
        if (frame != 0) {
            // A container just opened may close at once but may not begin with a comma; after a
            // finished value a comma is allowed.
            accept_comma = false;
        } else if (enclosing != 0) {
            frame = enclosing;
            enclosing = 0;
            accept_comma = true;
        } else if (!stack.empty()) {
            frame = stack.back();
            stack.pop_back();
            accept_comma = true;
        } else {
            return finish(true);
        }

        for (;;) {
            if (!s.skip_ws()) return finish(s.peek_fail(f, frame == '[' ? detail::kEofList : detail::kEofObject));
            const char c = *s.p;
            if (c == ',' && accept_comma) {
                ++s.p;
                break;
            }
            if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
                ++s.p;
                if (stack.empty()) return finish(true);
                frame = stack.back();
                stack.pop_back();
                // The container just closed is itself a finished item of its parent, so a comma or
                // the parent's own end may follow.
                accept_comma = true;
                continue;
            }
            if (accept_comma)
                return finish(
                    s.peek_fail(f, frame == '[' ? detail::kExpectedListCommaOrEnd : detail::kExpectedObjectCommaOrEnd));
            break;
        }

        // A member's name and colon are consumed here, so the next pass starts at its value. After
        // a comma, a closing '}' fails as a bad key, and in a list a closing ']' fails as a
        // missing value, whereas next_key() and next_element() report a trailing comma.
        if (frame == '{') {
            if (!s.skip_ws()) return finish(s.peek_fail(f, detail::kEofObject));
            if (*s.p != '"') return finish(s.peek_fail(f, detail::kKeyMustBeString));
            ++s.p;
            if (!ignore_str()) return finish(false);
            if (!s.skip_ws()) return finish(s.peek_fail(f, detail::kEofObject));
            if (*s.p != ':') return finish(s.peek_fail(f, detail::kExpectedColon));
            ++s.p;
        }
        enclosing = frame;
    }
}

Expected<void, TextError> TextReader::enter() {
    // The check comes before the bracket is consumed, so the error points at it. A budget of 128
    // lets 127 containers be open at once; the 128th is refused. end_array() and end_object() do
    // not give the level back, so each successful enter() needs its own leave().
    if (budget_ <= 1) return Unexpected(peek_error(detail::kRecursionLimit));
    --budget_;
    advance();
    return {};
}

Expected<bool, TextError> TextReader::next_element(bool first) {
    const auto c = peek();
    if (!c) return Unexpected(peek_error(detail::kEofList));
    // Tested before first, so an empty array ends at once. The ']' stays unread for end_array().
    if (*c == ']') return false;
    if (first) return true;
    if (*c == ',') {
        advance();
        const auto d = peek();
        if (!d) return Unexpected(peek_error(detail::kEofValue));
        if (*d == ']') return Unexpected(peek_error(detail::kTrailingComma));
        return true;
    }
    return Unexpected(peek_error(detail::kExpectedListCommaOrEnd));
}

Expected<std::optional<std::string>, TextError> TextReader::next_key(bool first) {
    const auto c = peek();
    if (!c) return Unexpected(peek_error(detail::kEofObject));
    // An empty optional inside a successful result means the object has ended, so callers must
    // check both layers. The '}' is left for end_object().
    if (*c == '}') return std::optional<std::string>();
    if (first) {
        if (*c != '"') return Unexpected(peek_error(detail::kKeyMustBeString));
    } else if (*c == ',') {
        advance();
        const auto d = peek();
        if (!d) return Unexpected(peek_error(detail::kEofValue));
        if (*d == '}') return Unexpected(peek_error(detail::kTrailingComma));
        if (*d != '"') return Unexpected(peek_error(detail::kKeyMustBeString));
    } else {
        return Unexpected(peek_error(detail::kExpectedObjectCommaOrEnd));
    }
    // Names are not remembered, so a repeated one is handed out again and noticing it is up to the
    // caller.
    auto name = read_string();
    if (!name) return Unexpected(std::move(name).error());
    return std::optional<std::string>(std::move(*name));
}

Expected<void, TextError> TextReader::expect_colon() {
    const auto c = peek();
    if (!c) return Unexpected(peek_error(detail::kEofObject));
    if (*c != ':') return Unexpected(peek_error(detail::kExpectedColon));
    advance();
    return {};
}

Expected<std::optional<std::string>, TextError> TextReader::next_member(bool first) {
    auto name = next_key(first);
    if (!name) return name;
    // No name means '}' is next, so there is no colon to read.
    if (!name->has_value()) return name;
    auto colon = expect_colon();
    if (!colon) return Unexpected(std::move(colon).error());
    return name;
}

Expected<void, TextError> TextReader::end_array() {
    const auto c = peek();
    if (!c) return Unexpected(peek_error(detail::kEofList));
    if (*c == ']') {
        advance();
        return {};
    }
    // Reached when the caller stops before the array is exhausted. After two elements of [1,2,3]
    // the comma is consumed and the error points at the 3; [1,2,] gives the trailing comma text
    // instead.
    if (*c == ',') {
        advance();
        const auto d = peek();
        if (d && *d == ']') return Unexpected(peek_error(detail::kTrailingComma));
        return Unexpected(peek_error(detail::kTrailingCharacters));
    }
    return Unexpected(peek_error(detail::kTrailingCharacters));
}

Expected<void, TextError> TextReader::end_object() {
    const auto c = peek();
    if (!c) return Unexpected(peek_error(detail::kEofObject));
    if (*c == '}') {
        advance();
        return {};
    }
    // Unlike end_array(), the comma is not consumed: the error points at it whatever comes next,
    // even another member.
    if (*c == ',') return Unexpected(peek_error(detail::kTrailingComma));
    return Unexpected(peek_error(detail::kTrailingCharacters));
}

Expected<void, TextError> TextReader::finish() {
    // peek() has skipped all whitespace, so any byte it still returns lies beyond the top value.
    if (peek()) return Unexpected(peek_error(detail::kTrailingCharacters));
    return {};
}

}  // namespace vantarel::json
