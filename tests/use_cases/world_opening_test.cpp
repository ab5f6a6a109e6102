// Opening a world over a started workspace: the order of the steps (the active world is written last),
// the placement repair, the managed root's own source and the folder-entry invalidation.

#include "use_cases/world_opening.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "storage/registration/source_registration.hpp"
#include "storage/startup_test_support.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/storage_startup.hpp"
#include "util/uuid.hpp"

namespace vantarel::use_cases {
namespace {

namespace fs = std::filesystem;
using namespace storage::testing;
using managed_fs::FolderEntryKind;
using storage::Connection;
using storage::LocalState;
using storage::resolve_source_locator;
using storage::SourceLocator;
using storage::SqlResult;

// Each test starts from the base fixture's started workspace plus the id of the world that sorts
// first. Tests usually open that world first, so that a later refusal has a known active world to
// leave in place.
class WorldOpeningTest : public StartedStorageTest {
protected:
    void SetUp() override {
        // The base set-up has to come first: the query below needs a started workspace with its
        // rooms already in the database.
        StartedStorageTest::SetUp();
        first_world = one(pool(), "SELECT id FROM rooms ORDER BY sort_order, created_at LIMIT 1");
    }

    // Reads the stored preference straight from the database, so a test sees what an activation
    // really recorded and not what its answer claims.
    std::string active() { return one(pool(), "SELECT active_room_id FROM app_preferences WHERE id = 1"); }

    std::string first_world;
};

// The 100 boxes take every cell of a 10 by 10 floor while "out" stands at x 40, beyond its edge.
// The repair must bring "out" back inside and finds no cell, so the whole opening is refused with
// RoomFull.
TEST_F(WorldOpeningTest, AFullFloorMovesNothingAndKeepsThePreviousWorldActive) {
    ASSERT_TRUE(activate_world(state, first_world));
    const std::string world = add_world(10, 10);
    for (int x = 0; x < 10; ++x)
        for (int z = 0; z < 10; ++z)
            add_box(world, "b" + std::to_string(x) + "-" + std::to_string(z), "normal", x, 0, z, 1);
    add_box(world, "out", "normal", 40, 0, 0, 2);
    // The revision is part of the snapshot, so a box rewritten to its old position would still
    // show up as a change.
    const auto before = rows(pool(), "SELECT id, grid_x, grid_z, revision FROM boxes ORDER BY id");

    // The second round proves that a refused opening leaves nothing behind that would let the next
    // one through or move a box.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto activated = activate_world(state, world);
        ASSERT_FALSE(activated);
        EXPECT_EQ(activated.error().kind(), ErrorKind::RoomFull);
        EXPECT_EQ(rows(pool(), "SELECT id, grid_x, grid_z, revision FROM boxes ORDER BY id"), before);
        EXPECT_EQ(active(), first_world);
    }
    // Deleting b0-0 frees exactly one cell, at x 0 and z 0. The repair therefore has a single
    // possible answer for "out", which makes the position checked below certain.
    exec_ok(pool(), "DELETE FROM boxes WHERE id = 'b0-0'");
    auto activated = activate_world(state, world);
    ASSERT_TRUE(activated) << activated.error().log_text();
    EXPECT_EQ(position("out"), "0,0,0");
    EXPECT_EQ(active(), world);
    EXPECT_EQ(activated->bootstrap.room.id, world);
    EXPECT_EQ(activated->workspace_session.world_id, world);
}

TEST_F(WorldOpeningTest, ActivationRecordsTheWorldLastAndOnlyAfterEveryStep) {
    const std::string second = add_world(20, 20);
    ASSERT_TRUE(activate_world(state, first_world));
    EXPECT_EQ(active(), first_world);

    // The second world's local folder cannot be told apart from a copy: its activation fails early.
    fs::create_directories(*state.managed_root / "local-worlds" / (second + "-one"));
    // With two folders carrying this world's id as their prefix, the opening answers CorruptData
    // instead of picking one of them.
    fs::create_directories(*state.managed_root / "local-worlds" / (second + "-two"));
    auto refused = activate_world(state, second);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::CorruptData);
    EXPECT_EQ(active(), first_world);

    // Only the "-one" folder is left, so the same call now succeeds, and the earlier refusal has
    // not blocked the world.
    fs::remove(*state.managed_root / "local-worlds" / (second + "-two"));
    auto activated = activate_world(state, second);
    ASSERT_TRUE(activated) << activated.error().log_text();
    EXPECT_EQ(active(), second);
    // The second world was tried twice, once refused and once opened, and must still end up with a
    // single session row.
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM workspace_sessions WHERE room_id = '" + second + "'"), "1");
    ASSERT_TRUE(activated->bootstrap.managed_sync);

