// The storage routines of managed boxes: the revert record of a new managed box, the managed locations
// still shown, and a source kept out of one world.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "managed_boxes_test_support.hpp"
#include "managed_fs/managed_tree_support.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using managed_fs::testing::write_file;

// The record depends on the kind of source: a folder's holds just its path, while a file's also
// carries a SHA-256 digest. Boxes that are not managed get no record at all.
TEST_F(ManagedBoxesTest, ANewManagedBoxGivesTheRecordUndoRemoves) {
    fs::create_directories(root() / "Projects");
    write_file(root() / "note.md", "");
    fs::create_directories(dir / "outside");
    const auto folder = add(root() / "Projects", records::SourceKind::Directory, true);
    const auto file = add(root() / "note.md", records::SourceKind::File, true);
    const auto external = add(dir / "outside", records::SourceKind::Directory, false);

    EXPECT_EQ(*load_managed_box_source(state, folder.box_id),
              records::ManagedDiskChange{records::CreatedFolderChange{root() / "Projects"}});
    EXPECT_EQ(
        *load_managed_box_source(state, file.box_id),
        (records::ManagedDiskChange{records::CreatedFileChange{root() / "note.md", util::sha256(std::string_view())}}));
    // The two refusals differ: a box that exists but lies outside the managed root is
    // ReadOnlySource, an unknown box id is NotFound. The kind helper maps a success to Io, so a
    // call that wrongly succeeds fails these comparisons too.
    EXPECT_EQ(kind(load_managed_box_source(state, external.box_id)), ErrorKind::ReadOnlySource);
    EXPECT_EQ(kind(load_managed_box_source(state, "no-such-box")), ErrorKind::NotFound);
    // This change damages the row that the first expectation reads, so it has to stay last in the
    // test.
    exec_ok(pool(), "UPDATE folder_sources SET platform = 'windows' WHERE id = '" + folder.source_id + "'");
    EXPECT_EQ(kind(load_managed_box_source(state, folder.box_id)), ErrorKind::CorruptPath);
}

// A location counts as shown while at least one box or source poster uses its source. Leaving out
// a box id removes that single box from the count, not the source it points to.
TEST_F(ManagedBoxesTest, ShownLocationsCountOtherBoxesAndSourcePosters) {
    for (const char* name : {"One", "Two", "Three"}) fs::create_directories(root() / name);
    fs::create_directories(dir / "outside");
    const auto one_box = add(root() / "One", records::SourceKind::Directory, true);
    const auto two_box = add(root() / "Two", records::SourceKind::Directory, true);
    const auto three_box = add(root() / "Three", records::SourceKind::Directory, true);
    add(dir / "outside", records::SourceKind::Directory, false);
    // "Three" also hangs on a wall as a source poster.
    exec_ok(pool(),
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) "
            "VALUES ('seg', '" +
                world() + "', 1, 1, 'horizontal', 'wall', 1, 1)");
    // The poster is tied to "Three" through the source id alone. Its box id, 'poster-box', matches
    // no box added here, so the location must be found by source.
    exec_ok(pool(),
            "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, color, size_preset, "
            "last_grid_x, last_grid_y, last_grid_z, box_revision, created_at, updated_at) VALUES ('poster', 'seg', "
            "'negative', 'poster-box', '" +
                three_box.source_id + "', '#FFFFFF', 'normal', 1, 0, 1, 1, 1, 1)");
    // Passing std::nullopt leaves no box out. Otherwise the argument is the id of the box to
    // ignore, not the id of its source.
    const auto listed = [&](std::optional<std::string_view> excluded) {
        auto paths =
            in_transaction([&](Connection& c) { return list_represented_managed_locators(c, root(), excluded); });
        EXPECT_TRUE(paths) << paths.error().log_text();
        // The default world's own items are shown too; only the three folders here matter.
        std::vector<fs::path> ours;
        // EXPECT_TRUE does not stop the lambda, so a failed result is replaced by an empty vector
        // here instead of being dereferenced.
        for (const fs::path& path : paths ? *paths : std::vector<fs::path>{})
            if (path.filename() == "One" || path.filename() == "Two" || path.filename() == "Three")
                ours.push_back(path);
        // Sorting makes the comparison independent of the order the query returns. It is also why
        // "Three" stands before "Two" in the expected lists.
        std::sort(ours.begin(), ours.end());
        return ours;
    };
    EXPECT_EQ(listed(std::nullopt), (std::vector<fs::path>{root() / "One", root() / "Three", root() / "Two"}));
    // "One" has a single box and no poster, so leaving that box out drops the location.
    EXPECT_EQ(listed(one_box.box_id), (std::vector<fs::path>{root() / "Three", root() / "Two"}));
    // The box of "Three" is left out as well, but its poster still shows the source, so all three
    // locations remain.
    EXPECT_EQ(listed(three_box.box_id), (std::vector<fs::path>{root() / "One", root() / "Three", root() / "Two"}));
    // A second box of "Two" keeps it shown when the first is left out; the source is listed once.
    exec_ok(pool(),
            "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) "
            "SELECT 'second-two', room_id, folder_source_id, color, grid_x + 7, grid_z + 7, 1, 1 FROM boxes "
            "WHERE id = '" +
                two_box.box_id + "'");
    // Two boxes now share the source of "Two". Leaving out the first keeps the location through
    // 'second-two', and the earlier rule of one entry per source still holds.
    EXPECT_EQ(listed(two_box.box_id), (std::vector<fs::path>{root() / "One", root() / "Three", root() / "Two"}));
}

// The insert makes sure a reference row exists, whether or not registration already wrote one. As
// OR IGNORE leaves an existing row untouched, the update after it sets the flag to 0, so the 1
// read at the end can only come from the suppress call.
TEST_F(ManagedBoxesTest, SuppressionMarksBothTablesAndNeedsNoRowInEither) {
    fs::create_directories(root() / "One");
    const auto box = add(root() / "One", records::SourceKind::Directory, true);
    // The id is read before the transaction starts, so the transaction body needs no extra query
    // through the pool.
    const std::string world_id = world();
    exec_ok(pool(),
            "INSERT OR IGNORE INTO managed_global_references (folder_source_id, world_id, "
            "representation_suppressed, created_at, updated_at) VALUES ('" +
                box.source_id + "', '" + world() + "', 0, 1, 1)");
    exec_ok(pool(), "UPDATE managed_global_references SET representation_suppressed = 0");
    ASSERT_TRUE(in_transaction([&](Connection& c) { return suppress_source_in_world(c, box.source_id, world_id); }));
    EXPECT_EQ(one(pool(), "SELECT representation_suppressed FROM managed_global_references WHERE folder_source_id = '" +
                              box.source_id + "'"),
              "1");
    // An unknown source matches no row, and that counts as success, so callers need not check for
    // a row first.
    EXPECT_TRUE(in_transaction([&](Connection& c) { return suppress_source_in_world(c, "no-such-source", world_id); }));
}

}  // namespace
}  // namespace vantarel::storage
