// The undoable preference commands through the dispatcher: the values each accepts, the undo step each
// leaves, the record each answers, and which of them stay usable beside an internet world.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dispatch/state_objects.hpp"
#include "support/command_test_support.hpp"

namespace vantarel::commands {
namespace {

// Sends the undoable preference commands through the dispatcher and checks four traces of each
// call: the reply, the app_preferences row, its revision and the label of the latest undo step.
// Refusals come in two forms: this validation object for a readable value out of range, and a
// plain string for an argument that cannot be read as its type. lighting() and video() build the
// two arguments with several members, and row() gives the columns as one text so that a partial
// write shows up. The last tests cover the outbox, an internet world on show and held local
// access.
constexpr const char* kInvalidPreferenceValue =
    R"({"code":"validation","message":"Check the brightness, location name, and coordinates.","retryable":false})";
// The name must come as a complete JSON literal with its own quotes, so a case can hand over
// escapes such as \t for the JSON reader to decode. The mode is quoted here, and the numbers are
// inserted as they stand.
std::string lighting(const std::string& name, const std::string& brightness = "1", const std::string& latitude = "52",
                     const std::string& longitude = "5", const std::string& mode = "astronomical") {
    return R"({"lightingMode":")" + mode + R"(","lightBrightness":)" + brightness + R"(,"locationName":)" + name +
           R"(,"latitude":)" + latitude + R"(,"longitude":)" + longitude + "}";
}
// The count goes in as raw text, which lets one helper produce 9 (out of range) and 2.5 (not an
// integer). The two switches have opposite values, so a mix-up between them would show in the row
// as 1 0 instead of 0 1.
std::string video(const std::string& max_active) {
    return R"({"pauseVideosOutOfView":false,"pauseVideosOutsideActiveRoom":true,"maxActiveVideos":)" + max_active + "}";
}

struct ValueCase {
    const char* command;
    std::string arguments;
    // False stands for the validation refusal with an unchanged row; arguments of the wrong type
    // have a test of their own.
    bool accepted;
};

class PreferenceCommandTest : public testing::CommandTest {
protected:
    std::string revision() { return one("SELECT revision FROM app_preferences WHERE id = 1"); }
    // Counts rows for the preferences record alone, so outbox entries of other kinds do not
    // disturb the result.
    std::string outbox() {
        return one(
            "SELECT COUNT(*) FROM portable_workspace_outbox WHERE entity_kind = 'preferences' AND entity_id = '1'");
    }
    // Every column a preference command writes, in one text.
    std::string row() {
        // The order here is the order of the expected text in the undo label test. There is no
        // COALESCE, so a NULL in one column would turn the whole text into NULL and hide the
        // others.
        return one(
            "SELECT language || ' ' || appearance_theme || ' ' || walk_speed || ' ' || keyboard_look_speed || ' ' "
            "|| field_of_view || ' ' || sound_enabled || ' ' || lighting_mode || ' ' || light_brightness || ' ' "
            "|| location_name || ' ' || latitude || ' ' || longitude || ' ' || pause_videos_out_of_view || ' ' "
            "|| pause_videos_outside_active_room || ' ' || max_active_videos FROM app_preferences");
    }
};

TEST_F(PreferenceCommandTest, EachCommandAcceptsItsRangeAndRefusesTheRest) {
    // Sits exactly on the length limit of a location name: 100 characters pass and 101 are
    // refused. With two spaces on either side the text is 104 long and still passes, so trimming
    // comes before the length check.
    const std::string hundred(100, 'a');
    // Limits are tested from both sides: walk speed takes 2.0 and 40 but not 1.999 or 40.001. In
    // names, a tab or newline at the ends is trimmed away, while the same character in the middle,
    // or the control character U+0085, is refused. A name of nothing but white space is refused as
    // well.
    const ValueCase cases[] = {
        {"set_language", R"({"language":"nl"})", true},
        {"set_language", R"({"language":"en"})", true},
        {"set_language", R"({"language":"NL"})", false},
        {"set_language", R"({"language":"EN"})", false},
        {"set_language", R"({"language":"en-GB"})", false},
        {"set_language", R"({"language":"de"})", false},
        {"set_language", R"({"language":""})", false},
        {"set_walk_speed", R"({"walkSpeed":2.0})", true},
        {"set_walk_speed", R"({"walkSpeed":40})", true},
        {"set_walk_speed", R"({"walkSpeed":1.999})", false},
        {"set_walk_speed", R"({"walkSpeed":40.001})", false},
        {"set_field_of_view", R"({"fieldOfView":25})", true},
        {"set_field_of_view", R"({"fieldOfView":90})", true},
        {"set_field_of_view", R"({"fieldOfView":24.9})", false},
        {"set_keyboard_look_speed", R"({"keyboardLookSpeed":0.4})", true},
        {"set_keyboard_look_speed", R"({"keyboardLookSpeed":4.0})", true},
        {"set_keyboard_look_speed", R"({"keyboardLookSpeed":0.39})", false},
        {"set_lighting_preferences", lighting(R"("Utrecht")", "0"), true},
        {"set_lighting_preferences", lighting(R"("Utrecht")", "2"), true},
        {"set_lighting_preferences", lighting(R"("Utrecht")", "2.01"), false},
        {"set_lighting_preferences", lighting(R"("Utrecht")", "-0.1"), false},
        {"set_lighting_preferences", lighting(R"("South Pole")", "1", "-90"), true},
        {"set_lighting_preferences", lighting(R"("North Pole")", "1", "90"), true},
        {"set_lighting_preferences", lighting(R"("Nowhere")", "1", "90.5"), false},
        {"set_lighting_preferences", lighting(R"("Date line")", "1", "0", "180"), true},
        {"set_lighting_preferences", lighting(R"("Date line")", "1", "0", "-180"), true},
        {"set_lighting_preferences", lighting(R"("Beyond")", "1", "0", "180.5"), false},
        {"set_lighting_preferences", lighting(R"(" \t ")"), false},
        {"set_lighting_preferences", lighting("\"" + hundred + "\""), true},
        {"set_lighting_preferences", lighting("\"" + hundred + "b\""), false},
        {"set_lighting_preferences", lighting("\"  " + hundred + "  \""), true},
        {"set_lighting_preferences", lighting(R"("Den\tHaag")"), false},
        {"set_lighting_preferences", lighting(R"("Den\nHaag")"), false},
        {"set_lighting_preferences", lighting(R"("Den\u0085Haag")"), false},
        {"set_lighting_preferences", lighting(R"("\tMünchen\n")"), true},
        {"set_lighting_preferences", lighting(R"("東京")"), true},
        {"set_video_playback_preferences", video("1"), true},
        {"set_video_playback_preferences", video("8"), true},
        {"set_video_playback_preferences", video("0"), false},
        {"set_video_playback_preferences", video("9"), false},
        {"set_video_playback_preferences", video("-1"), false},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.arguments);
        // Puts a known step on top in every round. An accepted call has to displace its label and
        // a refused one has to leave it; without it, the label of the previous case would make the
        // two outcomes hard to tell apart.
        seed_undo_entry();
        // Taken anew per case, because accepted values stay in the row for the cases that follow.
        const std::string before = row();
        const std::string revision_before = revision();
        auto reply = call(c.command, c.arguments);
        if (c.accepted) {
            EXPECT_TRUE(reply.resolved) << reply.json;
            EXPECT_EQ(std::stoll(revision()), std::stoll(revision_before) + 1);
            EXPECT_NE(undo_label(), "Earlier change");
        } else {
            // One message serves all the commands, so a refused language is answered with the same
            // text about brightness and coordinates.
            EXPECT_EQ(reply, (dispatch::Reply{false, kInvalidPreferenceValue}));
            EXPECT_EQ(row(), before);
            EXPECT_EQ(revision(), revision_before);
            EXPECT_EQ(undo_label(), "Earlier change");
        }
    }
}

TEST_F(PreferenceCommandTest, EachCommandLeavesItsOwnUndoLabel) {
    const std::pair<const char*, std::string> calls[] = {
        {"set_language", R"({"language":"nl"})"},
        {"set_appearance_theme", R"({"appearanceTheme":"dark"})"},
        {"set_walk_speed", R"({"walkSpeed":12.5})"},
        {"set_keyboard_look_speed", R"({"keyboardLookSpeed":1.5})"},
        {"set_field_of_view", R"({"fieldOfView":70})"},
        {"set_sound_enabled", R"({"soundEnabled":false})"},
        {"set_lighting_preferences", lighting(R"("Utrecht")")},
        {"set_video_playback_preferences", video("3")},
    };
    // Paired with the calls by index, so a new call needs its label at the same place; the loop
    // runs to the number of calls.
    const char* labels[] = {"Change interface language",
                            "Change interface theme",
                            "Change walk speed",
                            "Change keyboard turn speed",
                            "Change 3D zoom",
                            "Change sound setting",
                            "Change lighting",
                            "Change wall video playback"};
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        ok(calls[i].first, calls[i].second);
        EXPECT_EQ(undo_label(), labels[i]) << calls[i].first;
    }
    // The calls build on one another, so this line also shows that no command overwrote a column
    // of an earlier one. Whole numbers in the floating point columns read back with a decimal: 70
    // becomes 70.0 and 52 becomes 52.0.
    EXPECT_EQ(row(), "nl dark 12.5 1.5 70.0 0 astronomical 1.0 Utrecht 52.0 5.0 0 1 3");
}

