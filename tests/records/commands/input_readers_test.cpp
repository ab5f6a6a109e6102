// Command inputs as the core receives them: one argument out of a parsed argument object, read leniently,
// and the exact rejection text the interface gets when it fails.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "json/arguments.hpp"
#include "json/parse.hpp"
#include "records/commands/presence.hpp"
#include "records/commands/selection_inputs.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/commands/workspace_session.hpp"
#include "records/defaults/preferences.hpp"

namespace vantarel::records {
namespace {

// The argument `key` of `command` read as a T from the argument object `arguments`.
template <class T>
Expected<T, std::string> argument(std::string_view command, std::string_view key, std::string_view arguments) {
    // The parsed document lives only until this function returns, so a T read from it has to own
    // its values. Text that does not parse is reported through the same string as a refused
    // argument, without the "invalid args" prefix being added here.
    auto document = json::parse_arguments(arguments);
    if (!document) return Unexpected(document.error().text());
    return json::read_argument<T>(command, key, json::ArgumentPayload::json(document->root()));
}

template <class T>
std::string rejection(std::string_view command, std::string_view key, std::string_view arguments) {
    // An unexpected success becomes "(read)", which equals none of the expected texts, so the
    // comparison fails with a readable message instead of asking a successful result for its
    // error.
    auto read = argument<T>(command, key, arguments);
    return read ? std::string("(read)") : read.error();
}

using Selections = std::vector<BoxSelectionDto>;

// Pins the texts word for word, since they reach the interface. Each names the argument and the
// command first and the cause after the colon, even when the cause lies deep inside a list
// element.
TEST(InputReaders, RejectionTexts) {
    struct Case {
        std::string_view arguments;
        std::string_view expected;
    };
    // An array in place of the argument object counts as having no such key, so [] and {} give the
    // same text. An object that lacks a member is told the field's name, whereas a short array is
    // told its length. A single bad element refuses the whole list, as 2.5 in the second selection
    // shows.
    const Case cases[] = {
        {R"({})",
         "invalid args `selections` for command `organize_boxes`: command organize_boxes missing required "
         "key selections"},
        {R"([])",
         "invalid args `selections` for command `organize_boxes`: command organize_boxes missing required "
         "key selections"},
        {R"({"selections":null})",
         "invalid args `selections` for command `organize_boxes`: invalid type: null, expected a sequence"},
        {R"({"selections":{"id":"b1","revision":1}})",
         "invalid args `selections` for command `organize_boxes`: invalid type: map, expected a sequence"},
        {R"({"selections":[{"id":"b1"}]})",
         "invalid args `selections` for command `organize_boxes`: missing field `revision`"},
        {R"({"selections":[{"id":"b1","revision":1},{"id":"b2","revision":2.5}]})",
         "invalid args `selections` for command `organize_boxes`: invalid type: floating point `2.5`, expected i64"},
        {R"({"selections":[["b1"]]})",
         "invalid args `selections` for command `organize_boxes`: invalid length 1, "
         "expected struct BoxSelectionDto with 2 elements"},
        {R"({"selections":[["b1",1,2]]})",
         "invalid args `selections` for command `organize_boxes`: invalid length "
         "3, expected fewer elements in array"},
        {R"({"selections":["b1"]})",
         "invalid args `selections` for command `organize_boxes`: invalid type: string "
         "\"b1\", expected struct BoxSelectionDto"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rejection<Selections>("organize_boxes", "selections", c.arguments), c.expected) << c.arguments;
}

// The last value wins at both levels. The first "selections" list with x and 9 is dropped whole,
// not merged; inside the second, "b2" replaces "b1" and the unknown "note" is passed over. That
// leaves one selection, b2 with revision 3.
TEST(InputReaders, RepeatedKeyKeepsItsLastValueAndUndeclaredMembersAreSkipped) {
    auto read = argument<Selections>(
        "organize_boxes", "selections",
        R"({"selections":[{"id":"x","revision":9}],"other":1,"selections":[{"note":"?","id":"b1","revision":3,"id":"b2"}]})");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, (Selections{{"b2", 3}}));
}

// A struct may arrive as an array of its members instead of an object. The order of declaration is
// then part of the format: swapping two members in a struct would change what such input means.
TEST(InputReaders, PositionalFormReadsMembersInDeclarationOrder) {
    auto selections = argument<Selections>("organize_boxes", "selections", R"({"selections":[["b1",4]]})");
    ASSERT_TRUE(selections) << selections.error();
    EXPECT_EQ(*selections, (Selections{{"b1", 4}}));

    // Each list element chooses its own form, here an array followed by an object. The enumeration
    // also has two spellings: a plain string, or an object whose single key is the name and whose
    // value is null.
    auto segments = argument<std::vector<PlanSegmentInput>>(
        "add_wall_segments", "segments",
        R"({"segments":[[2,-1,"vertical"],{"gridX":0,"gridZ":0,"orientation":{"horizontal":null}}]})");
    ASSERT_TRUE(segments) << segments.error();
    EXPECT_EQ(*segments, (std::vector<PlanSegmentInput>{{2, -1, PlanSegmentOrientation::Vertical},
                                                        {0, 0, PlanSegmentOrientation::Horizontal}}));

    // Whole numbers, fractions and exponents all fit these members: 1e3 reads as 1000, and the
    // plain 1 and 240 need no decimal point.
    auto bounds = argument<AppPortalBoundsDto>("native_app_portal_open", "bounds", R"({"bounds":[1,2.5,1e3,240]})");
    ASSERT_TRUE(bounds) << bounds.error();
    EXPECT_EQ(*bounds, (AppPortalBoundsDto{1, 2.5, 1000, 240}));
}

// Shows how an enumeration is refused as a member of a list element and as the argument itself.
// The wording follows the number of names: two are joined by "or", while five are introduced with
// "one of".
TEST(InputReaders, EnumerationMembers) {
    struct Case {
        std::string_view arguments;
        std::string_view expected;
    };
    // The object spelling needs exactly one key and no data behind it. {"file":1} fails because a
    // value other than null follows the name, and {} fails because there is no name to read.
    const Case entries[] = {
        {R"({"entries":[{"id":"e","kind":"folder"}]})",
         "invalid args `entries` for command `delete_managed_entries`: unknown variant `folder`, expected "
         "`directory` or `file`"},
        // A required enumeration sent as null is refused, not taken as a default.
        {R"({"entries":[{"id":"e","kind":null}]})",
         "invalid args `entries` for command `delete_managed_entries`: invalid type: null, expected string or map"},
        {R"({"entries":[{"id":"e","kind":{"file":1}}]})",
         "invalid args `entries` for command `delete_managed_entries`: invalid type: integer `1`, expected unit"},
        {R"({"entries":[{"id":"e","kind":{}}]})",
         "invalid args `entries` for command `delete_managed_entries`: invalid value: map, expected map with a "
         "single key"},
        {R"({"entries":[{"id":"e"}]})",
         "invalid args `entries` for command `delete_managed_entries`: missing field `kind`"},
    };
    for (const Case& c : entries)
        EXPECT_EQ(rejection<std::vector<ManagedEntrySelectionDto>>("delete_managed_entries", "entries", c.arguments),
                  c.expected)
            << c.arguments;

    EXPECT_EQ(rejection<BoxSize>("update_box_appearance", "size", R"({"size":"huge"})"),
              "invalid args `size` for command `update_box_appearance`: unknown variant `huge`, expected one of "
              "`normal`, `wide`, `deep`, `high`, `large`");
    EXPECT_EQ(rejection<DoorSide>("configure_door_lock", "lockedSide", R"({"lockedSide":"left"})"),
              "invalid args `lockedSide` for command `configure_door_lock`: unknown variant `left`, expected "
              "`negative` or `positive`");
    // A plain number goes through the same path as the structs. A fraction is refused, not
    // rounded, and the text names the width that was wanted, i32 here and i64 for the revision
    // above.
    EXPECT_EQ(rejection<std::int32_t>("set_floor_surface", "gridX", R"({"gridX":2.5})"),
              "invalid args `gridX` for command `set_floor_surface`: invalid type: floating point `2.5`, expected i32");
}

// An optional type turns the missing key into an empty value, where the list type above reports a
// missing required key. Absent and null give the same result, so the receiving command cannot tell
// them apart.
TEST(InputReaders, NullableArgumentsAreNotGivenWhenAbsentOrNull) {
    for (std::string_view text : {R"({})", R"({"expectedRevision":null})"}) {
        auto read = argument<std::optional<std::int64_t>>("set_world_password", "expectedRevision", text);
        ASSERT_TRUE(read) << read.error();
        EXPECT_FALSE(read->has_value()) << text;
    }
}

// Builds an input with 16 of the 21 members; the five left out are optional. `extra` is placed
// just before the closing braces, so it has to begin with its own comma or be empty. Because the
// last value of a repeated key wins, it can also override a member given earlier.
std::string upsert_object(std::string_view extra) {
    return std::string(R"({"input":{"posterId":null,"anchorSegmentId":"s1","side":"negative","spanCells":2,)"
                       R"("kind":"website","title":"Docs","websiteUrl":"https://example.org","style":"neon",)"
                       R"("frame":"none","imageFit":"contain","textAlign":"left","heightMeters":1,)"
                       R"("verticalCenterMeters":1.6,"backgroundColor":"#000000","textColor":"#FFFFFF",)"
                       R"("accentColor":"#FF00FF")") +
           std::string(extra) + "}}";
}

// Reads the same struct from an object and from an array, then checks three refusals. The unknown
// member "future" holds an array and is skipped whole.
TEST(InputReaders, UpsertWallPoster) {
    auto read = argument<UpsertWallPosterInput>("upsert_wall_poster", "input", upsert_object(R"(,"future":[1,2])"));
    ASSERT_TRUE(read) << read.error();
    // The empty values have different origins: posterId is sent as null, while expectedRevision
    // and body are not sent at all.
    EXPECT_FALSE(read->poster_id);
    EXPECT_FALSE(read->expected_revision);
    EXPECT_FALSE(read->body);
    EXPECT_EQ(read->kind, WallPosterKind::Website);
    EXPECT_EQ(read->frame, WallPosterFrame::None);
    EXPECT_EQ(read->text_align, WallPosterTextAlign::Left);
    // The input gives the height as a plain 1, so a whole number has to be accepted for a
    // floating-point member.
    EXPECT_EQ(read->height_meters, 1.0);

    // The positional form carries all 21 members in order.
    auto positional = argument<UpsertWallPosterInput>(
        "upsert_wall_poster", "input",
        R"({"input":["p1",4,"s1","positive",1,"display","T",null,null,"B",null,"alt","classic","slim","cover",)"
        R"("center",2,2.5,"#111111","#222222","#333333"]})");
    ASSERT_TRUE(positional) << positional.error();
    // The checked members are spread over the array: first, second, fourth, tenth, twelfth and
    // last. Nulls stand on both sides of "B", so a reader that slipped by one place would find no
    // body.
    EXPECT_EQ(positional->poster_id, "p1");
    EXPECT_EQ(positional->expected_revision, 4);
    EXPECT_EQ(positional->side, DoorSide::Positive);
    EXPECT_EQ(positional->body, "B");
    EXPECT_EQ(positional->alt_text, "alt");
    EXPECT_EQ(positional->accent_color, "#333333");

    // Optional members do not shorten the array form. Three elements are refused with both counts
    // in the text, although some of the missing ones may be null.
    EXPECT_EQ(rejection<UpsertWallPosterInput>("upsert_wall_poster", "input", R"({"input":["p1",4,"s1"]})"),
              "invalid args `input` for command `upsert_wall_poster`: invalid length 3, expected struct "
              "UpsertWallPosterInput with 21 elements");
    // The object already holds "website" as its kind; the added one comes later and replaces it.
    // The refusal therefore speaks of `poster`, and lists the names that are accepted.
    EXPECT_EQ(rejection<UpsertWallPosterInput>("upsert_wall_poster", "input", upsert_object(R"(,"kind":"poster")")),
              "invalid args `input` for command `upsert_wall_poster`: unknown variant `poster`, expected one of "
              "`website`, `internet_world`, `terminal`, `program`, `display`, `source`");
    EXPECT_EQ(rejection<UpsertWallPosterInput>("upsert_wall_poster", "input", R"({"input":"p1"})"),
              "invalid args `input` for command `upsert_wall_poster`: invalid type: string \"p1\", expected struct "
              "UpsertWallPosterInput");
}

// Here the optional member is itself a struct. It may be left out as a whole, but once present its
// own required members count, and it can be given as an object or as an array.
TEST(InputReaders, UpdateWallPosterAppearanceVideoSettings) {
    // The text stops with both the input object and the outer object still open. A use that adds
    // nothing closes them with two braces; one that adds a settings object needs three.
    const std::string head =
        R"({"input":{"posterId":"p1","expectedRevision":2,"anchorSegmentId":"s1","side":"negative","spanCells":1,)"
        R"("title":"T","style":"classic","frame":"slim","imageFit":"cover","textAlign":"center","heightMeters":1,)"
        R"("verticalCenterMeters":1.5,"backgroundColor":"#000000","textColor":"#FFFFFF","accentColor":"#FF00FF")";

    auto without = argument<UpdateWallPosterAppearanceInput>("update_wall_poster_appearance", "input", head + "}}");
    ASSERT_TRUE(without) << without.error();
    EXPECT_FALSE(without->video_settings);

    // Undeclared members of the settings are skipped; the volume is not range-checked here.
    auto with = argument<UpdateWallPosterAppearanceInput>(
        "update_wall_poster_appearance", "input",
        head + R"(,"videoSettings":{"volume":3,"repeat":true,"autoplay":true,"aspectRatio":"21_9","muted":true}}})");
    ASSERT_TRUE(with) << with.error();
    // The settings are listed as volume, repeat, autoplay and aspect ratio, the order the array
    // form below uses too. The volume is sent as 3 and read as 3.0.
    EXPECT_EQ(with->video_settings, (WallPosterVideoSettings{3.0, true, true, WallPosterVideoAspectRatio::Ratio21x9}));

    // The text names the inner field `aspectRatio` but not the settings around it; the prefix
    // still gives the outer argument `input`.
    EXPECT_EQ(rejection<UpdateWallPosterAppearanceInput>(
                  "update_wall_poster_appearance", "input",
                  head + R"(,"videoSettings":{"volume":0,"repeat":true,"autoplay":true}}})"),
              "invalid args `input` for command `update_wall_poster_appearance`: missing field `aspectRatio`");
    // The array form works for a nested struct as well, so its first three values are taken and
    // the fourth is the one refused. Ratios are written with an underscore, 16_9, and a colon
    // makes an unknown name.
    EXPECT_EQ(rejection<UpdateWallPosterAppearanceInput>("update_wall_poster_appearance", "input",
                                                         head + R"(,"videoSettings":[0,false,false,"16:9"]}})"),
              "invalid args `input` for command `update_wall_poster_appearance`: unknown variant `16:9`, expected "
              "one of `source`, `16_9`, `4_3`, `21_9`");
}

TEST(InputReaders, DevicePresenceUpdate) {
    // The leading null holds the place of an optional member. In the array form it cannot simply
    // be left out, because every later value would move up by one.
    auto read =
        argument<DevicePresenceUpdateInput>("update_device_presence", "input", R"({"input":[null,1.5,-2,90,"away"]})");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, (DevicePresenceUpdateInput{std::nullopt, 1.5, -2, 90, DevicePresenceStatus::Away}));
    // Four elements are one too few. The missing status is not filled in with a default; the count
    // is reported instead.
    EXPECT_EQ(rejection<DevicePresenceUpdateInput>("update_device_presence", "input", R"({"input":[null,1,2,3]})"),
              "invalid args `input` for command `update_device_presence`: invalid length 4, expected struct "
              "DevicePresenceUpdateInput with 5 elements");
}

// Covers numbers with two optional caps among them and the theme argument. The reader checks types
// and names, not whether a number makes sense.
TEST(InputReaders, GraphicsPreferences) {
    // The caps on rendered objects and on frame rate are left out and must come back empty, not as
    // zero.
    auto without_caps = argument<GraphicsPreferencesDto>(
        "set_graphics_preferences", "graphics",
        R"({"graphics":{"renderDistanceChunks":2,"resolutionScalePercent":100,"antiAliasing":false,)"
        R"("maxShadowLights":4,"shadowResolution":512,"labelsEnabled":true,"postersEnabled":true,"hdr":true,)"
        R"("transparencyEnabled":true,"decorationsEnabled":true,"floorLinesEnabled":false}})");
    ASSERT_TRUE(without_caps) << without_caps.error();
    EXPECT_EQ(without_caps->render_distance_chunks, 2);  // the command's own check refuses it, not the reader
    EXPECT_FALSE(without_caps->max_rendered_objects);
    EXPECT_FALSE(without_caps->frame_rate_limit);
    EXPECT_FALSE(without_caps->anti_aliasing);
    EXPECT_FALSE(without_caps->floor_lines_enabled);

    // The two caps stand second and third, before the resolution scale of 75, and the shadow
    // resolution is the seventh value. Checking these three notices a cap that is read out of
    // place.
    auto positional =
        argument<GraphicsPreferencesDto>("set_graphics_preferences", "graphics",
                                         R"({"graphics":[5,1000,30,75,true,8,1024,false,false,false,false,false]})");
    ASSERT_TRUE(positional) << positional.error();
    EXPECT_EQ(positional->max_rendered_objects, 1000);
    EXPECT_EQ(positional->frame_rate_limit, 30);
    EXPECT_EQ(positional->shadow_resolution, 1024);

    // Many members are missing, but a single one is reported. The two caps come earlier in the
    // declaration and are passed over since they are optional, so the first required gap is
    // `resolutionScalePercent`.
    EXPECT_EQ(rejection<GraphicsPreferencesDto>("set_graphics_preferences", "graphics",
                                                R"({"graphics":{"renderDistanceChunks":3}})"),
              "invalid args `graphics` for command `set_graphics_preferences`: missing field "
              "`resolutionScalePercent`");

    // Names are compared with their case, so "Dark" is not accepted for `dark`.
    EXPECT_EQ(rejection<AppearanceTheme>("set_appearance_theme", "theme", R"({"theme":"Dark"})"),
              "invalid args `theme` for command `set_appearance_theme`: unknown variant `Dark`, expected `light` or "
              "`dark`");
    auto dark = argument<AppearanceTheme>("set_appearance_theme", "theme", R"({"theme":{"dark":null}})");
    ASSERT_TRUE(dark) << dark.error();
    EXPECT_EQ(*dark, AppearanceTheme::Dark);
}

TEST(InputReaders, WorkspaceItemCreate) {
    // The members come without surrounding braces, so the loop can add more before closing the
    // object. The viewer state carries a "kind" of its own next to its page, scroll and zoom
    // values.
    const std::string members =
        R"("worldId":"w1","itemKind":"pdf","objectId":"o1","contentType":"application/pdf","title":"A",)"
        R"("presentationMode":"spatial","lifecycleStatus":"open","pinned":true,)"
        R"("viewerState":{"kind":"pdf","page":2,"scrollRatio":0,"zoomPercent":100})";
    // Three inputs must lead to the same result: the optional members absent, present as null, and
    // absent beside an unknown key whose value is an object. The additions start with a comma
    // because they follow the last member directly.
    for (std::string_view extra : {"", R"(,"sourceRef":null,"transform":null)", R"(,"unknownKey":{"a":1})"}) {
        auto read = argument<WorkspaceItemCreateInput>("create_workspace_item", "input",
                                                       "{\"input\":{" + members + std::string(extra) + "}}");
        ASSERT_TRUE(read) << read.error();
        EXPECT_FALSE(read->source_ref) << extra;
        EXPECT_FALSE(read->transform) << extra;
        EXPECT_EQ(read->item_kind, WorkspaceItemKind::Pdf);
    }
    // Two elements are counted against the 11 declared members and refused before any missing
    // member is named.
    EXPECT_EQ(rejection<WorkspaceItemCreateInput>("create_workspace_item", "input", R"({"input":["w1","pdf"]})"),
              "invalid args `input` for command `create_workspace_item`: invalid length 2, expected struct "
              "WorkspaceItemCreateInput with 11 elements");
}

}  // namespace
}  // namespace vantarel::records
