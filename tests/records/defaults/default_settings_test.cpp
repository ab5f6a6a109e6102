// default-settings.json: its strict read and its value check, rule by rule.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "json/codec.hpp"
#include "records/defaults/default_settings.hpp"
#include "support/test_paths.hpp"

namespace vantarel::records {
namespace {

std::string embedded_settings_text() {
    // Found from the checkout, an absolute path however the compiler was called.
    const auto path = test_paths::source_root() / "src/records/defaults/template/default-settings.json";
    // Binary mode hands over the bytes as they are stored, with no line-end translation, and the
    // positions expected below are counted in them. A failed open is recorded and leaves an empty
    // text.
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

DefaultSettings embedded() {
    auto settings = read_default_settings(embedded_settings_text());
    EXPECT_TRUE(settings) << settings.error();
    // A failed read has already been reported above; default settings stand in for it so that an
    // empty result is not dereferenced and the caller can go on.
    return settings ? *settings : DefaultSettings{};
}

// The embedded text with its first `from` replaced by `to`.
std::string edited(std::string_view from, std::string_view to) {
    std::string text = embedded_settings_text();
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Calling replace at npos would throw, so a text that is not found is reported and the
    // settings are returned unedited.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string read_failure(const std::string& text) {
    auto settings = read_default_settings(text);
    return settings ? std::string() : settings.error();
}

TEST(DefaultSettings, EmbeddedDocumentReadsAsDescribedAndPasses) {
    const DefaultSettings s = embedded();
    EXPECT_EQ(s.format, "vantarel.default-settings");
    EXPECT_EQ(s.format_version, 1u);
    EXPECT_EQ(s.appearance_theme, AppearanceTheme::Light);
    EXPECT_EQ(s.lighting_mode, LightingMode::Manual);
    EXPECT_EQ(s.field_of_view, 72.0);
    EXPECT_EQ(s.light_brightness, 1.0);
    EXPECT_EQ(s.location_name, "Amsterdam");
    EXPECT_EQ(s.max_open_workspace_items, 32);
    EXPECT_EQ(s.graphics.frame_rate_limit, 60);
    // An empty optional means no cap. The record below writes it as null, while the frame rate cap
    // of 60 appears as a number.
    EXPECT_FALSE(s.graphics.max_rendered_objects);
    EXPECT_TRUE(check_default_settings(s));

    // The preferences record carries the same values, with the master-password flag in its place.
    PreferencesDto preferences;
    // The assignment goes through the shared PreferenceValues part, so format and format_version
    // are not carried over. masterPasswordConfigured and graphicsChosen lie outside that part and
    // keep the record's own defaults, false.
    static_cast<PreferenceValues&>(preferences) = s;
    EXPECT_EQ(json::to_compact(preferences),
              R"({"language":"en","appearanceTheme":"light","walkSpeed":8.5,"keyboardLookSpeed":1.8,)"
              R"("fieldOfView":72.0,"soundEnabled":true,"lightingMode":"manual","lightBrightness":1.0,)"
              R"("locationName":"Amsterdam","latitude":52.3676,"longitude":4.9041,"masterPasswordConfigured":false,)"
              R"("pauseVideosOutOfView":true,"pauseVideosOutsideActiveRoom":true,"maxActiveVideos":3,)"
              R"("maxOpenWorkspaceItems":32,"graphics":{"renderDistanceChunks":3,"maxRenderedObjects":null,)"
              R"("frameRateLimit":60,"resolutionScalePercent":100,"antiAliasing":true,"maxShadowLights":4,)"
              R"("shadowResolution":512,"labelsEnabled":true,"postersEnabled":true,"transparencyEnabled":true,)"
              R"("decorationsEnabled":true,"floorLinesEnabled":true},"graphicsChosen":false})");
}

TEST(DefaultSettings, ReadFailures) {
    struct Case {
        std::string text;
        std::string_view expected;
    };
    const Case cases[] = {
        {edited(R"("language": "en",)", R"("language": "en", "volume": 1,)"),
         "unknown field `volume`, expected one of `format`, `formatVersion`, `language`, `appearanceTheme`, "
         "`walkSpeed`, `keyboardLookSpeed`, `fieldOfView`, `soundEnabled`, `lightingMode`, `lightBrightness`, "
         "`locationName`, `latitude`, `longitude`, `pauseVideosOutOfView`, `pauseVideosOutsideActiveRoom`, "
         "`maxActiveVideos`, `maxOpenWorkspaceItems`, `graphics` at line 4 column 28"},
        {edited("  \"soundEnabled\": true,\n", ""), "missing field `soundEnabled` at line 32 column 1"},
        {edited(R"("maxActiveVideos": 3,)", R"("maxActiveVideos": 3.0,)"),
         "invalid type: floating point `3.0`, expected i32 at line 17 column 24"},
        {edited(R"("formatVersion": 1,)", R"("formatVersion": -1,)"),
         "invalid value: integer `-1`, expected u32 at line 3 column 21"},
        {edited(R"("language": "en",)", R"("language": "en", "language": "nl",)"),
         "duplicate field `language` at line 4 column 30"},
        {edited(R"("lightingMode": "manual")", R"("lightingMode": "Manual")"),
         "unknown variant `Manual`, expected `manual` or `astronomical` at line 10 column 26"},
        {"[]", "invalid length 0, expected struct DefaultSettings with 18 elements at line 1 column 2"},
        {"\"settings\"", "invalid type: string \"settings\", expected struct DefaultSettings at line 1 column 10"},
        {embedded_settings_text() + "x", "trailing characters at line 34 column 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_failure(c.text), c.expected) << c.text;
}

TEST(DefaultSettings, GraphicsIgnoresUndeclaredMembersAndMayLackTheCaps) {
    // One edit tests two rules: the unknown vsync member is skipped, nested object and array
    // included, and the frame rate cap it replaces may be missing. The top level is stricter:
    // there an unknown `volume` ends the read.
    auto read = read_default_settings(edited("    \"frameRateLimit\": 60,\n", "    \"vsync\": {\"on\": [1]},\n"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(read->graphics.frame_rate_limit);
    EXPECT_TRUE(check_default_settings(*read));
}

using Edit = std::function<void(DefaultSettings&)>;

// One rule each: a value at the edge that passes and one just beyond that fails.
TEST(DefaultSettings, CheckRules) {
    // An edit that does nothing stands for the embedded value itself, which has to pass.
    struct Case {
        std::string_view rule;
        Edit passes;
        Edit fails;
    };
    // Ordered comparisons with NaN are false, so a check that merely rejects values below the
    // minimum or above the maximum would let it through. The rule has to require a value inside
    // the range.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Some rules are ranges and some are fixed choices. For the choices a failing value can lie
    // between two that pass: 48 open items between 32 and 64, a scale of 60 between 50 and 100, 3
    // shadow lights between 0 and 4. A range check would accept these. A location name may have
    // blanks around it but not consist of them, and U+3000 and U+00A0 count as blanks too.
    const Case cases[] = {
        {"format", [](auto& s) { s.format = "vantarel.default-settings"; },
         [](auto& s) { s.format = "vantarel.default-settings "; }},
        {"format letter case", [](auto&) {}, [](auto& s) { s.format = "Vantarel.default-settings"; }},
        {"format version", [](auto& s) { s.format_version = 1; }, [](auto& s) { s.format_version = 2; }},
        {"language", [](auto& s) { s.language = "nl"; }, [](auto& s) { s.language = "de"; }},
        {"walk speed low", [](auto& s) { s.walk_speed = 2; }, [](auto& s) { s.walk_speed = 1.999; }},
        {"walk speed high", [](auto& s) { s.walk_speed = 40; }, [](auto& s) { s.walk_speed = inf; }},
        {"keyboard look speed", [](auto& s) { s.keyboard_look_speed = 0.4; },
         [](auto& s) { s.keyboard_look_speed = 4.01; }},
        {"field of view", [](auto& s) { s.field_of_view = 90; }, [](auto& s) { s.field_of_view = 90.5; }},
        {"field of view not a number", [](auto& s) { s.field_of_view = 25; }, [](auto& s) { s.field_of_view = nan; }},
        {"brightness", [](auto& s) { s.light_brightness = 0; }, [](auto& s) { s.light_brightness = -0.01; }},
        {"location name blank", [](auto& s) { s.location_name = " x "; }, [](auto& s) { s.location_name = "   "; }},
        {"location name Unicode blank", [](auto& s) { s.location_name = "\xC3\xA9"; },
         [](auto& s) { s.location_name = "\xE3\x80\x80\xC2\xA0"; }},
        {"location name length", [](auto& s) { s.location_name = std::string(100, 'a'); },
         [](auto& s) { s.location_name = std::string(101, 'a'); }},
        {"location name length in scalars",
         [](auto& s) {
             // 100 characters of two bytes make 200 bytes and pass, so the limit counts Unicode
             // scalars. The failing name has 99 letters and two blanks, 101 in all, which shows
             // that trailing blanks count towards the length.
             std::string n;
             for (int i = 0; i < 100; ++i) n += "\xC3\xA9";
             s.location_name = n;
         },
         [](auto& s) { s.location_name = std::string(99, 'a') + "  "; }},
        {"location name control", [](auto& s) { s.location_name = "A B"; }, [](auto& s) { s.location_name = "A\tB"; }},
        {"location name C1 control", [](auto&) {},
         [](auto& s) {
             // U+0085 is a control character outside ASCII, so a test for bytes below 0x20 would
             // miss it. The literal is split because B is a hex digit and would be taken into the
             // escape.
             s.location_name =
                 "A\xC2\x85"
                 "B";
         }},
        {"latitude", [](auto& s) { s.latitude = -90; }, [](auto& s) { s.latitude = 90.0001; }},
        {"longitude", [](auto& s) { s.longitude = 180; }, [](auto& s) { s.longitude = 180.0001; }},
        {"active videos low", [](auto& s) { s.max_active_videos = 1; }, [](auto& s) { s.max_active_videos = 0; }},
        {"active videos high", [](auto& s) { s.max_active_videos = 8; }, [](auto& s) { s.max_active_videos = 9; }},
        {"open items", [](auto& s) { s.max_open_workspace_items = 64; },
         [](auto& s) { s.max_open_workspace_items = 48; }},
        {"render distance", [](auto& s) { s.graphics.render_distance_chunks = 7; },
         [](auto& s) { s.graphics.render_distance_chunks = 2; }},
        {"rendered objects", [](auto& s) { s.graphics.max_rendered_objects = 20000; },
         [](auto& s) { s.graphics.max_rendered_objects = 0; }},
        {"frame rate", [](auto& s) { s.graphics.frame_rate_limit = std::nullopt; },
         [](auto& s) { s.graphics.frame_rate_limit = 144; }},
        {"resolution", [](auto& s) { s.graphics.resolution_scale_percent = 50; },
         [](auto& s) { s.graphics.resolution_scale_percent = 60; }},
        {"quarter resolution", [](auto& s) { s.graphics.resolution_scale_percent = 25; },
         [](auto& s) { s.graphics.resolution_scale_percent = 20; }},
        {"shadow lights", [](auto& s) { s.graphics.max_shadow_lights = 0; },
         [](auto& s) { s.graphics.max_shadow_lights = 3; }},
        {"shadow resolution", [](auto& s) { s.graphics.shadow_resolution = 1024; },
         [](auto& s) { s.graphics.shadow_resolution = 2048; }},
    };
    for (const Case& c : cases) {
        // Both edits start from fresh embedded settings, which pass the check unedited, so a
        // failure comes from the edited field and no row affects the next. A failed expectation
        // names its rule and the loop goes on.
        DefaultSettings good = embedded();
        c.passes(good);
        EXPECT_TRUE(check_default_settings(good)) << c.rule << " should pass";
        DefaultSettings bad = embedded();
        c.fails(bad);
        EXPECT_FALSE(check_default_settings(bad)) << c.rule << " should fail";
    }
}

}  // namespace
}  // namespace vantarel::records
