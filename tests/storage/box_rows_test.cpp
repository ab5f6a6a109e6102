/*
 * Runs the row-level box functions against a fresh database in each test: inserting a box, moving
 * one at an expected revision, and loading the floor of a world. The fixture seeds one world, then
 * hands each piece of work a pooled connection. Checks go by the returned result and by reading
 * rows back as text joined with '|'. The expected values rest on the seeded ids and cells, so a
 * change to the seed means going through the tests as well.
 */
#include "storage/boxes/boxes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/database/database.hpp"
#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using namespace testing;

// Parents come first, because boxes refer to a room and a folder source. The boxes stand at (1,1)
// and (3,1); their revision is left to the table, and the move test counts on it starting at 1.
constexpr const char* kBoxWorld = R"sql(
INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('w', 'World', 12, 10, 1, 1);
INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, status, created_at, updated_at)
VALUES ('src', 'linux', X'2F61', zeroblob(32), 'Letters', 'available', 1, 1);
INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at)
VALUES ('b1', 'w', 'src', '#111111', 1, 1, 1, 1), ('b2', 'w', 'src', '#222222', 3, 1, 1, 1);
INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, created_at, updated_at)
VALUES ('c1', 'w', 'box', 6, 6, 0, 1, 1), ('c2', 'w', 'cabinet', 8, 6, 0, 1, 1);
)sql";

// Ends in an open comparison, so a test appends the quoted id. The column order is that of the
// joined strings the insert test expects.
constexpr const char* kAllColumns =
    "SELECT id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, grid_z, "
    "rotation_quarter_turns, revision, created_at, updated_at, portable_placement_kind, storage_scope FROM boxes "
    "WHERE id = ";

class BoxRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_ = fresh_database(dir_);
        exec_ok(*pool_, kBoxWorld);
    }
    // Runs work(Connection&) -> Result<T> on the pool and answers its result.
    template <class F>
    auto on_connection(F&& work) -> std::invoke_result_t<F&, Connection&> {
        using R = std::invoke_result_t<F&, Connection&>;
        // The work's own Result travels as the value inside the pool's SqlResult. A refusal by the
        // tested function thus stays apart from a failure of the pool, which becomes a database
        // CoreError.
        auto ran = pool_->run([&](Connection& c) -> SqlResult<R> { return work(c); });
        if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
        return std::move(*ran);
    }
    // Declared before the pool, so the pool member is destroyed first and the folder holding its
    // database last.
    TempDir dir_;
    PoolHandle pool_;
};

TEST_F(BoxRowsTest, InsertWritesEveryColumnAsGiven) {
    // The numbers 5, 2, 7, 3, 4, 100 and 200 all differ, so two swapped columns would show in the
    // row read back.
    NewBoxRow row{"b3", "w", "src", std::string("Drafts"), "#ABCDEF",    records::BoxSize::Large, 5, 2, 7, 3,
                  4,    100, 200,   "automatic",           "local_world"};
    ASSERT_TRUE(on_connection([&](Connection& c) { return sql(insert_box_row(c, row)); }));
    EXPECT_EQ(one(*pool_, std::string(kAllColumns) + "'b3'"),
              "b3|w|src|Drafts|#ABCDEF|large|5|2|7|3|4|100|200|automatic|local_world");

    // Unset fields show the defaults: no label is stored as NULL, the revision is 1 and the size
    // is normal.
    NewBoxRow plain;
    plain.id = "b4";
    plain.room_id = "w";
    plain.folder_source_id = "src";
    plain.color = "#000000";
    plain.grid_x = 9;
    ASSERT_TRUE(on_connection([&](Connection& c) { return sql(insert_box_row(c, plain)); }));
    EXPECT_EQ(one(*pool_, std::string(kAllColumns) + "'b4'"),
              "b4|w|src|NULL|#000000|normal|9|0|0|0|1|0|0|explicit|portable");
}

