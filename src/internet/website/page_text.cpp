/*
 * Turns raw pieces of a page into values that can be shown or fetched: plain text, https
 * addresses, file extensions and image references from style text. Text passes through tag
 * removal, reference decoding, white-space collapsing and a final cut, in that order. Addresses
 * are resolved, upgraded, stripped of their fragment and checked, and the two media functions then
 * read their kind or extension from the path. Style text is cut into declarations before its
 * references are collected. Nothing is kept between calls, and input that cannot be used gives an
 * empty value, not an error.
 */
#include "internet/website/page_text.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "internet/website/ascii_text.hpp"
#include "url/internet_world_url.hpp"
#include "util/unicode.hpp"

namespace vantarel::internet::website {
namespace {

// Counts the bytes between "&" and ";". The longest code point, "#x10FFFF", takes 8, which leaves
// room for a sign or a few leading zeros.
constexpr std::size_t kMaxReferenceNameBytes = 11;
// Measured on the trimmed reference before it is resolved, so the full address may come out
// longer.
constexpr std::size_t kMaxReferenceBytes = 2048;
// Bounds one call of css_url_references and also the total that css_background_urls gathers over
// all declarations.
constexpr std::size_t kMaxCssUrlReferences = 16;

// Drops a stray ">" outside a tag too, so the result holds neither angle bracket: "a > b" gives
// "a", two spaces and "b", and collapse_white_space later joins the spaces.
std::string strip_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_tag = false;
    for (char c : text) {
        if (in_tag) {
            if (c == '>') in_tag = false;
        } else if (c == '<') {
            in_tag = true;
        } else if (c != '>') {
            out.push_back(c);
        }
    }
    return out;  // an unclosed "<" has dropped the rest
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The code point of a numeric reference name ("#65", "#x41", "#+65"), or none.
std::optional<std::uint32_t> numeric_reference(std::string_view name) {
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    std::string_view digits = name.substr(1);
    unsigned radix = 10;
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
        radix = 16;
        digits.remove_prefix(1);
    }
    // One plus sign may follow the radix mark, so "#+65" and "#x+41" both give 65. A second one
    // fails the digit test below.
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;  // at most 10 digits fit in the 11-byte name, so no overflow
    for (char c : digits) {
        // The conversion below relies on this test: it tells digits from letters only by comparing
        // with '9'. For "#x41" it computes 4 * 16 + 1 = 65.
        if (radix == 16 ? !is_hex_digit(c) : !(c >= '0' && c <= '9')) return std::nullopt;
        const unsigned digit =
            c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(ascii_lower(c) - 'a' + 10);
        value = value * radix + digit;
    }
    // Surrogates and values past the last code point have no UTF-8 form, so append_utf8 is called
    // with Unicode scalar values only.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Takes the name without "&" and ";". The table is matched in lower case, so "AMP" works like
// "amp"; whatever is not in it is tried as a numeric reference.
std::optional<std::string> decode_reference(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kNamed{{
        {"lt", "<"},
        {"gt", ">"},
        {"amp", "&"},
        {"quot", "\""},
        {"apos", "'"},
        {"#39", "'"},
        {"nbsp", " "},
    }};
    const std::string lower = ascii_lower(name);
    for (const auto& [key, value] : kNamed)
        if (lower == key) return std::string(value);
    if (auto code = numeric_reference(name)) {
        std::string out;
        util::append_utf8(out, static_cast<char32_t>(*code));
        return out;
    }
    return std::nullopt;
}

// Makes one pass and never reads its own output again, so "&amp;lt;" becomes "&lt;" and not "<".
std::string decode_references(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const std::size_t semi = text.find(';', amp + 1);
        // With no ";" near enough, the "&" is plain text. The scan resumes right after it, not
        // after the ";", so in "fish & chips and &lt;" the second "&" still starts a reference of
        // its own.
        if (semi == std::string_view::npos || semi - amp - 1 > kMaxReferenceNameBytes) {
            out.push_back('&');
            i = amp + 1;
            continue;
        }
        // An unknown name is copied with its "&" and ";", so "&copy;" stays as written.
        if (auto decoded = decode_reference(text.substr(amp + 1, semi - amp - 1)))
            out.append(*decoded);
        else
            out.append(text.substr(amp, semi - amp + 1));
        i = semi + 1;
    }
    return out;
}

std::string collapse_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    bool pending_space = false;
    while (pos < text.size()) {
        const auto step = util::decode_utf8_step(text, pos);
        if (util::is_white_space(step.scalar)) {
            // A space is only noted here and written before the next visible character. Leading
            // white space finds `out` empty and trailing white space is never followed by
            // anything, so both vanish.
            pending_space = !out.empty();
        } else {
            if (pending_space) out.push_back(' ');
            pending_space = false;
            out.append(text.substr(pos, step.length));
        }
        pos += step.length;
    }
    return out;
}