TEST_F(PreferenceCommandTest, TheReplyIsTheWholeRecordAsStored) {
    // Written straight to the table, past the commands, so the reply to the lighting call can show
    // these values only by reading the stored row.
    exec(
        "UPDATE app_preferences SET language = 'nl', appearance_theme = 'dark', walk_speed = 8.5, "
        "keyboard_look_speed = 1.8, field_of_view = 72, sound_enabled = 0, pause_videos_out_of_view = 1, "
        "pause_videos_outside_active_room = 0, max_active_videos = 3, max_open_workspace_items = 32, "
        "render_distance_chunks = 5, max_rendered_objects = NULL, frame_rate_limit = 60, labels_enabled = 0");
    // The argument carries five lighting members; everything else in the reply comes from the row.
    // The name loses its outer spaces, 72 is answered as 72.0, a NULL object limit as null, and
    // the 0 and 1 of the switches as false and true.
    EXPECT_EQ(answer("set_lighting_preferences", lighting(R"("  Den Haag  ")", "1.25", "52.07", "4.3")),
              R"({"language":"nl","appearanceTheme":"dark","walkSpeed":8.5,"keyboardLookSpeed":1.8,"fieldOfView":72.0,)"
              R"("soundEnabled":false,"lightingMode":"astronomical","lightBrightness":1.25,"locationName":"Den Haag",)"
              R"("latitude":52.07,"longitude":4.3,"masterPasswordConfigured":false,"pauseVideosOutOfView":true,)"
              R"("pauseVideosOutsideActiveRoom":false,"maxActiveVideos":3,"maxOpenWorkspaceItems":32,)"
              R"("graphics":{"renderDistanceChunks":5,"maxRenderedObjects":null,"frameRateLimit":60,)"
              R"("resolutionScalePercent":100,"antiAliasing":true,"maxShadowLights":4,"shadowResolution":512,)"
              R"("labelsEnabled":false,"postersEnabled":true,"transparencyEnabled":true,"decorationsEnabled":true,)"
              R"("floorLinesEnabled":true},"graphicsChosen":false})");
    // The trimmed name is what was stored, not just what was answered.
    EXPECT_EQ(one("SELECT location_name FROM app_preferences"), "Den Haag");
}

