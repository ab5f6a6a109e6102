// Where boxes for new items land: the candidate order around the landing cell, and the first cell of it
// that nothing standing in the world takes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/database/database.hpp"
#include "storage/managed_sync/landing_cells.hpp"
#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using namespace testing;
using rules::Cell;

// The vector comes in by value, so the caller's full list stays whole for later index checks. The
// std::min stops resize from growing a shorter list and padding it with default cells.
std::vector<Cell> first_cells(std::vector<Cell> all, std::size_t count) {
    all.resize(std::min(count, all.size()));
    return all;
}

// The expected list is a full permutation of the grid without the landing cell: 30 * 30 - 1 = 899.
// Row 4 gives 29 cells at indices 0 to 28, row 5 gives 30 at 29 to 58, row 3 follows from 59 and
// row 6 from 89.
TEST(LandingCellSearch, RowsAlternateBelowAndAboveAndColumnsStartFourToTheLeft) {
    const auto cells = landing_cell_search(30, 30, 4, 4);
    ASSERT_EQ(cells.size(), 899u);
    EXPECT_EQ(first_cells(cells, 5), (std::vector<Cell>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {5, 4}}));
    EXPECT_EQ(cells[28], (Cell{29, 4}));
    EXPECT_EQ(cells[29], (Cell{0, 5}));
    EXPECT_EQ(cells[58], (Cell{29, 5}));
    EXPECT_EQ(cells[59], (Cell{0, 3}));
    EXPECT_EQ(cells[89], (Cell{0, 6}));

    // With landing column 10 a row starts at column 6. Columns 6 to 9 and 11 to 29 make 23 cells,
    // indices 0 to 22. The row then wraps round to columns 0 to 5 at 23 to 28, and row 5 begins at
    // column 6 again.
    const auto shifted = landing_cell_search(30, 30, 10, 4);
    EXPECT_EQ(first_cells(shifted, 5), (std::vector<Cell>{{6, 4}, {7, 4}, {8, 4}, {9, 4}, {11, 4}}));
    EXPECT_EQ(shifted[22], (Cell{29, 4}));
    EXPECT_EQ(shifted[23], (Cell{0, 4}));
    EXPECT_EQ(shifted[28], (Cell{5, 4}));
    EXPECT_EQ(shifted[29], (Cell{6, 5}));
}

TEST(LandingCellSearch, EdgesOfTheGrid) {
    // One column: the landing row holds nothing, then Z + 1, then Z - 1.
    EXPECT_EQ(landing_cell_search(1, 4, 0, 1), (std::vector<Cell>{{0, 2}, {0, 0}, {0, 3}}));
    // Top row: once the top is reached the rows continue downwards alone.
    EXPECT_EQ(landing_cell_search(2, 3, 0, 2), (std::vector<Cell>{{1, 2}, {0, 1}, {1, 1}, {0, 0}, {1, 0}}));
    // A single cell is the landing cell itself.
    EXPECT_TRUE(landing_cell_search(1, 1, 0, 0).empty());
}

// Each test gets its own database with one 30 by 30 world, 'w', and one source, 'src', which
// add_box uses for its boxes.
class FindFreeLandingCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_ = fresh_database(dir_);
        exec_ok(*pool_, R"sql(
INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('w', 'World', 30, 30, 1, 1);
INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, status, created_at, updated_at)
VALUES ('src', 'linux', X'2F61', zeroblob(32), 'Letters', 'available', 1, 1);
)sql");
    }

    // The counter gives the boxes the distinct ids b0, b1 and so on, so a test can add several
    // without a key clash.
    void add_box(int x, int z, const std::string& size = "normal") {
        exec_ok(*pool_,
                "INSERT INTO boxes (id, room_id, folder_source_id, color, size_preset, grid_x, grid_z, "
                "created_at, updated_at) VALUES ('b" +
                    std::to_string(next_++) + "', 'w', 'src', '#111111', '" + size + "', " + std::to_string(x) + ", " +
                    std::to_string(z) + ", 1, 1)");
    }

    // The search is taken by reference because it carries state from one call to the next: a cell
    // handed out earlier has to stay taken although no box row was written for it.
    Result<Cell> find(LandingSearch& search) {
        return run_in_deferred_transaction(
            *pool_, [&](Connection& c) { return find_free_landing_cell(c, search, records::SourceKind::Directory); });
    }

    // Members are destroyed in reverse order, so the pool is released before the directory its
    // database was created in. Keep dir_ declared first.
    TempDir dir_;
    PoolHandle pool_;
    int next_ = 0;
};

// Row 4 is tried as columns 0, 1, 2, 3, 5 and onwards. Boxes take 0 and 1, so the first call
// returns column 2. Nothing is inserted between the calls, so column 3 from the second call shows
// that the search itself remembers column 2.
TEST_F(FindFreeLandingCellTest, TakesTheFirstFreeCellBesideTheLandingCellAndCountsItTaken) {
    add_box(4, 4);  // a box on the landing cell itself does not matter
    add_box(0, 4);
    add_box(1, 4);
    LandingSearch search{"w", {4, 4}, std::nullopt};
    auto first = find(search);
    ASSERT_TRUE(first) << first.error().log_text();
    EXPECT_EQ(*first, (Cell{2, 4}));
    auto second = find(search);
    ASSERT_TRUE(second) << second.error().log_text();
    EXPECT_EQ(*second, (Cell{3, 4}));
}

// Cell 0, 4 is the first candidate for this landing cell. A wall and a cabinet are both placed on
// it, and it must still be returned: neither takes a cell away from a new box.
TEST_F(FindFreeLandingCellTest, WallsAndContainersLeaveCellsFree) {
    exec_ok(*pool_, R"sql(
INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, updated_at)
VALUES ('s1', 'w', 0, 4, 'horizontal', 'wall', 2, 1, 1), ('s2', 'w', 1, 4, 'vertical', 'door', 1, 1, 1);
INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, created_at, updated_at)
VALUES ('c1', 'w', 'box', 0, 4, 0, 1, 1);
)sql");
    LandingSearch search{"w", {4, 4}, std::nullopt};
    auto cell = find(search);
    ASSERT_TRUE(cell) << cell.error().log_text();
    EXPECT_EQ(*cell, (Cell{0, 4}));
}

// In the 2 by 1 grid the only candidate beside landing cell 1, 0 is 0, 0, which a box takes.
TEST_F(FindFreeLandingCellTest, AFullWorldIsRoomFullAndAMissingWorldADatabaseFailure) {
    exec_ok(*pool_, "UPDATE rooms SET grid_width = 2, grid_depth = 1");
    add_box(0, 0);
    LandingSearch full{"w", {1, 0}, std::nullopt};
    auto none = find(full);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind(), ErrorKind::RoomFull);

    // Here the boxes are gone, yet the result is still RoomFull: a 1 by 1 grid has no candidate
    // besides the landing cell, and that cell is never offered.
    exec_ok(*pool_, "UPDATE rooms SET grid_width = 1, grid_depth = 1; DELETE FROM boxes");
    LandingSearch single{"w", {0, 0}, std::nullopt};
    auto alone = find(single);
    ASSERT_FALSE(alone);
    EXPECT_EQ(alone.error().kind(), ErrorKind::RoomFull);

    // A world id without a row must be told apart from a full world, so it gives a different error
    // kind.
    LandingSearch missing{"gone", {0, 0}, std::nullopt};
    auto gone = find(missing);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind(), ErrorKind::Database);
}

}  // namespace
}  // namespace vantarel::storage
