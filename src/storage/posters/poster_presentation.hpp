#pragma once
// The presentation members every poster input carries (title, texts, size and colours): checked by the
// field rules in one order, and bound as one run of statement parameters.

#include <optional>
#include <string>

#include "error/result.hpp"
#include "json/describe.hpp"
#include "rules/poster_fields.hpp"
#include "storage/database/database.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"

namespace vantarel::storage {

// The presentation members after the field rules.
struct PosterPresentation {
    std::string title;
    std::optional<std::string> body;
    std::optional<std::string> badge;
    std::optional<std::string> alt_text;
    std::string background_color;
    std::string text_color;
    std::string accent_color;
};

// Any poster input record with the presentation members.
template <class Input>
Result<PosterPresentation> validate_poster_presentation(const Input& in) {
    PosterPresentation p;
    p.title = VANTAREL_TRY(rules::validate_poster_title(in.title));
    p.body = VANTAREL_TRY(rules::normalize_optional_poster_text(in.body, rules::kPosterBodyMaxCharacters, true));
    p.badge = VANTAREL_TRY(rules::normalize_optional_poster_text(in.badge, rules::kPosterBadgeMaxCharacters, false));
    p.alt_text =
        VANTAREL_TRY(rules::normalize_optional_poster_text(in.alt_text, rules::kPosterAltTextMaxCharacters, false));
    VANTAREL_TRY(rules::validate_poster_geometry(in.height_meters, in.vertical_center_meters, in.span_cells));
    p.background_color = VANTAREL_TRY(validate_hex_color(in.background_color));
    p.text_color = VANTAREL_TRY(validate_hex_color(in.text_color));
    p.accent_color = VANTAREL_TRY(validate_hex_color(in.accent_color));
    return p;
}

// Binds body, badge, alternative text, style, frame, image fit, text alignment, height, vertical centre
// and the three colours to ?first .. ?first + 11.
template <class Input>
void bind_poster_presentation(Statement& s, int first, const Input& in, const PosterPresentation& p) {
    bind_optional(s, first, p.body);
    bind_optional(s, first + 1, p.badge);
    bind_optional(s, first + 2, p.alt_text);
    s.bind(first + 3, json::wire_name(in.style))
        .bind(first + 4, json::wire_name(in.frame))
        .bind(first + 5, json::wire_name(in.image_fit))
        .bind(first + 6, json::wire_name(in.text_align))
        .bind(first + 7, in.height_meters)
        .bind(first + 8, in.vertical_center_meters)
        .bind(first + 9, p.background_color)
        .bind(first + 10, p.text_color)
        .bind(first + 11, p.accent_color);
}

}  // namespace vantarel::storage
