/*
 * Supplies the fixture and the expected error texts for the box command tests. The helpers insert
 * rows with SQL instead of running commands, so a test can set up a layout without passing the
 * placement rules first. The constructor creates the room "plain", which the helpers use unless
 * add_box is told otherwise. Rows start at revision 1, the value the tests' argument builders send
 * by default.
 */
#pragma once
// Boxes laid out by hand in a world of their own, the undo entry their commands leave, and the error
// records the interface receives.

#include <string>
#include <string_view>

#include "storage/database/database.hpp"
#include "support/command_test_support.hpp"

namespace vantarel::testing {

// These texts are compared as whole strings, so key order, spacing and wording all count. Of the
// records here, this one and kPositionOccupied are marked retryable.
inline constexpr std::string_view kRevisionConflict =
    R"({"code":"conflict","message":"This item changed in the meantime. Try again.","retryable":true})";
inline constexpr std::string_view kNotFound =
    R"({"code":"not_found","message":"This object no longer exists.","retryable":false})";
inline constexpr std::string_view kInvalidPosition =
    R"({"code":"validation","message":"This position is outside the room grid.","retryable":false})";
inline constexpr std::string_view kBoxSupportsOthers =
    R"({"code":"conflict","message":"Move the objects stacked on top of this one first.","retryable":false})";
// Also expected for levels a container does not offer, such as level 4 in a cabinet or level 1
// above a storage box.
inline constexpr std::string_view kInvalidCabinetPlacement =
    R"({"code":"conflict","message":"The storage box or cabinet needs a clear floor area and cannot cross a wall.","retryable":false})";
inline constexpr std::string_view kStackTooHigh =
    R"({"code":"validation","message":"This stack does not fit under the ceiling.","retryable":false})";
inline constexpr std::string_view kPositionOccupied =
    R"({"code":"conflict","message":"An object already occupies this position.","retryable":true})";
// Worded from the wall's side, yet the box tests expect it when the box is what moves or grows
// across a standing wall.
inline constexpr std::string_view kPlanIntersectsBox =
    R"({"code":"conflict","message":"This wall or door intersects an object. Move the object first.","retryable":false})";
inline constexpr std::string_view kInvalidSupport =
    R"({"code":"validation","message":"This object would float or overhang.","retryable":false})";
inline constexpr std::string_view kInvalidName =
    R"({"code":"validation","message":"A name must contain between 1 and 80 visible characters.","retryable":false})";
inline constexpr std::string_view kInvalidColor =
    R"({"code":"validation","message":"Use a color in the format #RRGGBB.","retryable":false})";

class BoxTest : public CommandTest {
public:
    // Layout helpers, also used by the lambdas of case tables.

    void add_world(const std::string& id, int width = 10, int depth = 10) {
        // With the default size of 10 by 10 the valid cells run from 0 to 9. Ids are pasted into
        // the SQL text here and in the helpers below, so they must not contain a single quote.
        exec("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES ('" + id +
             "', 'World " + id + "', 9, " + std::to_string(width) + ", " + std::to_string(depth) + ", 1, 1)");
    }

    // A box with a source of its own (not on disk) named after the box.
    void add_box(const std::string& id, int x, int y, int z, std::string size = "normal", int rotation = 0,
                 const std::string& world = "plain") {
        // The source goes in before the box that refers to it. Its display name, such as "Source
        // a" for box a, is the name a command answers while the box has no label of its own, and
        // randomblob gives each source its own hash.
        exec(
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, status, "
            "source_kind, managed, revision, created_at, updated_at) VALUES ('src-" +
            id + "', 'linux', CAST('/nowhere/" + id + "' AS BLOB), randomblob(32), 'Source " + id +
            "', 'available', 'directory', 0, 1, 1, 1)");
        // label_override is left out and stays unset. No support or collision rule is consulted,
        // so a box may be placed partly over nothing.
        exec(
            "INSERT INTO boxes (id, room_id, folder_source_id, color, size_preset, grid_x, grid_y, grid_z, "
            "rotation_quarter_turns, revision, created_at, updated_at) VALUES ('" +
            id + "', '" + world + "', 'src-" + id + "', '#E6B84A', '" + size + "', " + std::to_string(x) + ", " +
            std::to_string(y) + ", " + std::to_string(z) + ", " + std::to_string(rotation) + ", 1, 1, 1)");
    }

    void add_container(const std::string& id, const std::string& kind, int x, int z, int rotation = 0) {
        exec(
            "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, created_at, "
            "updated_at) VALUES ('" +
            id + "', 'plain', '" + kind + "', " + std::to_string(x) + ", " + std::to_string(z) + ", " +
            std::to_string(rotation) + ", 1, 1)");
    }

    void add_wall(const std::string& id, int x, int z, char orientation, int span = 1) {
        // A vertical wall at x stands on the low side of column x: x 9 separates columns 8 and 9.
        // A horizontal one at z 6 separates rows 5 and 6. The span counts cells towards higher x
        // or z, and a letter other than 'h' gives a vertical wall.
        exec(
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, "
            "updated_at) VALUES ('" +
            id + "', 'plain', " + std::to_string(x) + ", " + std::to_string(z) + ", '" +
            (orientation == 'h' ? "horizontal" : "vertical") + "', 'wall', " + std::to_string(span) + ", 1, 1)");
    }

protected:
    // Runs before SetUp and the test body, so exec must already work once the CommandTest part is
    // constructed.
    BoxTest() { add_world("plain"); }
};

}  // namespace vantarel::testing