// Gives "b" for "/a/b/" and an empty view for "/". The result points into the caller's text, which
// must outlive it.
std::string_view last_path_segment(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string clean_page_text(std::string_view text, std::size_t max_chars) {
    // The order matters. Decoding before the tags are gone would turn "&lt;b&gt;" into a tag and
    // lose it, decoded references can add white space that must still collapse, and the cut comes
    // last so that it counts finished characters.
    const std::string collapsed = collapse_white_space(decode_references(strip_tags(text)));
    return std::string(util::truncate_scalars(collapsed, max_chars));
}

std::string join_clean_page_texts(const std::vector<std::string>& texts, std::size_t max_chars) {
    std::string joined;
    for (const std::string& text : texts) {
        // Skipping empty texts keeps two separators from meeting: "a", "" and "b" give "a b".
        if (text.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += text;
    }
    return std::string(util::truncate_scalars(joined, max_chars));
}

std::optional<url::Url> resolve_page_url(const url::Url& base, std::string_view reference) {
    const std::string_view trimmed = util::trim_white_space(reference);
    // A reference such as "#top" only names a place in the page itself, so it gives no address.
    if (trimmed.empty() || trimmed.front() == '#') return std::nullopt;
    if (util::contains_control_character(trimmed)) return std::nullopt;
    if (trimmed.size() > kMaxReferenceBytes) return std::nullopt;
    auto parsed = url::parse(trimmed, &base);
    if (!parsed) return std::nullopt;
    std::string text = parsed->href();
    if (parsed->scheme() == "http") {
        text.insert(4, "s");
        parsed = url::parse(text);
        if (!parsed) return std::nullopt;
        text = parsed->href();
    }
    if (parsed->scheme() != "https" || !parsed->has_host() || parsed->has_credentials()) return std::nullopt;
    // '#' stands escaped everywhere in an https address but before its fragment.
    if (const auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    // Runs on the final text, after the upgrade and the fragment cut. The result is built from
    // what this check returns, not from the earlier parse.
    const auto checked = url::check_public_https_url(text);
    if (!checked) return std::nullopt;
    auto result = url::parse(*checked);
    if (!result) return std::nullopt;
    return std::move(*result);
}

std::string url_path_extension(const url::Url& address) {
    // Held in a local string because `segment` is a view into it.
    const std::string path = address.path();
    const std::string_view segment = last_path_segment(path);
    const auto dot = segment.rfind('.');
    // "/a/photo.JPG" gives "jpg", while "/.ico" and "/readme" give the empty text.
    if (dot == std::string_view::npos || dot == 0) return {};
    return ascii_lower(segment.substr(dot + 1));
}

// Never answers Icon: an "ico" link counts as an Image here.
std::optional<PageMediaKind> linked_media_kind(const url::Url& address) {
    static constexpr std::array<std::pair<std::string_view, PageMediaKind>, 20> kKinds{{
        {"png", PageMediaKind::Image}, {"jpg", PageMediaKind::Image},  {"jpeg", PageMediaKind::Image},
        {"gif", PageMediaKind::Image}, {"webp", PageMediaKind::Image}, {"bmp", PageMediaKind::Image},
        {"ico", PageMediaKind::Image}, {"svg", PageMediaKind::Image},  {"pdf", PageMediaKind::Document},
        {"mp3", PageMediaKind::Audio}, {"m4a", PageMediaKind::Audio},  {"wav", PageMediaKind::Audio},
        {"ogg", PageMediaKind::Audio}, {"oga", PageMediaKind::Audio},  {"flac", PageMediaKind::Audio},
        {"mp4", PageMediaKind::Video}, {"m4v", PageMediaKind::Video},  {"mov", PageMediaKind::Video},
        {"ogv", PageMediaKind::Video}, {"webm", PageMediaKind::Video},
    }};
    const std::string extension = url_path_extension(address);
    if (extension.empty()) return std::nullopt;
    for (const auto& [name, kind] : kKinds)
        if (name == extension) return kind;
    return std::nullopt;
}

// The response's media type decides first, without looking at `kind`; `kind` matters only when the
// type is unknown and the address has to decide.
std::optional<std::string> classify_linked_media_extension(PageMediaKind kind, const url::Url& address,
                                                           std::string_view response_media_type) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kByMediaType{{
        {"image/png", "png"},       {"image/jpeg", "jpg"},
        {"image/gif", "gif"},       {"image/webp", "webp"},
        {"image/bmp", "bmp"},       {"image/svg+xml", "svg"},
        {"image/x-icon", "ico"},    {"image/vnd.microsoft.icon", "ico"},
        {"application/pdf", "pdf"}, {"audio/mpeg", "mp3"},
        {"audio/mp4", "m4a"},       {"audio/x-m4a", "m4a"},
        {"audio/wav", "wav"},       {"audio/x-wav", "wav"},
        {"audio/ogg", "ogg"},       {"audio/flac", "flac"},
        {"video/mp4", "mp4"},       {"video/webm", "webm"},
        {"video/ogg", "ogv"},
    }};
    // Without a ";" the search gives npos and the whole text is kept. "audio/ogg ; codecs=opus" is
    // cut and trimmed to "audio/ogg".
    std::string_view essence = response_media_type.substr(0, response_media_type.find(';'));
    essence = util::trim_white_space(essence);
    for (const auto& [type, extension] : kByMediaType)
        if (type == essence) return std::string(extension);

    struct KindExtension {
        bool image_like;  // icon or image
        PageMediaKind kind;
        std::string_view from;
        std::string_view to;
    };
    // Variants are folded into one saved extension, for example "jpeg" into "jpg" and "oga" into
    // "ogg". Each source extension has one row, so a row of the wrong kind means no answer.
    static constexpr std::array<KindExtension, 20> kByAddress{{
        {true, PageMediaKind::Image, "png", "png"},     {true, PageMediaKind::Image, "jpg", "jpg"},
        {true, PageMediaKind::Image, "jpeg", "jpg"},    {true, PageMediaKind::Image, "gif", "gif"},
        {true, PageMediaKind::Image, "webp", "webp"},   {true, PageMediaKind::Image, "bmp", "bmp"},
        {true, PageMediaKind::Image, "svg", "svg"},     {true, PageMediaKind::Image, "ico", "ico"},
        {false, PageMediaKind::Document, "pdf", "pdf"}, {false, PageMediaKind::Audio, "mp3", "mp3"},
        {false, PageMediaKind::Audio, "m4a", "m4a"},    {false, PageMediaKind::Audio, "wav", "wav"},
        {false, PageMediaKind::Audio, "ogg", "ogg"},    {false, PageMediaKind::Audio, "oga", "ogg"},
        {false, PageMediaKind::Audio, "flac", "flac"},  {false, PageMediaKind::Video, "mp4", "mp4"},
        {false, PageMediaKind::Video, "m4v", "mp4"},    {false, PageMediaKind::Video, "mov", "mp4"},
        {false, PageMediaKind::Video, "webm", "webm"},  {false, PageMediaKind::Video, "ogv", "ogv"},
    }};
    const std::string extension = url_path_extension(address);
    if (extension.empty()) return std::nullopt;
    const bool image_like = kind == PageMediaKind::Icon || kind == PageMediaKind::Image;
    for (const auto& entry : kByAddress) {
        if (entry.from != extension) continue;
        // An Icon at "/logo.svg" gives "svg" through the shared image rows, but Audio at
        // "/clip.mp4" gives none.
        if (entry.image_like ? image_like : (!image_like && entry.kind == kind)) return std::string(entry.to);
    }
    return std::nullopt;
}

bool is_background_declaration(std::string_view declaration) {
    const auto colon = declaration.find(':');
    if (colon == std::string_view::npos) return false;
    // Searching within the name accepts "background-image", and also a first declaration that
    // still carries its selector, as in "body{background".
    return ascii_lower(util::trim_white_space(declaration.substr(0, colon))).find("background") != std::string::npos;
}

std::vector<std::string> css_url_references(std::string_view css_text) {
    std::vector<std::string> references;
    // Used for searching only. Lower-casing ASCII keeps every byte in place, so offsets found here
    // fit `css_text`, and "URL(Pic.PNG)" yields "Pic.PNG" with its case intact.
    const std::string lower = ascii_lower(css_text);
    std::size_t from = 0;
    while (references.size() < kMaxCssUrlReferences) {
        const auto open = lower.find("url(", from);
        if (open == std::string::npos) break;
        const auto close = css_text.find(')', open + 4);
        if (close == std::string_view::npos) break;
        std::string_view reference = util::trim_white_space(css_text.substr(open + 4, close - open - 4));
        while (!reference.empty() && (reference.front() == '\'' || reference.front() == '"'))
            reference.remove_prefix(1);
        while (!reference.empty() && (reference.back() == '\'' || reference.back() == '"')) reference.remove_suffix(1);
        // Trimmed a second time because white space may also stand inside the quotes.
        reference = util::trim_white_space(reference);
        // References left out here do not count towards the limit.
        if (!reference.empty() && ascii_lower(reference.substr(0, 5)) != "data:") references.emplace_back(reference);
        from = close + 1;
    }
    return references;
}

std::vector<std::string> css_background_urls(std::string_view css_text) {
    std::vector<std::string> references;
    std::size_t start = 0;
    // After a closing "}" at the very end, `start` equals the size; substr allows that and gives
    // an empty piece, which is no declaration.
    while (start <= css_text.size() && references.size() < kMaxCssUrlReferences) {
        const auto end = css_text.find_first_of(";}", start);
        const std::string_view piece =
            css_text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (is_background_declaration(piece)) {
            for (auto& reference : css_url_references(piece)) {
                // Each call may return a full set of its own, so the total has to be held here as
                // well.
                if (references.size() == kMaxCssUrlReferences) break;
                references.push_back(std::move(reference));
            }
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return references;
}

}  // namespace vantarel::internet::website
