// The CSS and text helpers of the page conversion, each on the same input: colour values (a colour
// read is "#RRGGBB" and reads again to itself), mixing and contrast of the first two lines' colours
// (the mix stays between its ends and is each end at 0 and 1; contrast is symmetric and 1 to 21),
// declaration blocks (names and values within their bounds, and a block written back as declarations
// reads to the same block), custom property substitution (at most four values longer), url(...)
// references (at most 16, each a non-empty piece of the text, no data: addresses), cleaned page text
// (well-formed, single spaces, at most the characters asked for), and page references (a resolved
// address is public https without fragment; a medium kind read from its extension always gives an
// extension to save it under).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "internet/website/ascii_text.hpp"
#include "internet/website/css_colours.hpp"
#include "internet/website/page_text.hpp"
#include "url/internet_world_url.hpp"
#include "util/unicode.hpp"

using namespace vantarel;
using namespace vantarel::internet::website;

namespace {

void check_colour(std::string_view value) {
    const auto colour = parse_css_color(value);
    if (colour) {
        const auto rgb = parse_hex_color(*colour);
        fuzz::check(rgb && hex_color_text(*rgb) == *colour, "a colour read is not #RRGGBB", *colour);
        fuzz::check(parse_css_color(*colour) == colour, "a colour read does not read again to itself", *colour);
    }
    if (const auto rgb = parse_hex_color(value)) {
        std::string upper(value);
        for (char& c : upper)
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        fuzz::check(hex_color_text(*rgb) == upper, "a hexadecimal colour writes back differently", value);
    }
}

void check_mixing(std::string_view first, std::string_view second, double t) {
    const auto a = parse_css_color(first);
    const auto b = parse_css_color(second);
    if (!b) return;
    if (!parse_hex_color(first))
        fuzz::check(mix_hex_colors(first, *b, t) == first, "an unreadable colour is not given back unchanged");
    if (!a) return;
    const auto mixed = parse_hex_color(mix_hex_colors(*a, *b, t));
    fuzz::check(mixed.has_value(), "a mix is not a colour");
    const auto ra = *parse_hex_color(*a);
    const auto rb = *parse_hex_color(*b);
    for (std::size_t i = 0; i < 3; ++i)
        fuzz::check((*mixed)[i] >= std::min(ra[i], rb[i]) && (*mixed)[i] <= std::max(ra[i], rb[i]),
                    "a mix outside its two colours", *a + " " + *b);
    fuzz::check(mix_hex_colors(*a, *b, 0) == *a && mix_hex_colors(*a, *b, 1) == *b, "a mix is not its ends");
    const double ratio = contrast_ratio(*a, *b);
    fuzz::check(ratio >= 1 && ratio <= 21 + 1e-9 && ratio == contrast_ratio(*b, *a) && contrast_ratio(*a, *a) == 1,
                "a contrast ratio out of its range or not symmetric", *a + " " + *b);
}

void check_declarations(std::string_view text) {
    const DeclarationBlock block = parse_style_declarations(text);
    std::string written;
    PageStyleSheet sheet;
    std::size_t longest = 0;
    for (const auto& [name, declaration] : block) {
        fuzz::check(!name.empty() && name.size() <= 64 && ascii_lower(name) == name &&
                        name.find_first_of(":;") == std::string::npos,
                    "a property name out of its bounds", name);
        const std::string& value = declaration.value;
        fuzz::check(!value.empty() && value.size() <= 512 && value.find(';') == std::string::npos &&
                        util::trim_white_space(value) == value,
                    "a declaration value out of its bounds", value);
        written += name + ":" + value + (declaration.important ? "!important" : "") + ";";
        if (name.starts_with("--")) sheet.variables.emplace(name, value);
        longest = std::max(longest, value.size());
    }
    fuzz::check(parse_style_declarations(written) == block, "a declaration block reads back differently", written);
    const std::string resolved = resolve_css_variables(text, sheet);
    fuzz::check(resolved.size() <= util::trim_white_space(text).size() + 4 * longest,
                "custom properties substituted more than four times");
}

void check_references(std::string_view text, const std::vector<std::string>& references) {
    fuzz::check(references.size() <= 16, "more than 16 url() references");
    for (const std::string& reference : references) {
        fuzz::check(!reference.empty() && text.find(reference) != std::string_view::npos,
                    "a url() reference that is not in the text", reference);
        fuzz::check(ascii_lower(reference.substr(0, 5)) != "data:", "a data: reference kept", reference);
    }
}

void check_clean_text(std::string_view text, std::size_t max_chars) {
    const std::string clean = clean_page_text(util::utf8_lossy(text), max_chars);
    fuzz::check(util::is_valid_utf8(clean) && util::count_scalars(clean) <= max_chars,
                "cleaned text that is not UTF-8 or is too long", clean);
    fuzz::check(!clean.starts_with(' ') && clean.find("  ") == std::string::npos, "cleaned text with extra spaces",
                clean);
    for (std::size_t pos = 0; pos < clean.size();) {
        const auto step = util::decode_utf8_step(clean, pos);
        fuzz::check(step.scalar == U' ' || !util::is_white_space(step.scalar), "cleaned text with white space kept",
                    clean);
        pos += step.length;
    }
}

void check_page_reference(std::string_view reference, std::string_view media_type) {
    static const url::Url base = *url::parse("https://www.example.com/articles/page.html");
    const auto address = resolve_page_url(base, reference);
    if (!address) return;
    const std::string href = address->href();
    const auto checked = url::check_public_https_url(href);
    fuzz::check(checked && *checked == href && href.find('#') == std::string::npos,
                "a resolved page reference that is not a public https address", href);
    const std::string extension = url_path_extension(*address);
    fuzz::check(extension.find_first_of("./") == std::string::npos && ascii_lower(extension) == extension,
                "an extension with a dot, a slash or capitals", extension);
    if (const auto kind = linked_media_kind(*address))
        fuzz::check(classify_linked_media_extension(*kind, *address, media_type).has_value(),
                    "a linked medium with no extension to save it under", href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t first_end = text.find('\n');
    const std::string_view first = text.substr(0, first_end);
    const std::string_view rest = first_end == std::string_view::npos ? std::string_view{} : text.substr(first_end + 1);
    const std::string_view second = rest.substr(0, rest.find('\n'));

    check_colour(text);
    check_colour(first);
    check_mixing(first, second, data[0] / 255.0);
    check_declarations(text);
    check_references(text, css_url_references(text));
    check_references(text, css_background_urls(text));
    check_clean_text(text, data[0] % 200);
    check_page_reference(first, second);
    return 0;
}
