// The presentation and faces a package's poster is stored with.

#include "rules/poster_presentation.hpp"

#include <gtest/gtest.h>

namespace vantarel::rules {
namespace {
using records::world::PosterPresentationBlueprint;

TEST(PosterPresentation, AbsentPresentationIsTheDefault) {
    const auto p = clone_blueprint_record(std::nullopt);
    EXPECT_EQ(p.background_color, "#172033");
    EXPECT_EQ(p.text_color, "#F8FAFC");
    EXPECT_EQ(p.accent_color, "#E6B84A");
    EXPECT_EQ(p.height_meters, 1.08);
    EXPECT_EQ(p.vertical_center_meters, 2.7);
    EXPECT_EQ(p.image_fit, records::WallPosterImageFit::Cover);
    EXPECT_EQ(p.text_align, records::WallPosterTextAlign::Center);
    EXPECT_EQ(p.frame, records::WallPosterFrame::Slim);
    EXPECT_EQ(p.style, records::WallPosterStyle::Classic);
    // One check for four optionals; a single one that is set makes it fail.
    EXPECT_FALSE(p.body || p.badge || p.asset_key || p.image_alt);
}

// Blank text is trimmed to an empty string that stays present, unlike
// normalize_optional_poster_text, which turns it into absent.
TEST(PosterPresentation, FreeTextsAreTrimmedAndEverythingElseKept) {
    PosterPresentationBlueprint given;
    given.body = "\nHello  ";
    given.badge = " \t ";
    given.image_alt =
        "\xe2\x80\x83"
        "alt";  // an em space first
    // Not a free text, so its spaces must survive.
    given.asset_key = " key ";
    given.background_color = "#000000";
    given.frame = records::WallPosterFrame::Gallery;
    given.height_meters = 2.5;
    // Copied before the call and changed in just the three texts, so the comparison also proves
    // that the other fields pass through.
    auto expected = given;
    expected.body = "Hello";
    expected.badge = "";  // present, though empty
    expected.image_alt = "alt";
    EXPECT_EQ(clone_blueprint_record(given), expected);
}

// The own segment stands in only when the list is absent; an empty list yields no faces. Results
// are string views, which own nothing, so the key lists are named locals that outlive the
// comparisons.
TEST(PosterPresentation, FacesAreTheCoveredKeysElseTheOwnSegment) {
    EXPECT_EQ(collect_text_slices("s1", std::nullopt), std::vector<std::string_view>{"s1"});
    const std::optional<std::vector<std::string>> covered = std::vector<std::string>{"a", "b", "c"};
    EXPECT_EQ(collect_text_slices("s1", covered), (std::vector<std::string_view>{"a", "b", "c"}));
    const std::optional<std::vector<std::string>> none = std::vector<std::string>{};
    EXPECT_TRUE(collect_text_slices("s1", none).empty());
}

}  // namespace
}  // namespace vantarel::rules