TEST_F(PreferenceCommandTest, UndoPutsEveryPreferenceBack) {
    ok("set_walk_speed", R"({"walkSpeed":20})");
    // Taken after the first change, so the undo has to return to a walk speed of 20 and not to the
    // initial row: one step is taken back, not both.
    const std::string before = row();
    ok("set_sound_enabled", R"({"soundEnabled":false})");
    EXPECT_EQ(undo_label(), "Change sound setting");
    undo();
    EXPECT_EQ(row(), before);
}

TEST_F(PreferenceCommandTest, StoringTheStoredValueIsStillAChangeButPublishesNothing) {
    // Makes 12 the stored value, so the second call with 12 changes nothing in the column.
    ok("set_walk_speed", R"({"walkSpeed":12})");
    exec("DELETE FROM portable_workspace_outbox");
    // The first call already left the label "Change walk speed". Covering it with another entry is
    // what makes the step of the second call visible.
    seed_undo_entry();
    const std::string revision_before = revision();
    ok("set_walk_speed", R"({"walkSpeed":12})");
    EXPECT_EQ(std::stoll(revision()), std::stoll(revision_before) + 1);
    EXPECT_EQ(undo_label(), "Change walk speed");
    EXPECT_EQ(outbox(), "0");

    // Counter-check for the zero above: a value that does differ queues one row, so the count was
    // not zero because the query misses everything.
    ok("set_sound_enabled", R"({"soundEnabled":false})");
    EXPECT_EQ(outbox(), "1");
}

