/*
 * Feeds hand-built trees to the planner and checks the resulting plan in memory, with no folder
 * scan or database involved. A small plan is rendered to text and compared with a stored fixture,
 * while larger trees test the limits and the split between rooms and hall. Further tests damage a
 * valid plan to see that the reachability check refuses it, or call the piece builders directly.
 */
#include "planning/folder_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "plan_support.hpp"
#include "support/test_paths.hpp"

namespace vantarel::planning {
namespace {

using namespace testing;
// Time in milliseconds. Colours depend on the age of an item, so a fixed time is needed for the
// golden text to stay the same.
constexpr std::int64_t kPlannedAt = 1'700'000'000'000;

// A compact text of a whole plan: any change to a position, colour or count shows up in the diff.
std::string render(const PlannedFolderWorld& w) {
    // Items are written in the order the plan holds them, so a mere reordering also breaks the
    // golden comparison. A change to this format requires a matching change to the fixture.
    std::ostringstream out;
    out << "world " << w.grid_width << "x" << w.grid_depth << " entry " << w.entry_x << "," << w.entry_z << " yaw "
        << w.entry_yaw << " landing " << w.landing_grid_x << "," << w.landing_grid_z << " rooms " << w.room_count
        << " hall folders " << w.hall_folder_count << "\n";
    for (const auto& b : w.boxes)
        out << "box " << b.entry << " " << b.grid_x << "," << b.grid_y << "," << b.grid_z << " r"
            << b.rotation_quarter_turns << " " << json::wire_name(b.size) << " " << b.color << "\n";
    for (const auto& c : w.cabinets) {
        out << "cabinet " << c.grid_x << "," << c.grid_z << " r" << c.rotation_quarter_turns << " access";
        for (Cell a : c.access_cells) out << " " << a.x << "," << a.z;
        out << "\n";
    }
    for (const auto& s : w.segments)
        out << json::wire_name(s.kind) << " " << json::wire_name(s.orientation) << " " << s.grid_x << "," << s.grid_z
            << " span " << s.span << " " << s.color << " " << s.negative_color << "/" << s.positive_color
            << (s.label ? " \"" + *s.label + "\"" : std::string()) << "\n";
    for (const auto& l : w.floor_lines)
        out << "line " << l.start_grid_x << "," << l.start_grid_z << " " << l.end_grid_x << "," << l.end_grid_z << " "
            << l.color << "\n";
    for (Cell l : w.lights) out << "light " << l.x << "," << l.z << "\n";
    for (const auto& r : w.rooms)
        out << "room door " << r.door_cell.x << "," << r.door_cell.z << " centre " << r.centre.x << "," << r.centre.z
            << " area " << r.area << "\n";
    return out.str();
}

ScannedFolderTree small_tree() {
    ScannedFolderTree t;
    t.world_name = "Small";
    // 40 days are 3,456,000,000 ms, more than a 32-bit int can hold, so the LL suffix is needed to
    // multiply in 64 bits.
    add_node(t, "notes.txt", true, BoxSize::Normal, FileCategory::Document, kPlannedAt - 40LL * 86'400'000);
    // Index 0 is the node added just above. Adding another node before it would make this entry
    // point to the wrong item.
    t.top_level_files.push_back(0);
    add_room(t, "Photos", 3, {BoxSize::Normal, BoxSize::Wide}, FileCategory::Image);
    return t;
}

// Binary mode keeps the bytes as stored, so line ends must be plain "\n" as in render(). A missing
// fixture yields an empty string and shows up as a failed comparison.
std::string read_fixture(const std::string& name) {
    std::ifstream in(test_paths::fixtures_dir() / "planning" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The golden text was checked by hand: the room of width 8 takes the whole left lane of a 26-wide world
// (rows from z = 2, door at row_end - 3 = 7), the hall starts at z = 13 and is 18 deep, the boxes stand
// next to the door's kept-free block and along the walkway, the colours follow the palette and ages.
TEST(FolderWorld, GoldenPlanOfASmallTree) {
    auto plan = plan_folder_world(small_tree(), kPlannedAt);
    ASSERT_TRUE(plan) << plan.error().name();
    EXPECT_EQ(render(*plan), read_fixture("small_folder_world.txt"));
}

TEST(FolderWorld, EmptyTreeGetsTheSmallestWorld) {
    ScannedFolderTree t;
    auto plan = plan_folder_world(t, kPlannedAt);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->grid_width, 26);
    // The hall covers 2 + 18 = 20 rows, and two more rows follow it.
    EXPECT_EQ(plan->grid_depth, 22) << "hall from z = 2, at least 18 deep";
    EXPECT_TRUE(plan->boxes.empty());
    EXPECT_TRUE(plan->segments.empty());
    // The single light is in the middle: 26 / 2 = 13 and 22 / 2 = 11.
    EXPECT_EQ(plan->lights, (std::vector<Cell>{{13, 11}}));
    EXPECT_EQ(plan->floor_lines.size(), 1u);
}

TEST(FolderWorld, OneFolderOfTenThousandFilesStandsInTheHall) {
    ScannedFolderTree t;
    add_room(t, "huge", 10'000);
    auto plan = plan_folder_world(t, kPlannedAt);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->room_count, 0u);
    EXPECT_EQ(plan->hall_folder_count, 1u);
    ASSERT_EQ(plan->boxes.size(), 1u);
    // The box stands for the folder itself, not for one of its 10,000 files.
    EXPECT_EQ(plan->boxes[0].entry, t.rooms[0].folder_node);
}

TEST(FolderWorld, HallCapacityAndTooManyRooms) {
    ScannedFolderTree full;
    add_top_files(full, 1'249);
    EXPECT_EQ(plan_folder_world(full, kPlannedAt).error().kind(), ErrorKind::FolderWorldTooLarge);

    // 300 small folders: at most 234 rooms; the ones with the most entries (later first on a tie) go to
    // the hall.
    ScannedFolderTree many;
    // The folders get 0, 1 or 2 entries in turn, 100 folders of each kind, so there are many ties
    // to settle.
    for (int i = 0; i < 300; ++i) add_room(many, "f" + std::to_string(i), i % 3);
    auto plan = plan_folder_world(many, kPlannedAt);
    ASSERT_TRUE(plan) << plan.error().name();
    EXPECT_EQ(plan->room_count, 234u);
    // 300 folders minus 234 rooms leaves 66 for the hall.
    EXPECT_EQ(plan->hall_folder_count, 66u);
    std::vector<std::size_t> hall_folders;
    // Boxes know only their node index, so this search leads back from a folder node to its room
    // index. The result is sorted because the order of the boxes is not what is being tested.
    for (const PlannedBox& box : plan->boxes)
        for (std::size_t r = 0; r < many.rooms.size(); ++r)
            if (many.rooms[r].folder_node == box.entry) hall_folders.push_back(r);
    std::sort(hall_folders.begin(), hall_folders.end());
    std::vector<std::size_t> expected;
    // Folders with 2 entries have the indexes 2, 5, ..., 299. Counting back 66 of them from 299
    // gives 299 - 65 * 3 = 104 as the first.
    for (std::size_t r = 104; r < 300; r += 3) expected.push_back(r);  // the last 66 of those with 2 entries
    EXPECT_EQ(hall_folders, expected);
}

TEST(FolderWorld, TwoHundredThirtyFourFolders) {
    ScannedFolderTree t;
    for (int i = 0; i < 234; ++i) add_room(t, "folder " + std::to_string(i), 50, {BoxSize::Normal, BoxSize::Wide});
    auto plan = plan_folder_world(t, kPlannedAt);
    ASSERT_TRUE(plan) << plan.error().name();
    EXPECT_GT(plan->room_count, 0u);
    // How many folders become rooms is left open, but none may be lost or counted twice.
    EXPECT_EQ(plan->room_count + plan->hall_folder_count, 234u);
    EXPECT_TRUE(check_folder_world_reachable(*plan));
    EXPECT_LE(plan->lights.size(), 14u);
}

TEST(FolderWorld, DeepTreeIsOnlyTwoLevelsOfBoxes) {
    // The scan summarises everything below a room's children, so depth reaches the planner as one node.
    ScannedFolderTree t;
    add_room(t, "level 1", 1);
    // Turns the only child into a folder that was summarised as large. It must still give a single
    // box, with the size taken from the node.
    t.nodes[t.rooms[0].child_nodes[0]].is_file = false;
    t.nodes[t.rooms[0].child_nodes[0]].size = BoxSize::Large;
    auto plan = plan_folder_world(t, kPlannedAt);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->boxes.size(), 1u);
    EXPECT_EQ(plan->boxes[0].size, BoxSize::Large);
}

TEST(FolderWorld, SharedCacheAndBackgroundRunGiveTheSamePlan) {
    ScannedFolderTree t = small_tree();
    for (int i = 0; i < 12; ++i) add_room(t, "r" + std::to_string(i), 5 + i, {BoxSize::Normal, BoxSize::Deep});
    auto fresh = plan_folder_world(t, kPlannedAt);
    ASSERT_TRUE(fresh);
    // The first run fills the empty cache and the second finds it filled. Both must equal the plan
    // made without a shared cache, so cached results may save work but never alter a plan.
    PlanningCache cache;
    auto first = plan_folder_world(t, kPlannedAt, cache);
    auto again = plan_folder_world(t, kPlannedAt, cache);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(*first, *fresh);
    EXPECT_EQ(*again, *fresh);
}

TEST(FolderWorld, MirroredRightLaneRoom) {
    ScannedFolderTree t;
    // Two equal folders are enough to occupy both lanes, the second one on the right.
    for (int i = 0; i < 2; ++i) add_room(t, "r" + std::to_string(i), 4);
    auto plan = plan_folder_world(t, kPlannedAt);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->rooms.size(), 2u);
    ASSERT_EQ(plan->cabinets.size(), 2u);
    // The left room's cabinet faces south from the north wall; a mirrored north cabinet stays rotation 0.
    EXPECT_EQ(plan->cabinets[0].rotation_quarter_turns, 0);
    EXPECT_EQ(plan->cabinets[1].rotation_quarter_turns, 0);
    // The door is counted from the middle of the world; at a width of 26 it would be in column 13
    // + 3 = 16.
    EXPECT_EQ(plan->rooms[1].door_cell.x, plan->grid_width / 2 + 3) << "right-lane door in its west wall";
}

TEST(Reachability, BlockedArrivalAndWalledDoor) {
    auto plan = plan_folder_world(small_tree(), kPlannedAt);
    ASSERT_TRUE(plan);
    EXPECT_TRUE(check_folder_world_reachable(*plan));

    PlannedFolderWorld blocked = *plan;
    // Puts a box on the floor in the middle column, three rows before the end of the grid. In a 26
    // by 22 world that would be cell 13,19.
    blocked.boxes.push_back({"#000000", 0, blocked.grid_width / 2, 0, blocked.grid_depth - 3, 0, BoxSize::Normal});
    EXPECT_EQ(check_folder_world_reachable(blocked).error().kind(), ErrorKind::FolderWorldTooLarge);

    PlannedFolderWorld walled = *plan;
    // Only the kind changes while position and span stay, so the room is closed without moving
    // anything else.
    for (PlannedSegment& s : walled.segments)
        if (s.kind == PlanSegmentKind::Door) s.kind = PlanSegmentKind::Wall;
    EXPECT_EQ(check_folder_world_reachable(walled).error().kind(), ErrorKind::FolderWorldTooLarge);
}

TEST(FolderWorld, PieceBuilders) {
    const PlannedSegment door = plan_folder_door(3, 4, "  A room name  ", "#000000", "#FFFFFF");
    EXPECT_EQ(door.label, "A room name");
    // Halfway between 00 and FF is 127.5, which is rounded up to 80 in hex.
    EXPECT_EQ(door.color, "#808080");
    EXPECT_EQ(door.span, 2);
    // The escape ends before the "n", which is no hex digit, so the name has 8 + 70 = 78
    // characters, one of them a control character.
    const PlannedSegment control =
        plan_folder_door(3, 4, std::string("bad\x01name") + std::string(70, 'x'), "#000000", "#000000");
    ASSERT_TRUE(control.label);
    EXPECT_EQ(control.label->size(), 60u) << "a refused label falls back to the name's first 60 characters";
    std::vector<PlannedFloorLine> lines;
    // A line that starts and ends in the same cell has no length and is not added.
    plan_floor_line(lines, {5, 5}, {5, 5});
    // The ends are put in ascending order, 2 to 9. The next call therefore describes the same line
    // and is dropped as a duplicate, which leaves one.
    plan_floor_line(lines, {5, 9}, {5, 2});
    plan_floor_line(lines, {5, 2}, {5, 9});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].start_grid_z, 2);
}

}  // namespace
}  // namespace vantarel::planning
