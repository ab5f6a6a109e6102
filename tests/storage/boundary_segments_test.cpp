/*
 * Checks how an id such as "<world>:boundary:north:5" is turned into a row of plan_segments and
 * the face it names. Each test starts from one world with a distinct colour per side, asks for
 * faces through the fixture and reads the stored rows back with SQL. Three outcomes are kept
 * apart: a face, no face with nothing written, and an error that is either a database failure or
 * corrupt data. The last test makes the same call in a transaction that is dropped.
 */
#include "storage/floor_plan/boundary_segments.hpp"

#include <gtest/gtest.h>

#include <string>

#include "storage/database/database.hpp"
#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using records::BoundaryWallSide;
using namespace testing;

// A string_view, which operator+ does not join to a string here, hence the std::string(kWorld)
// wherever SQL or ids are put together.
constexpr std::string_view kWorld = "0190a1b2-c3d4-7e5f-8a9b-000000000001";

class BoundarySegments : public ::testing::Test {
protected:
    void SetUp() override {
        pool_ = fresh_database(dir_);
        // 30 cells wide, 20 deep, each side its own colour.
        exec_ok(*pool_,
                "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at, "
                "boundary_north_color, boundary_south_color, boundary_west_color, boundary_east_color) "
                "VALUES ('" +
                    std::string(kWorld) +
                    "', 'W', 30, 20, 1, 1, '#111111', '#222222', '#333333', "
                    "'#444444')");
    }

    // The outer result tells whether the database run worked, the inner one what the function
    // decided. An outer failure is turned into a Database error, so tests look at a single result;
    // an empty optional inside a success means that the id names no cell.
    Result<std::optional<BoundaryFace>> ensure(const std::string& id) {
        auto outcome = pool_->run([id](Connection& c) -> SqlResult<Result<std::optional<BoundaryFace>>> {
            return ensure_boundary_wall_segment(c, id);
        });
        if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
        return std::move(*outcome);
    }

    std::string id(std::string_view tail) const { return std::string(kWorld) + ":boundary:" + std::string(tail); }
    std::string segments() { return std::to_string(rows(*pool_, "SELECT id FROM plan_segments").size()); }

    // Declared before the pool, so the pool is destroyed first and the folder goes only after the
    // database handle.
    TempDir dir_;
    PoolHandle pool_;
};

TEST_F(BoundarySegments, EachSideStoresItsCellOneStepOutsideTheGrid) {
    struct Case {
        std::string tail;
        BoundaryWallSide side;
        std::int32_t index;
        std::string stored;  // grid_x|grid_z|orientation|colours|boundary_side|kind|span|is_window|revision|label
    };
    // In the grid of 30 by 20, north lies at z = -1 and west at x = -1, while south lies at z = 21
    // and east at x = 31, one more than the depth and the width. The index runs along the side, so
    // "east:3" is stored at 31, 3. A sign and leading zeros are read as part of the number: "+05"
    // is 5.
    const Case cases[] = {
        {"north:0", BoundaryWallSide::North, 0, "0|-1|horizontal|#111111|#111111|#111111|north|wall|1|0|1|NULL"},
        {"north:29", BoundaryWallSide::North, 29, "29|-1|horizontal|#111111|#111111|#111111|north|wall|1|0|1|NULL"},
        {"south:29", BoundaryWallSide::South, 29, "29|21|horizontal|#222222|#222222|#222222|south|wall|1|0|1|NULL"},
        {"west:19", BoundaryWallSide::West, 19, "-1|19|vertical|#333333|#333333|#333333|west|wall|1|0|1|NULL"},
        {"east:3", BoundaryWallSide::East, 3, "31|3|vertical|#444444|#444444|#444444|east|wall|1|0|1|NULL"},
        {"east:+05", BoundaryWallSide::East, 5, "31|5|vertical|#444444|#444444|#444444|east|wall|1|0|1|NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        auto face = ensure(id(c.tail));
        ASSERT_TRUE(face) << face.error().debug_form();
        ASSERT_TRUE(face->has_value());
        // The first star opens the result, the second the optional; both were asserted just above.
        EXPECT_EQ(**face, (BoundaryFace{std::string(kWorld), c.side, c.index}));
        EXPECT_EQ(one(*pool_,
                      "SELECT grid_x, grid_z, orientation, color, negative_color, positive_color, "
                      "boundary_side, kind, span, is_window, revision, label FROM plan_segments WHERE id = '" +
                          id(c.tail) + "'"),
                  c.stored);
        EXPECT_EQ(one(*pool_, "SELECT room_id FROM plan_segments WHERE id = '" + id(c.tail) + "'"), kWorld);
    }
}

TEST_F(BoundarySegments, IdsThatNameNoCellGiveNoFaceAndWriteNothing) {
    // North has cells 0 to 29 and west and east 0 to 19, so "north:30" and "west:20" are the first
    // ones past the end. "99999999999" does not fit 32 bits and must be turned down, not wrapped
    // into a valid index.
    const std::string cases[] = {
        id("north:30"),
        id("south:-1"),
        id("west:20"),
        id("east:20"),  // beyond the side
        id("North:1"),
        id("top:1"),
        id("north:"),
        id("north:+"),  // not a boundary id
        id("north:1:2"),
        id("north:1x"),
        id("north:99999999999"),
        "0190a1b2-c3d4-7e5f-8a9b-00000000ffff:boundary:north:1",  // no such world
        std::string(kWorld) + ":segment:north:1",
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        auto face = ensure(c);
        // An id that names no cell is an ordinary answer and not an error.
        ASSERT_TRUE(face) << face.error().debug_form();
        EXPECT_FALSE(face->has_value());
    }
    EXPECT_EQ(segments(), "0");
}

TEST_F(BoundarySegments, ASecondCallKeepsTheRowAsItWasMade) {
    ASSERT_TRUE(ensure(id("west:4")));
    // The row was stored with #333333. The second call must hand back that row without taking over
    // the new colour.
    exec_ok(*pool_, "UPDATE rooms SET boundary_west_color = '#ABCDEF'");
    auto again = ensure(id("west:4"));
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->has_value());
    EXPECT_EQ((*again)->index, 4);
    // The comparison yields 1 in SQLite when both times are equal; with revision 1 it shows that
    // the second call did not update the row.
    EXPECT_EQ(one(*pool_, "SELECT color, revision, created_at = updated_at FROM plan_segments"), "#333333|1|1");
    EXPECT_EQ(segments(), "1");
}

