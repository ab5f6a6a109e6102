// The placement repair over a started workspace: boxes that no longer fit move outward from the centre,
// the earlier box keeps its place, and none lands in a storage container.

#include "storage/boxes/boxes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup_test_support.hpp"

namespace vantarel::storage {
namespace {

using namespace testing;

using BoxPlacementRepairTest = StartedStorageTest;

TEST_F(BoxPlacementRepairTest, DisplacedBoxesMoveOutwardFromTheCentre) {
    const std::string world = add_world(10, 10);
    for (int i = 0; i < 5; ++i) add_box(world, "out" + std::to_string(i), "normal", 20 + i, 0, 0, 10 + i);
    ASSERT_TRUE(repair_box_placements(pool(), world));
    const std::vector<std::string> expected = {"5,0,5", "4,0,5", "6,0,5", "5,0,4", "5,0,6"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(position("out" + std::to_string(i)), expected[i]) << i;
    EXPECT_EQ(one(pool(), "SELECT group_concat(revision) FROM boxes WHERE room_id = '" + world + "'"), "2,2,2,2,2");
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM boxes WHERE room_id = '" + world + "' AND updated_at <= 14"), "0");

    // Everything fits now: a second repair writes nothing.
    ASSERT_TRUE(repair_box_placements(pool(), world));
    EXPECT_EQ(one(pool(), "SELECT group_concat(revision) FROM boxes WHERE room_id = '" + world + "'"), "2,2,2,2,2");
}

TEST_F(BoxPlacementRepairTest, TheEarlierBoxKeepsItsPlaceAndUnsupportedBoxesFallToTheFloor) {
    const std::string world = add_world(11, 11);
    add_box(world, "wide", "wide", 1, 0, 2, 1);       // covers (1,2) and (2,2)
    add_box(world, "overlap", "wide", 2, 0, 2, 2);    // (2,2) and (3,2): overlaps the wide box's east half
    add_box(world, "stacked", "normal", 3, 1, 2, 3);  // stood on the overlapping box's east half only
    add_box(world, "fine", "normal", 8, 0, 8, 4);
    ASSERT_TRUE(repair_box_placements(pool(), world));
    EXPECT_EQ(position("wide"), "1,0,2");
    EXPECT_EQ(position("fine"), "8,0,8");
    EXPECT_EQ(position("overlap"), "5,0,5");
    EXPECT_EQ(position("stacked"), "4,0,5");
    EXPECT_EQ(one(pool(), "SELECT revision FROM boxes WHERE id = 'wide'"), "1");
}

TEST_F(BoxPlacementRepairTest, ARepairedBoxNeverLandsInAStorageContainer) {
    const std::string world = add_world(10, 10);
    exec_ok(pool(),
            "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, created_at, "
            "updated_at) VALUES ('organiser', '" +
                world + "', 'box', 4, 4, 0, 0, 0)");
    add_box(world, "out", "normal", 30, 0, 0, 1);
    ASSERT_TRUE(repair_box_placements(pool(), world));
    EXPECT_EQ(position("out"), "3,0,5");  // (4..7, 4..7) is the organiser box
}

}  // namespace
}  // namespace vantarel::storage
