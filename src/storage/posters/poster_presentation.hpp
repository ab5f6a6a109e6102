#pragma once
// The presentation members every poster input carries (title, texts, size and colours): checked by the
// field rules in one order, and the columns both poster tables store them in, bound as one run of
// statement parameters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "json/describe.hpp"
#include "rules/poster_fields.hpp"
#include "rules/user_text.hpp"
#include "storage/database/database.hpp"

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
    p.background_color = VANTAREL_TRY(rules::validate_hex_color(in.background_color));
    p.text_color = VANTAREL_TRY(rules::validate_hex_color(in.text_color));
    p.accent_color = VANTAREL_TRY(rules::validate_hex_color(in.accent_color));
    return p;
}

// The presentation columns both poster tables share, as they are stored.
struct PosterPresentationColumns {
    std::optional<std::string_view> body;
    std::optional<std::string_view> badge;
    std::optional<std::string_view> alt_text;
    std::string_view style;
    std::string_view frame;
    std::string_view image_fit;
    std::string_view text_align;
    double height_meters = 0.0;
    double vertical_center_meters = 0.0;
    std::string_view background_color;
    std::string_view text_color;
    std::string_view accent_color;
};

// The columns of any poster input record after the field rules; they refer into both.
template <class Input>
PosterPresentationColumns poster_presentation_columns(const Input& in, const PosterPresentation& p) {
    PosterPresentationColumns c;
    if (p.body) c.body = *p.body;
    if (p.badge) c.badge = *p.badge;
    if (p.alt_text) c.alt_text = *p.alt_text;
    c.style = json::wire_name(in.style);
    c.frame = json::wire_name(in.frame);
    c.image_fit = json::wire_name(in.image_fit);
    c.text_align = json::wire_name(in.text_align);
    c.height_meters = in.height_meters;
    c.vertical_center_meters = in.vertical_center_meters;
    c.background_color = p.background_color;
    c.text_color = p.text_color;
    c.accent_color = p.accent_color;
    return c;
}

// Binds body, badge, alternative text, style, frame, image fit, text alignment, height, vertical centre
// and the three colours to ?first .. ?first + 11.
inline void bind_poster_presentation(Statement& s, int first, const PosterPresentationColumns& c) {
    bind_optional(s, first, c.body);
    bind_optional(s, first + 1, c.badge);
    bind_optional(s, first + 2, c.alt_text);
    s.bind(first + 3, c.style)
        .bind(first + 4, c.frame)
        .bind(first + 5, c.image_fit)
        .bind(first + 6, c.text_align)
        .bind(first + 7, c.height_meters)
        .bind(first + 8, c.vertical_center_meters)
        .bind(first + 9, c.background_color)
        .bind(first + 10, c.text_color)
        .bind(first + 11, c.accent_color);
}

// Where a poster hangs and how it looks: what an appearance change writes to either table.
struct PosterAppearanceColumns {
    std::string_view segment_id;
    std::string_view side;
    std::string_view title;  // `title`, or a mounted source's `label_override`
    PosterPresentationColumns presentation;
};

// "segment_id = ?1, ..., updated_at = ?16" with the revision raised, the title written to `title_column`.
inline std::string poster_appearance_set(std::string_view title_column) {
    return "segment_id = ?1, side = ?2, " + std::string(title_column) +
           " = ?3, body = ?4, badge = ?5, alt_text = ?6, style = ?7, frame = ?8, image_fit = ?9, text_align = ?10, "
           "height_meters = ?11, vertical_center_meters = ?12, background_color = ?13, text_color = ?14, "
           "accent_color = ?15, revision = revision + 1, updated_at = ?16";
}

// Binds ?1 to ?16 of poster_appearance_set.
inline void bind_poster_appearance(Statement& s, const PosterAppearanceColumns& a, std::int64_t now) {
    s.bind(1, a.segment_id).bind(2, a.side).bind(3, a.title);
    bind_poster_presentation(s, 4, a.presentation);
    s.bind(16, now);
}

}  // namespace vantarel::storage
