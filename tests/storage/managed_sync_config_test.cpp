// The managed sync configuration as every reader of it sees it: created on first load, and sent back to
// the first world at its default landing cell whenever its home or cell no longer holds.

#include <gtest/gtest.h>

#include <string>

#include "storage/managed_sync/managed_sync.hpp"
#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using namespace testing;

// The database starts without any world, so each test decides through add_world which one counts
// as first.
class ManagedSyncConfigTest : public ::testing::Test {
protected:
    void SetUp() override { pool_ = fresh_database(dir_); }

    void add_world(const std::string& id, int width, int depth, int sort_order, int created_at) {
        exec_ok(*pool_,
                "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) "
                "VALUES ('" +
                    id + "', 'Room " + id + "', " + std::to_string(sort_order) + ", " + std::to_string(width) + ", " +
                    std::to_string(depth) + ", " + std::to_string(created_at) + ", 1)");
    }

    // Gives "home|x|z|revision", or the error text, so that a failure shows up in the comparison.
    // The call is not a plain read: loading can create or repair the stored rows, so the number
    // and order of calls matter.
    std::string loaded() {
        auto config = load_managed_sync_config(*pool_);
        if (!config) return "error " + config.error().log_text();
        return config->home_room_id + "|" + std::to_string(config->landing_grid_x) + "|" +
               std::to_string(config->landing_grid_z) + "|" + std::to_string(config->revision);
    }

    TempDir dir_;
    PoolHandle pool_;
};

// A new configuration starts at revision 1, and the scan state starts at generation 0 with no
// finished baseline and no scan time.
TEST_F(ManagedSyncConfigTest, FirstLoadCreatesBothRowsForTheFirstWorld) {
    add_world("w30", 30, 30, 0, 10);
    EXPECT_EQ(loaded(), "w30|4|4|1");
    EXPECT_EQ(one(*pool_, "SELECT generation, baseline_complete, last_scan_at FROM managed_sync_state"), "0|0|NULL");
    // A second load changes nothing.
    EXPECT_EQ(loaded(), "w30|4|4|1");
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM managed_sync_config"), "1");
}

// Each axis uses 4, or the last cell where the grid is smaller: 3 by 2 gives min(4, 2) = 2 and
// min(4, 1) = 1. The world added at the end checks that loading uses the same rule.
TEST_F(ManagedSyncConfigTest, DefaultLandingCellFitsSmallWorlds) {
    struct Case {
        int width, depth;
        rules::Cell cell;
    };
    for (const Case& c : {Case{30, 30, {4, 4}}, Case{3, 2, {2, 1}}, Case{1, 1, {0, 0}}, Case{5, 40, {4, 4}}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.depth));
        EXPECT_EQ(default_landing_cell({c.width, c.depth}), c.cell);
    }
    add_world("small", 3, 2, 0, 1);
    EXPECT_EQ(loaded(), "small|2|1|1");
}

// Both worlds have sort order 0, so the creation time decides: 10 comes before 20, although
// "later" was inserted first.
TEST_F(ManagedSyncConfigTest, TheEarlierCreatedOfTwoEquallySortedWorldsIsFirst) {
    add_world("later", 30, 30, 0, 20);
    add_world("earlier", 10, 10, 0, 10);
    EXPECT_EQ(loaded(), "earlier|4|4|1");
}

TEST_F(ManagedSyncConfigTest, DeletingTheHomeWorldReturnsToTheFirstWorld) {
    add_world("first", 30, 30, 0, 10);
    add_world("home", 8, 8, 1, 20);
    // This first load creates the configuration row; without it the update below would match
    // nothing.
    ASSERT_EQ(loaded(), "first|4|4|1");
    exec_ok(*pool_,
            "UPDATE managed_sync_config SET home_room_id = 'home', landing_grid_x = 7, landing_grid_z = 7, "
            "revision = 2");
    // Cell 7, 7 is the last one of the 8 by 8 grid and still valid, so loading keeps the home, the
    // cell and revision 2.
    ASSERT_EQ(loaded(), "home|7|7|2");

    exec_ok(*pool_, "DELETE FROM rooms WHERE id = 'home'");
    // The repair is written as a change of its own, taking the revision from 2 to 3.
    EXPECT_EQ(loaded(), "first|4|4|3");
}

TEST_F(ManagedSyncConfigTest, ACellOutsideAStillExistingHomeGoesBackToTheFirstWorld) {
    add_world("first", 30, 30, 0, 10);
    add_world("home", 8, 8, 1, 20);
    ASSERT_EQ(loaded(), "first|4|4|1");
    exec_ok(*pool_, "UPDATE managed_sync_config SET home_room_id = 'home', landing_grid_x = 7, landing_grid_z = 2");
    // Column 7 fitted a width of 8, but a width of 6 ends at column 5. The home world still
    // exists, yet the whole configuration returns to the first world instead of moving the cell
    // within "home".
    exec_ok(*pool_, "UPDATE rooms SET grid_width = 6 WHERE id = 'home'");
    EXPECT_EQ(loaded(), "first|4|4|2");
}

// Both tables are emptied first, so a total of 0 afterwards proves that the failed load left no
// row in either.
TEST_F(ManagedSyncConfigTest, WithoutAnyWorldNothingIsWritten) {
    exec_ok(*pool_, "DELETE FROM managed_sync_config; DELETE FROM managed_sync_state");
    auto config = load_managed_sync_config(*pool_);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().kind(), ErrorKind::Database);
    EXPECT_EQ(
        one(*pool_, "SELECT (SELECT count(*) FROM managed_sync_config) + (SELECT count(*) FROM managed_sync_state)"),
        "0");
}

// The width is 2 to the power of 32, which the database can store but which would become 0 if cut
// to 32 bits. Loading must report it as corrupt data instead of narrowing it silently.
TEST_F(ManagedSyncConfigTest, AGridBeyondThirtyTwoBitsIsCorruptData) {
    add_world("huge", 30, 30, 0, 10);
    exec_ok(*pool_, "UPDATE rooms SET grid_width = 4294967296");
    auto config = load_managed_sync_config(*pool_);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().kind(), ErrorKind::CorruptData);
}

}  // namespace
}  // namespace vantarel::storage
