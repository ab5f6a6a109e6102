// The device's graphics settings: only values of their fixed sets, no undo step, nothing for the other
// devices, and an undo of an earlier change keeps them as they are.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dispatch/state_objects.hpp"
#include "support/command_test_support.hpp"

namespace vantarel::commands {
namespace {

// Drives the commands that set and fit the graphics record through the dispatcher and compares the
// JSON answer with what app_preferences then holds. graphics() builds a complete argument with at
// most one member changed or left out, so a test states just the member it is about. stored()
// flattens the row to one text; the recurring "5 2000 60 75 0 2 1024 01010" is the unchanged
// graphics() argument as it lands in the table. The later tests put a walk speed change in front,
// to see that a graphics change leaves its undo step and the outbox untouched.
constexpr const char* kInvalidPreferences =
    R"({"code":"validation","message":"Check the brightness, location name, and coordinates.","retryable":false})";

// A complete graphics object in wire order with one member replaced (or, with an empty value, left out).
std::string graphics_object(const std::string& member = "", const std::string& value = "") {
    // Values are raw JSON text, so numbers, booleans and null go in unquoted, and "3.0" stays
    // distinct from "3".
    const std::pair<std::string, std::string> defaults[] = {
        {"renderDistanceChunks", "5"},    {"maxRenderedObjects", "2000"}, {"frameRateLimit", "60"},
        {"resolutionScalePercent", "75"}, {"antiAliasing", "false"},      {"maxShadowLights", "2"},
        {"shadowResolution", "1024"},     {"labelsEnabled", "false"},     {"postersEnabled", "true"},
        {"transparencyEnabled", "false"}, {"decorationsEnabled", "true"}, {"floorLinesEnabled", "false"},
    };
    std::string out = "{";
    for (const auto& [name, fallback] : defaults) {
        const std::string chosen = name == member ? value : fallback;
        // Empty text drops the member altogether, which is not the same as sending null: it lets a
        // test see what the command does with a missing field.
        if (chosen.empty()) continue;
        // The size test rather than an index decides on the comma, so leaving out the first member
        // does not produce "{,".
        if (out.size() > 1) out += ",";
        out += "\"" + name + "\":" + chosen;
    }
    return out + "}";
}
// The result ends in "}}", the inner object and the argument object; the test with an undeclared
// member inserts its text by counting back from there.
std::string graphics(const std::string& member = "", const std::string& value = "") {
    return R"({"graphics":)" + graphics_object(member, value) + "}";
}

class GraphicsPreferenceTest : public testing::CommandTest {
protected:
    // COALESCE is needed on the two nullable limits, because || with a NULL operand makes the
    // whole text NULL. The five switches at the end are joined without spaces: 01010 reads labels
    // off, posters on, transparency off, decorations on, floor lines off.
    std::string stored() {
        return one(
            "SELECT render_distance_chunks || ' ' || COALESCE(max_rendered_objects, 'null') || ' ' || "
            "COALESCE(frame_rate_limit, 'null') || ' ' || resolution_scale_percent || ' ' || anti_aliasing || ' ' "
            "|| max_shadow_lights || ' ' || shadow_resolution || ' ' || labels_enabled || posters_enabled || "
            "transparency_enabled || decorations_enabled || floor_lines_enabled FROM app_preferences");
    }
    // Works on a reply as well as on a sent argument, since both carry the record under
    // "graphics". That member must be present, as the result of find is dereferenced unchecked.
    std::string graphics_reply(const json::Document& preferences) {
        return json::to_compact(*preferences.root().find("graphics"));
    }
};

struct GraphicsCase {
    const char* member;
    const char* value;
    bool accepted;
};

TEST_F(GraphicsPreferenceTest, OnlyValuesOfTheFixedSetsAreStored) {
    const GraphicsCase cases[] = {
        {"renderDistanceChunks", "1", true},      {"renderDistanceChunks", "3", true},
        {"renderDistanceChunks", "7", true},      {"renderDistanceChunks", "2", false},
        {"renderDistanceChunks", "0", false},     {"renderDistanceChunks", "9", false},
        {"renderDistanceChunks", "-1", false},    {"maxRenderedObjects", "null", true},
        {"maxRenderedObjects", "500", true},      {"maxRenderedObjects", "20000", true},
        {"maxRenderedObjects", "499", false},     {"maxRenderedObjects", "750", false},
        {"maxRenderedObjects", "30000", false},   {"maxRenderedObjects", "-500", false},
        {"frameRateLimit", "null", true},         {"frameRateLimit", "30", true},
        {"frameRateLimit", "120", true},          {"frameRateLimit", "144", false},
        {"frameRateLimit", "0", false},           {"resolutionScalePercent", "125", true},
        {"resolutionScalePercent", "110", false}, {"resolutionScalePercent", "25", true},
        {"resolutionScalePercent", "20", false},  {"maxShadowLights", "8", true},
        {"maxShadowLights", "0", true},           {"maxShadowLights", "3", false},
        {"shadowResolution", "256", true},        {"shadowResolution", "2048", false},
    };
    for (const GraphicsCase& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.value);
        // Resets three columns to values that differ from those graphics() sends (3, 1000 and 90
        // against 5, 2000 and 60). Otherwise an earlier accepted case could leave the row equal to
        // the next argument, and a refused call that wrote anyway would go unnoticed.
        exec(
            "UPDATE app_preferences SET render_distance_chunks = 3, max_rendered_objects = 1000, frame_rate_limit = 90");
        const std::string before = stored();
        auto reply = call("set_graphics_preferences", graphics(c.member, c.value));
        if (c.accepted) {
            ASSERT_TRUE(reply.resolved) << reply.json;
            // Sent and answered records pass through the same parse and compact step, so spacing
            // cannot cause a difference but a changed value does.
            EXPECT_EQ(graphics_reply(parsed(reply.json)), graphics_reply(parsed(graphics(c.member, c.value))));
        } else {
            EXPECT_EQ(reply, (dispatch::Reply{false, kInvalidPreferences}));
            EXPECT_EQ(stored(), before);
        }
    }
}

TEST_F(GraphicsPreferenceTest, AbsentOptionalMembersAreStoredAsUnlimited) {
    // Leaving out either limit stores NULL, while leaving out antiAliasing is refused further
    // down: just the nullable members may be absent.
    const json::Document reply = ok("set_graphics_preferences", graphics("maxRenderedObjects", ""));
    EXPECT_EQ(stored(), "5 null 60 75 0 2 1024 01010");
    EXPECT_TRUE(reply.root().find("graphics")->find("maxRenderedObjects")->is_null());
    // This argument names maxRenderedObjects again, so 2000 replaces the NULL of the first call;
    // the record is written as a whole on each call.
    ok("set_graphics_preferences", graphics("frameRateLimit", ""));
    EXPECT_EQ(stored(), "5 2000 null 75 0 2 1024 01010");
}

// A record set by the user stays theirs; one the program fitted to the renderer stays open to fitting.
TEST_F(GraphicsPreferenceTest, TheAnswerSaysWhetherTheUserChoseTheGraphics) {
    EXPECT_EQ(one("SELECT graphics_chosen FROM app_preferences"), "0");
    EXPECT_TRUE(ok("set_graphics_preferences", graphics("resolutionScalePercent", "75"))
                    .root()
                    .find("graphicsChosen")
                    ->as_bool());
    // The lowest fitted level draws at a quarter of the window's resolution.
    const json::Document fitted = ok("fit_graphics_preferences", graphics("resolutionScalePercent", "25"));
    // The preceding call had turned the flag on, so this shows that fitting turns it off again and
    // does not merely leave it.
    EXPECT_FALSE(fitted.root().find("graphicsChosen")->as_bool());
    EXPECT_EQ(fitted.root().find("graphics")->find("resolutionScalePercent")->as_uint(), 25u);
    EXPECT_EQ(one("SELECT graphics_chosen FROM app_preferences"), "0");
    // Fitting is held to the same fixed set as a choice by the user, and a refusal leaves the
    // fitted 25 in place.
    for (const char* refused : {"110", "20"})
        EXPECT_EQ(call("fit_graphics_preferences", graphics("resolutionScalePercent", refused)),
                  (dispatch::Reply{false, kInvalidPreferences}));
    EXPECT_EQ(one("SELECT resolution_scale_percent FROM app_preferences"), "25");
}

TEST_F(GraphicsPreferenceTest, TheRecordIsReadAsDeclared) {
    const std::string before = stored();
    // A record that cannot be read is answered with a plain JSON string naming the argument and
    // command, unlike the validation object given for a readable value outside its set.
    EXPECT_EQ(refusal("set_graphics_preferences", graphics("antiAliasing", "")),
              R"("invalid args `graphics` for command `set_graphics_preferences`: missing field `antiAliasing`")");
    // 3 is an allowed distance, yet 3.0 is refused: the spelling as a floating point number
    // decides, not the value. rfind with position 0 tests for a prefix, which leaves the rest of
    // the message open.
    const std::string fractional = refusal("set_graphics_preferences", graphics("renderDistanceChunks", "3.0"));
    EXPECT_EQ(fractional.rfind(R"("invalid args `graphics` for command `set_graphics_preferences`: )", 0), 0u)
        << fractional;
    EXPECT_EQ(refusal("set_graphics_preferences", graphics("renderDistanceChunks", "3.5"))
                  .rfind(R"("invalid args `graphics` for command `set_graphics_preferences`: )", 0),
              0u);
    EXPECT_EQ(stored(), before);

    // A member the record does not declare is ignored.
    std::string extra = graphics();
    // Two characters before the end lies just inside the inner object, so the new member follows
    // floorLinesEnabled and not the graphics member itself.
    extra.insert(extra.size() - 2, R"(,"vsync":true)");
    ok("set_graphics_preferences", extra);
    EXPECT_EQ(stored(), "5 2000 60 75 0 2 1024 01010");
}

TEST_F(GraphicsPreferenceTest, AChangeLeavesTheUndoStepAndTheOutboxAlone) {
    ok("set_walk_speed", R"({"walkSpeed":9})");
    // Rows queued up to now are removed, so the zero counted below speaks for the graphics call
    // alone.
    exec("DELETE FROM portable_workspace_outbox");
    const std::string revision = one("SELECT revision FROM app_preferences");
    const std::string others = one("SELECT language || walk_speed || location_name FROM app_preferences");

    const json::Document reply = ok("set_graphics_preferences", graphics());
    EXPECT_EQ(undo_label(), "Change walk speed");
    EXPECT_EQ(one("SELECT COUNT(*) FROM portable_workspace_outbox"), "0");
    // The revision does go up, although there is neither an undo step nor an outbox row.
    EXPECT_EQ(std::stoll(one("SELECT revision FROM app_preferences")), std::stoll(revision) + 1);
    EXPECT_EQ(one("SELECT language || walk_speed || location_name FROM app_preferences"), others);
    EXPECT_EQ(reply.root().find("walkSpeed")->to_f64(), 9.0);
}

TEST_F(GraphicsPreferenceTest, UndoingAnEarlierChangeKeepsLaterGraphicsSettings) {
    ok("set_walk_speed", R"({"walkSpeed":9})");
    // Comes after the step that will be undone, so an undo that put back the whole earlier row
    // would also bring back the old graphics.
    ok("set_graphics_preferences", graphics());
    undo();
    EXPECT_NE(one("SELECT walk_speed FROM app_preferences"), "9.0");
    EXPECT_EQ(stored(), "5 2000 60 75 0 2 1024 01010");
}

TEST_F(GraphicsPreferenceTest, WorksBesideAnInternetWorld) {
    show_internet_world();
    ok("set_graphics_preferences", graphics());
    EXPECT_EQ(stored(), "5 2000 60 75 0 2 1024 01010");
}

}  // namespace
}  // namespace vantarel::commands