TEST_F(PreferenceCommandTest, ABadArgumentIsRefusedBeforeAnythingHappens) {
    seed_undo_entry();
    const std::string before = row();
    // Here the type is wrong, so reading the argument fails before the range from 1 to 8 is looked
    // at; 0 and 9 are integers and get the validation object instead.
    EXPECT_EQ(
        refusal("set_video_playback_preferences", video("2.5")),
        R"("invalid args `maxActiveVideos` for command `set_video_playback_preferences`: invalid type: floating point `2.5`, expected i32")");
    EXPECT_EQ(
        refusal("set_appearance_theme", R"({"appearanceTheme":"blue"})"),
        R"("invalid args `appearanceTheme` for command `set_appearance_theme`: unknown variant `blue`, expected `light` or `dark`")");
    EXPECT_EQ(
        refusal("set_lighting_preferences", lighting(R"("Utrecht")", "1", "52", "5", "sunny")),
        R"("invalid args `lightingMode` for command `set_lighting_preferences`: unknown variant `sunny`, expected `manual` or `astronomical`")");
    // The column stores 0 and 1, but the argument must be a JSON boolean; an integer is not
    // converted.
    EXPECT_EQ(
        refusal("set_sound_enabled", R"({"soundEnabled":1})"),
        R"("invalid args `soundEnabled` for command `set_sound_enabled`: invalid type: integer `1`, expected a boolean")");
    EXPECT_EQ(row(), before);
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(PreferenceCommandTest, BesideAnInternetWorldOnlyVideoPlaybackIsRefused) {
    show_internet_world();
    ok("set_language", R"({"language":"nl"})");
    ok("set_appearance_theme", R"({"appearanceTheme":"dark"})");
    ok("set_walk_speed", R"({"walkSpeed":9})");
    ok("set_keyboard_look_speed", R"({"keyboardLookSpeed":2})");
    ok("set_field_of_view", R"({"fieldOfView":60})");
    ok("set_sound_enabled", R"({"soundEnabled":false})");
    ok("set_lighting_preferences", lighting(R"("Utrecht")"));
    // The count of 3 is valid, so the refusal comes from the internet world and not from the
    // value.
    EXPECT_EQ(refusal("set_video_playback_preferences", video("3")), testing::kLocalAccessBlocked);
    // The refused call came last, yet the lighting step is still on top: it left no undo step.
    EXPECT_EQ(undo_label(), "Change lighting");
}

TEST_F(PreferenceCommandTest, HeldLocalAccessDoesNotStopAPreferenceChange) {
    // Held in a named variable so that it lasts to the end of the test. The change below succeeds
    // meanwhile, so it does not depend on getting local access.
    auto exclusive = states.local_access->exclusive();
    ok("set_walk_speed", R"({"walkSpeed":9})");
    EXPECT_EQ(one("SELECT walk_speed FROM app_preferences"), "9.0");
}

}  // namespace
}  // namespace vantarel::commands
