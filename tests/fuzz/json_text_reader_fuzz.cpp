// The pull text reader that the strict record readers read from. A whole value pulled token by token must
// be taken or refused exactly as the parser takes or refuses the text, with the parser's message, and
// pulls to the same value; skipping a value takes whatever the parser takes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "json/parse.hpp"
#include "json/text_reader.hpp"
#include "json/writer.hpp"

using namespace vantarel;

namespace {

using Pulled = Expected<void, json::TextError>;

// Pulls exactly one value and writes it to out as it goes, calling itself for array elements and
// member values. VANTAREL_TRY returns the first error at once, so after a refusal out holds only a
// partial document. Text behind the value is left for the caller's finish().
Pulled pull_value(json::TextReader& in, json::CompactWriter& out) {
    const auto c = in.peek();
    // The message counts here, since the entry point compares it with the parser's for the same
    // text.
    if (!c) return Unexpected(in.peek_error("EOF while parsing a value"));
    switch (*c) {
    case '"': {
        auto s = VANTAREL_TRY(in.read_string());
        out.string(s);
        return {};
    }
    case 't':
        VANTAREL_TRY(in.read_literal("true"));
        out.boolean(true);
        return {};
    case 'f':
        VANTAREL_TRY(in.read_literal("false"));
        out.boolean(false);
        return {};
    case 'n':
        VANTAREL_TRY(in.read_literal("null"));
        out.null();
        return {};
    case '[': {
        // A refusal further down returns without the matching leave(), so the reader is not used
        // again after an error.
        VANTAREL_TRY(in.enter());
        out.begin_array();
        // For [1,2] the calls are next_element(true), then next_element(false) twice; the last one
        // gives false and ends the loop before end_array().
        for (bool first = true;; first = false) {
            const bool more = VANTAREL_TRY(in.next_element(first));
            if (!more) break;
            VANTAREL_TRY(pull_value(in, out));
        }
        VANTAREL_TRY(in.end_array());
        in.leave();
        out.end_array();
        return {};
    }
    case '{': {
        VANTAREL_TRY(in.enter());
        out.begin_object();
        for (bool first = true;; first = false) {
            auto name = VANTAREL_TRY(in.next_member(first));
            // Only a missing name ends the object; an empty name "" is still a member.
            if (!name) break;
            out.key(*name);
            VANTAREL_TRY(pull_value(in, out));
        }
        VANTAREL_TRY(in.end_object());
        in.leave();
        out.end_object();
        return {};
    }
    default: {
        // A number starts with a minus or a digit, so +1 and .5 fall through to the refusal below.
        if (*c == '-' || (*c >= '0' && *c <= '9')) {
            json::Value v = VANTAREL_TRY(in.read_number());
            json::write_value(out, v);
            return {};
        }
        return Unexpected(in.peek_error("expected value"));
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Repeated names are the record readers' business, so the reader compares with the last-wins mode.
    auto parsed = json::parse_arguments(text);

    json::TextReader in(text);
    json::CompactWriter out;
    Pulled pulled = pull_value(in, out);
    // Runs only after a successful pull, which keeps the first error. For "1 2" the pull succeeds
    // with 1, and finish() has to refuse the rest.
    if (pulled) pulled = in.finish();
    if (parsed) {
        fuzz::check(pulled.has_value(), "the reader refuses what the parser takes", text);
        // Given {"a":1,"a":2}, out receives both members, and this second parse folds them to the
        // last one as the first parse did.
        auto again = json::parse_arguments(out.text());
        fuzz::check(again.has_value(), "pulled tokens do not write a document", out.text());
        fuzz::check(json::equal(again->root(), parsed->root()), "the reader and the parser read different values",
                    text);
        fuzz::check(in.offset() == text.size(), "the reader stopped before the end", text);
    } else {
        fuzz::check(!pulled.has_value(), "the reader takes what the parser refuses", parsed.error().text());
        // Only the messages must agree; the positions are printed but not compared.
        fuzz::check(pulled.error().message == parsed.error().message, "the reader and the parser refuse differently",
                    pulled.error().text() + " / " + parsed.error().text());
    }

    json::TextReader skipper(text);
    Pulled skipped = skipper.peek() ? skipper.skip_value() : Pulled(Unexpected(skipper.peek_error("EOF")));
    if (skipped) skipped = skipper.finish();
    // This holds one way only: skipping may also take a text that the parser refuses.
    if (parsed) fuzz::check(skipped.has_value(), "skipping refuses what the parser takes", text);
    return 0;
}