TEST_F(BoundarySegments, AnotherSpellingOfATakenCellIsADatabaseFailure) {
    ASSERT_TRUE(ensure(id("north:5")));
    // "05" is read as cell 5, but as text it is a different id. The row stored under "north:5" is
    // therefore not found by it, and a second row for the same cell is refused.
    auto other = ensure(id("north:05"));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind(), ErrorKind::Database);
    EXPECT_EQ(segments(), "1");
}

TEST_F(BoundarySegments, ARowUnderTheIdThatIsNotTheCellIsCorrupt) {
    struct Case {
        std::string name;
        std::string values;  // grid_x, grid_z, orientation, kind, span, is_window, boundary_side
    };
    // The right row for "north:2" would be 2, -1, 'horizontal', 'wall', 1, 0, 'north'. Each case
    // departs from it in exactly one value, so each check is tested by itself.
    const Case cases[] = {
        {"no side", "2, -1, 'horizontal', 'wall', 1, 0, NULL"},
        {"a door", "2, -1, 'horizontal', 'door', 1, 0, 'north'"},
        {"a window", "2, -1, 'horizontal', 'wall', 1, 1, 'north'"},
        {"another side", "2, -1, 'horizontal', 'wall', 1, 0, 'south'"},
        {"elsewhere", "2, 0, 'horizontal', 'wall', 1, 0, 'north'"},
        {"turned", "2, -1, 'vertical', 'wall', 1, 0, 'north'"},
        {"wider", "2, -1, 'horizontal', 'wall', 2, 0, 'north'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same id, so the row of the previous case has to go before the next
        // insert.
        exec_ok(*pool_, "DELETE FROM plan_segments");
        exec_ok(*pool_,
                "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, is_window, "
                "boundary_side, created_at, updated_at) VALUES ('" +
                    id("north:2") + "', '" + std::string(kWorld) + "', " + c.values + ", 1, 1)");
        auto face = ensure(id("north:2"));
        ASSERT_FALSE(face);
        EXPECT_EQ(face.error().kind(), ErrorKind::CorruptData);
    }
}

TEST_F(BoundarySegments, RunsInsideTheCallersTransaction) {
    {
        auto transaction = begin_storage_transaction(*pool_, "test", "begin", "");
        ASSERT_TRUE(transaction);
        auto face = transaction->run([this](Connection& c) -> SqlResult<Result<std::optional<BoundaryFace>>> {
            return ensure_boundary_wall_segment(c, id("south:0"));
        });
        // Three layers are opened in turn: the database run, the function's own result, and the
        // face.
        ASSERT_TRUE(face);
        ASSERT_TRUE(*face);
        ASSERT_TRUE(face->value().has_value());
    }
    // Dropped without a commit: the row goes with the transaction.
    EXPECT_EQ(segments(), "0");
}

}  // namespace
}  // namespace vantarel::storage
