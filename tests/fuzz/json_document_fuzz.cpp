// The strict JSON parser in both document modes. A text that parses writes back (compact and indented)
// and parses again to the same value; a refusal names a position inside the text; a text that the
// refusing mode takes, the last-wins mode takes with the same value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "json/parse.hpp"
#include "json/writer.hpp"

using namespace vantarel;

namespace {

void check_refusal(const json::TextError& error, std::string_view text) {
    fuzz::check(!error.message.empty(), "a refusal without a message", text);
    std::uint32_t lines = 1;
    for (char c : text)
        if (c == '\n') ++lines;
    fuzz::check(error.position.line >= 1 && error.position.line <= lines, "a refusal outside the text", error.text());
    fuzz::check(error.position.column <= text.size() + 1, "a refusal column past the text", error.text());
}

void check_round_trip(const json::Value& value, json::ParseOptions options) {
    const std::string compact = json::to_compact(value);
    auto again = json::parse(compact, options);
    fuzz::check(again.has_value(), "compact output does not parse", compact);
    fuzz::check(json::equal(again->root(), value), "compact output parses to another value", compact);
    fuzz::check(json::to_compact(again->root()) == compact, "compact output is not stable", compact);
    for (auto form : {json::ExponentForm::Plain, json::ExponentForm::Signed}) {
        json::IndentedWriter writer(form);
        json::write_value(writer, value);
        const std::string indented = writer.take();
        auto read = json::parse(indented, options);
        fuzz::check(read.has_value(), "indented output does not parse", indented);
        fuzz::check(json::equal(read->root(), value), "indented output parses to another value", indented);
    }
    // The canonical form either fails with a text or is itself a text that parses to the same value
    // (numbers may change their form, not what they are worth).
    auto canonical = json::to_canonical(value);
    if (canonical) {
        auto read = json::parse(*canonical, options);
        fuzz::check(read.has_value(), "canonical output does not parse", *canonical);
        auto twice = json::to_canonical(read->root());
        fuzz::check(twice.has_value() && *twice == *canonical, "canonical output is not stable", *canonical);
    } else {
        fuzz::check(!canonical.error().empty(), "a canonical failure without a text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const json::ParseOptions refuse{json::DuplicateNames::Refuse, 128};
    const json::ParseOptions last_wins{json::DuplicateNames::LastWins, 128};

    auto strict = json::parse(text, refuse);
    auto lenient = json::parse(text, last_wins);
    if (strict) {
        fuzz::check(lenient.has_value(), "a document the refusing mode takes is refused by the last-wins mode", text);
        fuzz::check(json::equal(strict->root(), lenient->root()), "the two modes read different values", text);
        check_round_trip(strict->root(), refuse);
        // A deep copy is the same value.
        json::Document copy = strict->clone();
        fuzz::check(json::equal(copy.root(), strict->root()), "a cloned document differs");
    } else {
        check_refusal(strict.error(), text);
    }
    if (lenient) {
        check_round_trip(lenient->root(), last_wins);
        if (!strict)
            fuzz::check(strict.error().message.find("duplicate JSON object member") != std::string::npos,
                        "only a repeated name may tell the two modes apart", strict.error().text());
    } else {
        check_refusal(lenient.error(), text);
        fuzz::check(!strict.has_value(), "unreachable");
    }
    return 0;
}