TEST_F(BoxRowsTest, InsertLeavesATakenCellOrIdToTheCaller) {
    // Each pair breaks one key only: b1 is a used id at the free cell (5,1), b9 a new id at b1's
    // cell (1,1).
    for (const auto& [id, x] : std::vector<std::pair<std::string, int>>{{"b1", 5}, {"b9", 1}}) {
        NewBoxRow row;
        row.id = id;
        row.room_id = "w";
        row.folder_source_id = "src";
        row.color = "#000000";
        row.grid_x = x;
        row.grid_z = 1;
        // The insert's failure is turned into a value here, so its error can be examined while
        // on_connection itself succeeds.
        const auto clashed = on_connection([&](Connection& c) -> Result<bool> {
            auto done = insert_box_row(c, row);
            return !done && is_key_clash(done.error());
        });
        ASSERT_TRUE(clashed) << id;
        EXPECT_TRUE(*clashed) << id;
    }
    EXPECT_EQ(one(*pool_, "SELECT COUNT(*) FROM boxes"), "2");
}

TEST_F(BoxRowsTest, MoveAtRevisionRefusesAStaleRevisionAndATakenCell) {
    const rules::BoxPlacement onto_b2{3, 0, 1, 0, records::BoxSize::Normal};
    const rules::BoxPlacement free{4, 0, 4, 2, records::BoxSize::Normal};
    struct Case {
        std::int64_t revision;
        rules::BoxPlacement to;
        std::optional<ErrorKind> error;
    };
    // The refused moves come first, while b1 is still at revision 1. The stale case aims at a free
    // cell and the occupied case uses the right revision, so each has one reason to fail.
    for (const Case& test : {Case{2, free, ErrorKind::RevisionConflict}, Case{1, onto_b2, ErrorKind::PositionOccupied},
                             Case{1, free, std::nullopt}}) {
        const auto moved =
            on_connection([&](Connection& c) { return move_box_at_revision(c, "b1", test.revision, test.to, 50); });
        if (test.error) {
            ASSERT_FALSE(moved);
            EXPECT_EQ(moved.error().kind(), *test.error);
            EXPECT_EQ(one(*pool_, "SELECT grid_x, grid_z, revision FROM boxes WHERE id = 'b1'"), "1|1|1");
        } else {
            ASSERT_TRUE(moved) << moved.error().debug_form();
            // The accepted move raises the revision from 1 to 2 and stores the passed time, 50.
            EXPECT_EQ(one(*pool_,
                          "SELECT grid_x, grid_z, rotation_quarter_turns, revision, updated_at FROM boxes "
                          "WHERE id = 'b1'"),
                      "4|4|2|2|50");
        }
    }
}

TEST_F(BoxRowsTest, FloorLeavesOutWhatTheCallerChanges) {
    FloorQuery query;
    query.except_box_id = "b1";
    query.except_container_id = "c2";
    const auto floor = on_connection([&](Connection& c) { return load_world_floor(c, "w", query); });
    ASSERT_TRUE(floor) << floor.error().debug_form();
    EXPECT_EQ(floor->size.width, 12);
    EXPECT_EQ(floor->size.depth, 10);
    ASSERT_EQ(floor->box_ids, std::vector<std::string>{"b2"});
    EXPECT_EQ(floor->boxes.at(0).grid_x, 3);
    ASSERT_EQ(floor->containers.size(), 1u);
    EXPECT_EQ(floor->containers[0].id, "c1");

    const auto whole = on_connection([&](Connection& c) { return load_world_floor(c, "w"); });
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->boxes.size(), 2u);
    EXPECT_EQ(whole->containers.size(), 2u);
}

TEST_F(BoxRowsTest, MissingWorldIsNotFoundUnlessAStoredRowNamedIt) {
    const auto named = on_connection([&](Connection& c) { return load_world_floor(c, "gone"); });
    ASSERT_FALSE(named);
    EXPECT_EQ(named.error().kind(), ErrorKind::NotFound);
    // The same missing world counts as a database error once the caller says that a stored row
    // named it.
    FloorQuery referenced;
    referenced.world_referenced_by_row = true;
    const auto stored = on_connection([&](Connection& c) { return load_world_floor(c, "gone", referenced); });
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().kind(), ErrorKind::Database);
}

}  // namespace
}  // namespace vantarel::storage
