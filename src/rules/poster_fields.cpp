/*
 * Checks poster texts, sizes and addresses and returns cleaned text where there is some. The title
 * is trimmed before its length and control-character tests, while the optional texts are trimmed
 * after them. Lengths count Unicode scalars, not bytes. Failures come back as error values, with
 * one kind for texts and websites and separate ones for size, place and world addresses.
 */
#include "rules/poster_fields.hpp"

#include <cmath>

#include "url/internet_world_url.hpp"
#include "url/url.hpp"
#include "util/unicode.hpp"

namespace vantarel::rules {
namespace {

constexpr std::size_t kMaxWebsiteUrlCharacters = 2048;

Unexpected<CoreError> invalid_poster() { return Unexpected(CoreError(ErrorKind::InvalidPoster)); }

// CR LF and a lone CR both become one LF: "a\r\nb\rc" turns into "a\nb\nc".
std::string line_feeds_only(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

bool has_refused_control(std::string_view text, bool allow_line_feed) {
    for (std::size_t pos = 0; pos < text.size();) {
        const util::Utf8Step step = util::decode_utf8_step(text, pos);
        if (step.valid && util::is_control_character(step.scalar) && !(allow_line_feed && step.scalar == U'\n'))
            return true;
        pos += step.length;
    }
    return false;
}

}  // namespace

Result<std::string> validate_poster_title(std::string_view text) {
    const std::string_view trimmed = util::trim_white_space(text);
    const std::size_t characters = util::count_scalars(trimmed);
    if (characters < 1 || characters > kPosterTitleMaxCharacters) return invalid_poster();
    if (util::contains_control_character(trimmed)) return invalid_poster();
    return std::string(trimmed);
}

Result<std::optional<std::string>> normalize_optional_poster_text(const std::optional<std::string>& text,
                                                                  std::size_t max_characters, bool multi_line) {
    if (!text) return std::optional<std::string>();
    // Folding comes before the count, so CR LF costs one character. Single-line text keeps its CR
    // and is refused for it below.
    const std::string normalized = multi_line ? line_feeds_only(*text) : *text;
    if (util::count_scalars(normalized) > max_characters) return invalid_poster();
    if (has_refused_control(normalized, multi_line)) return invalid_poster();
    // Trimming comes after the count, so outer spaces use up the limit, and blank text becomes
    // none.
    const std::string_view trimmed = util::trim_white_space(normalized);
    if (trimmed.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::string(trimmed));
}

Result<void> validate_poster_geometry(double height_meters, double vertical_center_meters, std::int32_t cells) {
    const auto invalid_size = [] { return Unexpected(CoreError(ErrorKind::InvalidPosterSize)); };
    // Non-finite values go first because ordered comparisons with NaN are false, so a NaN centre
    // would pass both edge tests.
    if (!std::isfinite(height_meters) || !std::isfinite(vertical_center_meters)) return invalid_size();
    if (!(height_meters >= 0.8) || height_meters > 5.0) return invalid_size();
    // Height 4 with centre 3 spans 1 to 5 and passes; centre 3.5 puts the top at 5.5 and is
    // refused.
    if (vertical_center_meters + height_meters / 2 > 5.2) return invalid_size();
    if (vertical_center_meters - height_meters / 2 < 0.2) return invalid_size();
    if (cells < 1 || cells > kMaxPosterCells) return Unexpected(CoreError(ErrorKind::InvalidPosterPlace));
    return {};
}

Result<std::string> validate_website_url(std::string_view text) {
    const std::string_view trimmed = util::trim_white_space(text);
    if (util::count_scalars(trimmed) > kMaxWebsiteUrlCharacters) return invalid_poster();
    if (util::contains_control_character(trimmed)) return invalid_poster();
    auto parsed = url::parse(trimmed);
    if (!parsed) return invalid_poster();
    if (parsed->scheme() != "http" && parsed->scheme() != "https") return invalid_poster();
    if (!parsed->has_host() || parsed->has_credentials()) return invalid_poster();
    // The parse serves only as a test: the caller gets its own spelling back, trimmed.
    return std::string(trimmed);
}

Result<std::string> normalize_internet_world_url(std::string_view text) {
    // The url:: qualifier is needed; without it the name would resolve to this function and
    // recurse without end.
    auto normalized = url::normalize_internet_world_url(text);
    if (!normalized) return Unexpected(CoreError(ErrorKind::InvalidInternetWorldUrl));
    return std::move(*normalized);
}

}  // namespace vantarel::rules
