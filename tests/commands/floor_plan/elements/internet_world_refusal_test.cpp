// While an internet world is shown, no floor-plan element of a local world changes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/floor_plan/elements/element_test_support.hpp"
#include "dispatch/state_objects.hpp"

namespace vantarel::commands {
namespace {

// Stores two walls, a light and a floor line, switches to an internet world, and expects seven
// element commands to answer with the same local-access refusal. Each command is called with full
// and with empty arguments. Afterwards the stored rows and the undo label must still be what they
// were before the calls.
class InternetWorldRefusalTest : public testing::ElementCommandTest {};

TEST_F(InternetWorldRefusalTest, EveryElementChangeIsRefusedBeforeItsArgumentsAreRead) {
    segment("wall", 4, 3, "horizontal");
    segment("beside", 5, 3, "horizontal");
    light("lamp", 3, 3);
    floor_line("line");
    remember_earlier_change();
    show_internet_world();
    // Well-formed and empty argument objects alike: the refusal comes first.
    const std::pair<const char*, std::string> calls[] = {
        {"convert_wall_to_door", testing::id_revision_args("wall", 1)},
        {"toggle_wall_window", testing::id_revision_args("wall", 1)},
        {"add_plan_light", R"({"roomId":"room","gridX":1,"gridZ":1})"},
        {"move_plan_light", R"({"id":"lamp","gridX":1,"gridZ":1,"revision":1})"},
        {"remove_plan_light", testing::id_revision_args("lamp", 1)},
        {"add_floor_line",
         R"({"roomId":"room","startGridX":0,"startGridZ":0,"endGridX":1,"endGridZ":1,"color":"#000000"})"},
        {"remove_floor_line", testing::id_revision_args("line", 1)},
    };
    for (const auto& [command, arguments] : calls) {
        SCOPED_TRACE(command);
        EXPECT_EQ(refusal(command, arguments), vantarel::testing::kLocalAccessBlocked);
        // An empty object lacks the ids and revisions these commands take, so the same refusal
        // shows that the arguments have not been parsed yet.
        EXPECT_EQ(refusal(command, "{}"), vantarel::testing::kLocalAccessBlocked);
    }
    // Two walls at revision 1 give "2 2". A door conversion would leave one row at revision 2, "1
    // 2", and a window toggle would give "2 3".
    EXPECT_EQ(one("SELECT COUNT(*) || ' ' || SUM(revision) FROM plan_segments WHERE room_id = 'room'"), "2 2");
    EXPECT_EQ(one("SELECT grid_x || ',' || grid_z || ' r' || revision FROM plan_lights WHERE room_id = 'room'"),
              "3,3 r1");
    EXPECT_EQ(count("floor_lines"), "1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

}  // namespace
}  // namespace vantarel::commands