    // A freshly made id matches no room. The refusal must leave the second world active, neither
    // clearing the preference nor storing the unknown id.
    auto missing = activate_world(state, util::Uuid::new_v7().to_string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
    EXPECT_EQ(active(), second);
}

TEST_F(WorldOpeningTest, ElementLimitIsCheckedBeforeAnythingElse) {
    const std::string world = add_world(200, 200);
    // Replaces the world's lines with exactly the given number, so calls do not add up. The count
    // must be at least 1, because the recursive query yields its row 0 before it tests the limit.
    auto lines = [&](int count) {
        exec_ok(pool(), "DELETE FROM floor_lines WHERE room_id = '" + world + "'");
        // The integer divisions keep the lines on the 200 by 200 floor: i = 99999 runs from x 199
        // to x 200 at z 99. Positions repeat five times within each block of 1000, but the ids
        // differ, so every row counts.
        exec_ok(pool(), "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                            std::to_string(count) +
                            ") INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, "
                            "end_grid_x, end_grid_z, color, created_at, updated_at) SELECT 'line-' || i, '" +
                            world + "', i % 200, i / 1000, i % 200 + 1, i / 1000, '#FFFFFF', 0, 0 FROM n");
    };
    ASSERT_TRUE(activate_world(state, first_world));
    lines(100'001);
    auto refused = activate_world(state, world);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::WorldLoadTooLarge);
    // A successful opening creates this folder, so its absence shows that the count was refused
    // before the local folder step ran.
    EXPECT_FALSE(fs::exists(*state.managed_root / "local-worlds" / (world + "-small-room")));
    EXPECT_EQ(active(), first_world);

    // One line fewer is accepted, which fixes the limit as inclusive: 100'000 opens and 100'001
    // does not.
    lines(100'000);
    ASSERT_TRUE(activate_world(state, world));
    EXPECT_EQ(active(), world);
}

TEST_F(WorldOpeningTest, TheManagedRootFolderBecomesTheManagedSourceNamedVantarel) {
    // The locator is resolved from the same root that the opening uses, so the hash stored below
    // is the one it will look for.
    const SourceLocator root = *resolve_source_locator(*state.managed_root, false);
    // A hand-added source for the workspace folder itself, without a box.
    exec_ok(pool(),
            "DELETE FROM boxes WHERE folder_source_id IN (SELECT id FROM folder_sources WHERE display_name = "
            "'Vantarel')");
    exec_ok(pool(), "DELETE FROM folder_sources WHERE display_name = 'Vantarel'");
    // A prepared statement is used because the hash is binary and has to be bound as a blob. The
    // native locator is a single zero byte, so the hash ties this row to the root and the stored
    // path does not.
    auto by_hand = pool().run([&](Connection& c) -> SqlResult<void> {
        auto s = c.prepare(
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, "
            "display_name, status, managed, source_kind, created_at, updated_at) "
            "VALUES ('by-hand', 'linux', x'00', ?, 'workspace', 'missing', 0, "
            "'directory', 0, 0)");
        if (!s) return Unexpected(s.error());
        s->bind_blob(1, root.locator_hash);
        return s->run();
    });
    ASSERT_TRUE(by_hand);
    const std::string boxes_before = one(pool(), "SELECT COUNT(*) FROM boxes");

    ASSERT_TRUE(activate_world(state, first_world));
    // The existing row is taken over under its own id: managed, name and status change together,
    // and the revision ends at 2. The box count checked next shows that taking over a source adds
    // no box.
    EXPECT_EQ(one(pool(), "SELECT managed, display_name, status, revision FROM folder_sources WHERE id = 'by-hand'"),
              "1|Vantarel|available|2");
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM boxes"), boxes_before);

    // Without any source for it, the folder (here named "workspace") is registered with a box of its own,
    // named "Vantarel" from the start: the next opening answers the same world.
    exec_ok(pool(), "DELETE FROM folder_sources WHERE id = 'by-hand'");
    auto registered = activate_world(state, first_world);
    ASSERT_TRUE(registered);
    // SQLite never treats text and a blob as equal, so the path is cast to match the stored native
    // locator. The last column is a comparison and yields 1 when the box stands in the first
    // world.
    const std::string root_box = "SELECT s.managed, s.display_name, b.color, b.room_id = '" + first_world +
                                 "' FROM folder_sources s JOIN "
                                 "boxes b ON b.folder_source_id = s.id WHERE s.locator_native = CAST('" +
                                 state.managed_root->string() + "' AS BLOB)";
    EXPECT_EQ(rows(pool(), root_box), std::vector<std::string>{"1|Vantarel|#2F7664|1"});
    auto again = activate_world(state, first_world);
    ASSERT_TRUE(again);
    EXPECT_EQ(rows(pool(), root_box), std::vector<std::string>{"1|Vantarel|#2F7664|1"});
    // Comparing the encoded records covers every encoded field at once, so a source renamed or a
    // box moved only by the second opening would be caught.
    EXPECT_EQ(json::to_compact(*registered), json::to_compact(*again));
}

TEST_F(WorldOpeningTest, WithoutAManagedRootNoLocalStepRuns) {
    LocalState detached = state;
    // Only the copy loses its root. The fixture's state keeps it, so the folder that must not
    // appear can still be named below.
    detached.managed_root.reset();
    const std::string world = add_world(12, 12);
    const std::string sources_before = one(pool(), "SELECT COUNT(*) FROM folder_sources");
    auto activated = activate_world(detached, world);
    ASSERT_TRUE(activated) << activated.error().log_text();
    EXPECT_FALSE(activated->bootstrap.managed_sync);
    EXPECT_FALSE(fs::exists(*state.managed_root / "local-worlds" / (world + "-small-room")));
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM folder_sources"), sources_before);
    EXPECT_EQ(active(), world);
}

TEST_F(WorldOpeningTest, OnlyRemovedContentInvalidatesFolderEntries) {
    const std::string world = add_world(20, 20);
    ASSERT_TRUE(activate_world(state, world));
    // The first opening created this folder, and the test then changes its content from outside,
    // between openings.
    const fs::path folder = *state.managed_root / "local-worlds" / (world + "-small-room");
    ASSERT_TRUE(fs::is_directory(folder));

    const auto views = attach_folder_views(state);
    // The entry's path "/a" has nothing to do with the world's folder, so its loss further down
    // shows that a removal drops registered entries beyond the changed folder.
    const std::string entry = register_folder_entry(*views->entries, "box", FolderEntryKind::File, "/a");
    const std::uint64_t generation = state.folder_entries_cleared->load();
    write_text(folder / "notes.txt", "hello");
    // This opening takes in the added file without touching the counter. It also has to come
    // before the removal, since a file that no opening had seen could not be noticed as gone.
    ASSERT_TRUE(activate_world(state, world));
    EXPECT_EQ(state.folder_entries_cleared->load(), generation);
    EXPECT_TRUE(resolve_folder_entry(*views->entries, "box", entry, FolderEntryKind::File));

    fs::remove(folder / "notes.txt");
    ASSERT_TRUE(activate_world(state, world));
    EXPECT_EQ(state.folder_entries_cleared->load(), generation + 1);
    EXPECT_FALSE(resolve_folder_entry(*views->entries, "box", entry, FolderEntryKind::File));
}

// The answer written with the drawn segments straight from their rows is the codec's text of the opened
// world's record, byte for byte: the template world, one whose later rows are far longer than its first
// (the answer outgrows the room taken from the first row), one with only an outer-wall face and one
// without any segment. A row that does not decode fails the answer and leaves the previous world active.
TEST_F(WorldOpeningTest, TheWrittenAnswerIsTheCodecsTextOfTheOpenedWorld) {
    // One short row comes first, then 200 rows with labels of over 300 characters. Cells run from
    // z 2 to z 11 (i = 199 gives x 19, z 11), so they stay on the floor and clear of the short row
    // at z 1.
    const std::string long_rows = add_world(20, 20);
    exec_ok(pool(),
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) "
            "VALUES ('short', '" +
                long_rows +
                "', 1, 1, 'horizontal', 'wall', 1, 1);"
                "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 199) INSERT INTO "
                "plan_segments (id, room_id, grid_x, grid_z, orientation, kind, label, created_at, updated_at) "
                "SELECT 'long-' || i, '" +
                long_rows +
                "', i % 20, 2 + i / 20, 'horizontal', 'wall', printf('%.*c \"quoted\" \\ label', 300, 'x'), 1, 1 "
                "FROM k");
    // The face lies at z 10, the outer edge of a floor 10 deep, and is the only segment inserted
    // for this world.
    const std::string faced = add_world(10, 10);
    exec_ok(pool(),
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, color, negative_color, "
            "positive_color, boundary_side, created_at, updated_at) VALUES ('" +
                faced + ":boundary:south:0', '" + faced +
                "', 0, 10, 'horizontal', 'wall', '#111111', '#111111', '#111111', 'south', 1, 1)");
    // Opened last in the loop, so this is the world that must still be active after the refusal at
    // the end.
    const std::string bare = add_world(10, 10);

    for (const std::string& world : {first_world, long_rows, faced, bare}) {
        SCOPED_TRACE(world);
        // A world's first opening may still bring its rows into shape; the answers compared are of one state.
        ASSERT_TRUE(activate_world(state, world));
        auto written = activate_world_as_json(state, world);
        ASSERT_TRUE(written) << written.error().log_text();
        EXPECT_EQ(active(), world);
        auto activated = activate_world(state, world);
        ASSERT_TRUE(activated) << activated.error().log_text();
        EXPECT_EQ(*written, json::to_compact(*activated));
        // Quotes and the backslash in the labels must come out escaped, which shows that text
        // taken straight from rows still passes through JSON escaping.
        if (world == long_rows) EXPECT_NE(written->find("\\\"quoted\\\" \\\\ label"), std::string::npos);
    }

    exec_ok(pool(),
            "PRAGMA ignore_check_constraints = ON; UPDATE plan_segments SET orientation = 'diagonal' WHERE id = "
            "'long-7'; PRAGMA ignore_check_constraints = OFF;");
    auto refused = activate_world_as_json(state, long_rows);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::CorruptData);
    EXPECT_EQ(active(), bare);
}

}  // namespace
}  // namespace vantarel::use_cases
