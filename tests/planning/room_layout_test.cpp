/*
 * Checks how the entries of a folder become floor boxes or cabinets along the walls of a grid
 * room, first in a fixed 8 by 8 room and then through the search for a room size. The `room`
 * helper takes the door's reserved cells from the same width and depth that it passes to the
 * layout, so the two agree. Entries that do not fit give an empty optional, which is why tests
 * assert on a layout before looking inside. Positions are (x, z) with z growing southwards, and y
 * is the level inside a cabinet.
 */
#include "planning/room_layout.hpp"

#include <gtest/gtest.h>

namespace vantarel::planning {
namespace {

std::vector<LayoutEntry> entries(std::size_t count, BoxSize size = BoxSize::Normal) {
    std::vector<LayoutEntry> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back({i, size});
    return out;
}

std::optional<FolderRoomLayout> room(const std::vector<LayoutEntry>& e, std::int32_t w, std::int32_t d) {
    return layout_folder_room(e, w, d, 4, door_reserved_cells(w, d), LayoutMode::FolderRoom);
}

TEST(RoomLayout, SlotsOfAnEightByEightRoom) {
    const auto slots = cabinet_wall_slots(8, 8, LayoutMode::FolderRoom);
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ((Cell{slots[0].grid_x, slots[0].grid_z}), (Cell{1, 0}));
    EXPECT_EQ((Cell{slots[1].grid_x, slots[1].grid_z}), (Cell{0, 1}));
    EXPECT_EQ((Cell{slots[2].grid_x, slots[2].grid_z}), (Cell{7, 1}));
    EXPECT_EQ((Cell{slots[3].grid_x, slots[3].grid_z}), (Cell{1, 7}));
    // Access cells run inwards from the wall, four to a row: index 0 is directly in front of the
    // south slot and index 4 starts the second row, one cell further into the room.
    EXPECT_EQ(slots[3].access_cells[0], (Cell{1, 6}));
    EXPECT_EQ(slots[3].access_cells[4], (Cell{1, 5}));
    EXPECT_EQ(cabinet_wall_slots(200, 200, LayoutMode::CentralHall).size(), 78u);
    // The count function has to agree with the length of the slot list in both modes, including a
    // room as small as 4 by 4.
    for (auto [w, d, mode] : {std::tuple{8, 8, LayoutMode::FolderRoom}, std::tuple{93, 190, LayoutMode::FolderRoom},
                              std::tuple{37, 196, LayoutMode::CentralHall}, std::tuple{4, 4, LayoutMode::FolderRoom}})
        EXPECT_EQ(cabinet_wall_slot_count(w, d, mode), cabinet_wall_slots(w, d, mode).size());
}

TEST(RoomLayout, FewNormalsStandOnTheFloor) {
    const auto layout = room(entries(3), 8, 8);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->cabinets.empty());
    // Scanning row by row from the north-west, the first cells next to the walkway are those north of
    // the block kept free inside the door (x 5 to 7 from row 4), which counts as walkway.
    ASSERT_EQ(layout->boxes.size(), 3u);
    EXPECT_EQ((Cell{layout->boxes[0].grid_x, layout->boxes[0].grid_z}), (Cell{5, 3}));
    EXPECT_EQ((Cell{layout->boxes[1].grid_x, layout->boxes[1].grid_z}), (Cell{6, 3}));
    EXPECT_EQ((Cell{layout->boxes[2].grid_x, layout->boxes[2].grid_z}), (Cell{7, 3}));
    const auto fourth = room(entries(3, BoxSize::Wide), 8, 8);
    ASSERT_TRUE(fourth);
    EXPECT_EQ((Cell{fourth->boxes[2].grid_x, fourth->boxes[2].grid_z}), (Cell{0, 4})) << "then along the cross walkway";
}

TEST(RoomLayout, CabinetsFromTheThreshold) {
    const auto four = room(entries(4), 8, 8);
    ASSERT_TRUE(four);
    ASSERT_EQ(four->cabinets.size(), 1u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(four->boxes[k].grid_y, 0);
        EXPECT_EQ(four->boxes[k].grid_x, 1 + k);
        EXPECT_EQ(four->boxes[k].grid_z, 0);
    }
    // Two cabinets in an 8 x 8 room: north, then (west overlaps north's access, east touches the door) south.
    const auto seventeen = room(entries(17), 8, 8);
    ASSERT_TRUE(seventeen);
    ASSERT_EQ(seventeen->cabinets.size(), 2u);
    EXPECT_EQ(seventeen->cabinets[0].rotation_quarter_turns, 0);
    EXPECT_EQ(seventeen->cabinets[1].rotation_quarter_turns, 2);
    // A cabinet holds 16 boxes, four across on four levels. Box 15 is therefore on level 3 of the
    // north cabinet, and box 16 starts again at level 0 against the south wall.
    EXPECT_EQ(seventeen->boxes[16].grid_y, 0);
    EXPECT_EQ(seventeen->boxes[16].grid_z, 7);
    EXPECT_EQ(seventeen->boxes[15].grid_y, 3);
    EXPECT_FALSE(room(entries(33), 8, 8)) << "three cabinets do not fit";
}

TEST(RoomLayout, SizeSearch) {
    RoomSizeSearch search;
    const auto empty = search.search({}, 3, 93);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->width, 8);
    EXPECT_EQ(empty->depth, 8);
    EXPECT_EQ(empty->folder_index, 3u);
    // The empty folder above already needed 8 by 8, so a limit of 7 leaves no room to choose.
    EXPECT_FALSE(search.search(entries(2), 0, 7));
    // Many normals: weight 0, the depth grows until enough wall slots exist.
    const auto many = search.search(entries(200), 0, 93);
    ASSERT_TRUE(many);
    // 200 boxes at 16 to a cabinet make 12.5, rounded up to 13.
    EXPECT_EQ(many->cabinets.size(), 13u);
    EXPECT_FALSE(search.search(entries(10'000), 0, 93)) << "no room holds 625 cabinets";

    // Entries keep their own indices; the memo is shared by equal size sequences.
    std::vector<LayoutEntry> shifted = entries(5, BoxSize::Wide);
    // Moving the indices away from 0 makes them differ from the positions in the list, so a result
    // that returned positions would fail the check for 100.
    for (auto& e : shifted) e.entry += 100;
    const auto a = search.search(shifted, 1, 40);
    // A fresh search has nothing remembered. Its boxes must equal those of the search already used
    // above, so earlier calls may not influence a result.
    const auto b = RoomSizeSearch().search(shifted, 1, 40);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->boxes, b->boxes);
    EXPECT_EQ(a->boxes[0].entry, 100u);
    EXPECT_EQ(a->width * a->depth, b->width * b->depth);
}

TEST(RoomLayout, RingTouches) {
    CellGrid cells(5, 5);
    cells.insert(0, 0);
    // The footprint starts at (1, 1): (0, 0) meets it only diagonally, while (1, 0), added next,
    // shares an edge with it.
    EXPECT_FALSE(footprint_ring_touches({1, 1, 2, 1}, cells)) << "corners do not count";
    cells.insert(1, 0);
    EXPECT_TRUE(footprint_ring_touches({1, 1, 2, 1}, cells));
}

}  // namespace
}  // namespace vantarel::planning
