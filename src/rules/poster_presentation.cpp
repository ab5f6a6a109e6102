/*
 * Fills in what a package leaves out of a poster: a missing presentation becomes a fixed default,
 * and a missing list of covered segments becomes the single segment the item hangs on.
 */
#include "rules/poster_presentation.hpp"

#include "util/unicode.hpp"

namespace vantarel::rules {
namespace {

void trim(std::optional<std::string>& text) {
    if (text) *text = std::string(util::trim_white_space(*text));
}

}  // namespace

records::world::PosterPresentationBlueprint clone_blueprint_record(
    const std::optional<records::world::PosterPresentationBlueprint>& presentation) {
    if (!presentation) {
        records::world::PosterPresentationBlueprint defaults;
        defaults.background_color = "#172033";
        defaults.text_color = "#F8FAFC";
        defaults.accent_color = "#E6B84A";
        defaults.height_meters = 1.08;
        defaults.vertical_center_meters = 2.7;
        defaults.image_fit = records::WallPosterImageFit::Cover;
        defaults.text_align = records::WallPosterTextAlign::Center;
        defaults.frame = records::WallPosterFrame::Slim;
        defaults.style = records::WallPosterStyle::Classic;
        return defaults;
    }
    records::world::PosterPresentationBlueprint copy = *presentation;
    // A text of nothing but white space ends up as a present, empty string. Colours, sizes and
    // enum members are copied as given.
    trim(copy.body);
    trim(copy.badge);
    trim(copy.image_alt);
    return copy;
}

std::vector<std::string_view> collect_text_slices(std::string_view segment_key,
                                                  const std::optional<std::vector<std::string>>& covered) {
    if (!covered) return {segment_key};
    // These views point into the caller's strings, so both arguments must outlive the result.
    return std::vector<std::string_view>(covered->begin(), covered->end());
}

}  // namespace vantarel::rules
