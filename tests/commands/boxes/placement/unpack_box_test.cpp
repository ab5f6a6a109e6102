/*
 * Drives the unpack_box_permanently command against a folder tree on disk and a database, and
 * checks the reply, the files and the rows after each call. A test lays out files below the
 * managed root, turns a folder into a box with register_box, then passes that box's id and
 * revision to the command. The failure tests snapshot the disk with tree and the rows with
 * world_rows before the call and compare afterwards, because a refused unpack must change neither.
 * Failures halfway through come from a hook that lives outside the fixture and has to be cleared
 * before another unpack runs.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "box_test_support.hpp"
#include "commands/boxes/placement/box_unpack_disk.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;
using commands::placement::set_unpack_interruption;

// Compared with the whole error reply, so code, message and retryable flag must match to the byte;
// error_message, used in other tests, yields the message text alone.
constexpr std::string_view kUnpackSpaceUnavailable =
    R"({"code":"conflict","message":"The entire direct layer does not fit in free positions in the 3D world. The original box remains intact.","retryable":false})";

class UnpackBoxTest : public BoxTest {
protected:
    // The hook outlives the test object, so it is cleared here as well; a test that stops early
    // would otherwise leave its failure armed for the next one.
    ~UnpackBoxTest() override { set_unpack_interruption({}); }

    fs::path workspace() { return *state->managed_root; }
    // Parents are created first because ofstream makes no folders. The stream is a temporary, so
    // the file is flushed and closed by the end of the statement, before a command looks at it.
    static void write(const fs::path& path, const std::string& bytes = "x") {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The arguments run x, z, level while GridCell takes x, level, z; a mix-up still compiles and
    // puts the box in the wrong cell. A failed registration is recorded with EXPECT, since ASSERT
    // cannot be used in a function that returns a value, and gives an empty id.
    std::string register_box(const fs::path& path, bool managed, int x = 5, int z = 5, int level = 0,
                             records::SourceKind kind = records::SourceKind::Directory) {
        storage::SourceRegistration registration{path, "plain", kind, managed, storage::GridCell{x, level, z}, {}};
        auto box = storage::register_folder_source(state->managed_root, db(), registration);
        EXPECT_TRUE(box) << box.error().log_text();
        return box ? box->box_id : std::string();
    }
    // Revision 1 is what a newly registered box carries, so the default matches the stored row;
    // another number makes the request stale.
    static std::string unpack_args(const std::string& id, int revision = 1) {
        return "{\"id\":\"" + id + "\",\"revision\":" + std::to_string(revision) + "}";
    }
    // Every path below `folder`, relative to it, so that a disk state can be compared as a whole.
    static std::set<std::string> tree(const fs::path& folder) {
        // Holds paths only, not contents. The iterator does not descend into linked folders, and
        // fs::relative resolves links, so a link is entered under the path of its target.
        std::set<std::string> out;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
            out.insert(fs::relative(it->path(), folder).string());
        return out;
    }
    // The database rows an unpack may touch, as one comparable text.
    std::vector<std::string> world_rows() {
        // The inner join shows a source only through a box in room 'plain', so a source row
        // without a box is invisible here; source_count covers that case. The fixed order by id
        // lets two snapshots be compared element by element.
        return rows(
            "SELECT b.id || '@' || b.grid_x || ',' || b.grid_z || ' r' || b.revision || ' ' || f.display_name "
            "|| ' ' || f.status FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id "
            "WHERE b.room_id = 'plain' ORDER BY b.id");
    }
    std::string source_count() { return one("SELECT count(*) FROM folder_sources"); }

    // A managed folder "Pack" holding three files and two folders.
    fs::path pack_folder() {
        // The names mix cases so that byte order (B, D, a, c, e) differs from lower-cased order
        // (a, B, c, D, e). The nested "inner" folder has to travel along with a-folder instead of
        // getting a box of its own.
        const fs::path pack = workspace() / "Outer" / "Pack";
        write(pack / "c.txt");
        write(pack / "B.md");
        write(pack / "e.bin");
        fs::create_directories(pack / "a-folder" / "inner");
        fs::create_directories(pack / "D-folder");
        return pack;
    }
};

TEST_F(UnpackBoxTest, AManagedFolderBecomesItsDirectLayerAndLeavesTheDisk) {
    const fs::path pack = pack_folder();
    const std::string box = register_box(pack, true);
    auto result = ok("unpack_box_permanently", unpack_args(box));

    // Sorted by lower-cased name; the first on the old cell, then the nearest cells, smaller |dz| first.
    const std::vector<std::tuple<std::string, int, int, std::string>> expected = {{"a-folder", 5, 5, "directory"},
                                                                                  {"B.md", 4, 5, "file"},
                                                                                  {"c.txt", 6, 5, "file"},
                                                                                  {"D-folder", 5, 4, "directory"},
                                                                                  {"e.bin", 5, 6, "file"}};
    const auto& boxes = result.root().find("boxes")->as_array();
    // The sizes are asserted, not merely expected, because the loop below indexes the reply by the
    // positions of the expected list.
    ASSERT_EQ(boxes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [name, x, z, kind] = expected[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(boxes[i].find("name")->as_string(), name);
        EXPECT_EQ(boxes[i].find("gridX")->as_uint(), static_cast<std::uint64_t>(x));
        EXPECT_EQ(boxes[i].find("gridZ")->as_uint(), static_cast<std::uint64_t>(z));
        EXPECT_EQ(boxes[i].find("gridY")->as_uint(), static_cast<std::uint64_t>(0));
        EXPECT_EQ(boxes[i].find("sourceKind")->as_string(), kind);
        EXPECT_EQ(boxes[i].find("color")->as_string(), "#2F7664");
        EXPECT_EQ(boxes[i].find("size")->as_string(), "normal");
        EXPECT_EQ(boxes[i].find("revision")->as_uint(), static_cast<std::uint64_t>(1));
        EXPECT_TRUE(boxes[i].find("managed")->as_bool());
    }
    EXPECT_EQ(result.root().find("skippedEntries")->as_uint(), 0u);

    EXPECT_FALSE(fs::exists(pack));
    // The whole parent is compared, so this also proves that the entries moved up one level, that
    // a-folder kept its inner folder and that nothing else was left beside them.
    EXPECT_EQ(tree(workspace() / "Outer"),
              (std::set<std::string>{"B.md", "D-folder", "a-folder", "a-folder/inner", "c.txt", "e.bin"}));
    EXPECT_EQ(one("SELECT count(*) FROM boxes WHERE id = '" + box + "'"), "0");
    // The old source row is kept rather than deleted: it goes from available to missing, and that
    // change raises its revision from 1 to 2.
    EXPECT_EQ(one("SELECT status || ' r' || revision FROM folder_sources WHERE display_name = 'Pack'"), "missing r2");
    // The pattern also matches the locator of Pack itself, but that row is missing and has lost
    // its box, so the join and the status filter leave just the five moved entries.
    EXPECT_EQ(one("SELECT count(*) FROM folder_sources f JOIN boxes b ON b.folder_source_id = f.id WHERE "
                  "CAST(f.locator_native AS TEXT) LIKE '%/Outer/%' AND f.status = 'available' AND f.managed = 1"),
              "5");
    EXPECT_EQ(undo_label(), "Unpack source");

    // Undo brings the rows back; the entries stay where the unpack put them on disk.
    undo();
    EXPECT_EQ(one("SELECT count(*) FROM boxes WHERE id = '" + box + "'"), "1");
    // A count of one means the five new boxes went away as well as the old one coming back.
    EXPECT_EQ(one("SELECT count(*) FROM boxes WHERE room_id = 'plain'"), "1");
    EXPECT_TRUE(fs::exists(workspace() / "Outer" / "c.txt"));
}

// Without the managed flag nothing is moved: the boxes point at files in their old place, the
// folder's source stays available, and the skipped file is reported as a count instead of blocking
// the unpack.
TEST_F(UnpackBoxTest, AnUnmanagedFolderKeepsItsEntriesInPlace) {
    const fs::path folder = workspace() / "Referenced";
    write(folder / "one.txt");
    write(folder / "~$one.txt");  // an office owner file is left out
    const std::string box = register_box(folder, false, 2, 2, 0);
    auto result = ok("unpack_box_permanently", unpack_args(box));
    const auto& boxes = result.root().find("boxes")->as_array();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].find("color")->as_string(), "#E6B84A");
    EXPECT_FALSE(boxes[0].find("managed")->as_bool());
    EXPECT_EQ(result.root().find("skippedEntries")->as_uint(), 1u);
    EXPECT_TRUE(fs::exists(folder / "one.txt"));
    EXPECT_EQ(one("SELECT status FROM folder_sources WHERE display_name = 'Referenced'"), "available");
}

// The box starts on level 1 above "under". Its layer goes to level 0, where (5,5) is taken, so the
// single entry gets the first neighbour in the search order, (4,5).
TEST_F(UnpackBoxTest, AStackedFolderBoxPutsItsLayerOnTheFloor) {
    add_box("under", 5, 0, 5);
    const fs::path folder = workspace() / "Up";
    write(folder / "only.txt");
    const std::string box = register_box(folder, false, 5, 5, 1);
    auto result = ok("unpack_box_permanently", unpack_args(box));
    const auto& placed = result.root().find("boxes")->as_array()[0];
    EXPECT_EQ(placed.find("gridY")->as_uint(), static_cast<std::uint64_t>(0));
    EXPECT_EQ(placed.find("gridX")->as_uint(), static_cast<std::uint64_t>(4));  // (5,5) holds the lower box
    EXPECT_EQ(placed.find("gridZ")->as_uint(), static_cast<std::uint64_t>(5));
}

// Covers four reasons to refuse: the box stands for a file, its folder is empty, the revision is
// stale (7 against a stored 1), and another box rests on it.
TEST_F(UnpackBoxTest, RefusalsChangeNothing) {
    const fs::path pack = pack_folder();
    const std::string box = register_box(pack, true);
    write(workspace() / "single.txt");
    const std::string file_box = register_box(workspace() / "single.txt", true, 1, 1, 0, records::SourceKind::File);
    fs::create_directories(workspace() / "Empty");
    const std::string empty_box = register_box(workspace() / "Empty", true, 8, 8);
    // Puts a known label on top of the undo list, so an entry recorded by a refused call would
    // show up as a different label at the end.
    seed_undo_entry();
    const auto before_rows = world_rows();
    const auto before_disk = tree(workspace());

    EXPECT_EQ(error_message("unpack_box_permanently", unpack_args(file_box)), "Choose an existing, readable folder.");
    EXPECT_EQ(error_message("unpack_box_permanently", unpack_args(empty_box)),
              "This box has no direct folders or regular files that can be unpacked safely.");
    EXPECT_EQ(refusal("unpack_box_permanently", unpack_args(box, 7)), kRevisionConflict);
    add_box("top", 5, 1, 5);
    EXPECT_EQ(refusal("unpack_box_permanently", unpack_args(box)), kBoxSupportsOthers);
    // The "top" box was added after the snapshot, so its box row and source row must go again
    // before the comparison; the box goes first because it refers to the source.
    exec("DELETE FROM boxes WHERE id = 'top'");
    exec("DELETE FROM folder_sources WHERE id = 'src-top'");

    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_EQ(world_rows(), before_rows);
    EXPECT_EQ(tree(workspace()), before_disk);
}

TEST_F(UnpackBoxTest, ALayerThatDoesNotFitIsRefusedWhole) {
    // Two by two gives four floor cells for five entries, so the layer fails to fit even when the
    // cell of the unpacked box is counted as free. The box is registered at (0,0) because the
    // default (5,5) lies outside this grid.
    exec("UPDATE rooms SET grid_width = 2, grid_depth = 2 WHERE id = 'plain'");
    const fs::path pack = pack_folder();
    const std::string box = register_box(pack, true, 0, 0);
    const auto before_disk = tree(workspace());
    const auto before_rows = world_rows();
    EXPECT_EQ(refusal("unpack_box_permanently", unpack_args(box)), kUnpackSpaceUnavailable);
    EXPECT_EQ(tree(workspace()), before_disk);
    EXPECT_EQ(world_rows(), before_rows);
}

TEST_F(UnpackBoxTest, AnEntryThatAlreadyHasABoxPutsEverythingBack) {
    const fs::path pack = pack_folder();
    const std::string box = register_box(pack, true);
    // "e.bin" comes last, so every other entry has been moved when it is refused.
    register_box(pack / "e.bin", true, 0, 9, 0, records::SourceKind::File);
    const auto before_disk = tree(workspace());
    const auto before_rows = world_rows();
    // Rows for the four entries handled earlier could survive as sources without boxes, which
    // world_rows would not show, so the total is compared too.
    const auto before_sources = source_count();
    EXPECT_EQ(error_message("unpack_box_permanently", unpack_args(box)), "This file is already in Vantarel.");
    EXPECT_EQ(tree(workspace()), before_disk);
    EXPECT_EQ(world_rows(), before_rows);
    EXPECT_EQ(source_count(), before_sources);
}

// The source row outlives its box. Name and status are spoiled on purpose so that the refresh can
// be seen: the unpack must find this row by its file, set "kept.txt" and available, raise the
// revision from 1 to 2 and attach exactly one box.
TEST_F(UnpackBoxTest, ASourceWithoutABoxIsReused) {
    const fs::path folder = workspace() / "Referenced";
    write(folder / "kept.txt");
    const std::string kept = register_box(folder / "kept.txt", false, 0, 9, 0, records::SourceKind::File);
    const std::string kept_source = one("SELECT folder_source_id FROM boxes WHERE id = '" + kept + "'");
    exec("DELETE FROM boxes WHERE id = '" + kept + "'");
    exec("UPDATE folder_sources SET status = 'offline', display_name = 'old' WHERE id = '" + kept_source + "'");
    const std::string box = register_box(folder, false, 2, 2);
    ok("unpack_box_permanently", unpack_args(box));
    EXPECT_EQ(one("SELECT display_name || ' ' || status || ' r' || revision || ' ' || "
                  "(SELECT count(*) FROM boxes WHERE folder_source_id = f.id) FROM folder_sources f WHERE id = '" +
                  kept_source + "'"),
              "kept.txt available r2 1");
}

// Links are not listed as entries, so this one is not moved and stays behind. The folder is then
// not empty, its removal is refused, and the moves already made have to be undone.
TEST_F(UnpackBoxTest, ALinkInAManagedFolderKeepsItFromBeingRemoved) {
    const fs::path pack = pack_folder();
    ASSERT_EQ(::symlink("c.txt", (pack / "link").c_str()), 0);
    const std::string box = register_box(pack, true);
    const auto before_disk = tree(workspace());
    const auto before_rows = world_rows();
    EXPECT_EQ(error_message("unpack_box_permanently", unpack_args(box)),
              "The new managed item changed in the meantime and was therefore not removed.");
    EXPECT_EQ(tree(workspace()), before_disk);
    EXPECT_EQ(world_rows(), before_rows);
}

// A failure at any step between the first disk move and the commit leaves disk and database as they
// were before the call.
TEST_F(UnpackBoxTest, AnInterruptedUnpackLeavesDiskAndDatabaseAsTheyWere) {
    struct Stop {
        const char* step;
        int occurrence;  // the how-manieth time the step is reached
    };
    // With five entries, occurrences 1, 3 and 5 stop after the first, a middle and the last move;
    // the other two stops come once all moves are done.
    for (const Stop stop : {Stop{"moved", 1}, Stop{"moved", 3}, Stop{"moved", 5}, Stop{"before_folder_removal", 1},
                            Stop{"before_commit", 1}}) {
        SCOPED_TRACE(std::string(stop.step) + " #" + std::to_string(stop.occurrence));
        // The rounds share one fixture, so each starts by clearing what the last one left: boxes
        // first, then the sources no box refers to, then the folder on disk. Leftovers would make
        // the next registration or move collide.
        exec("DELETE FROM boxes WHERE room_id = 'plain'");
        exec("DELETE FROM folder_sources WHERE id NOT IN (SELECT folder_source_id FROM boxes)");
        fs::remove_all(workspace() / "Outer");
        const fs::path pack = pack_folder();
        const std::string box = register_box(pack, true);
        seed_undo_entry();
        const auto before_disk = tree(workspace());
        const auto before_rows = world_rows();
        const auto before_sources = source_count();

        int reached = 0;
        set_unpack_interruption([&](std::string_view step) -> Result<void> {
            // The count rises only at the named step, because && skips the increment for others.
            // For {"moved", 3} the first two moves pass and the third returns EIO.
            if (step == stop.step && ++reached == stop.occurrence)
                return Unexpected(CoreError::io(IoError::from_errno(EIO)));
            return {};
        });
        auto reply = call("unpack_box_permanently", unpack_args(box));
        // The lambda refers to stop and reached, which end with this round, so it must be removed
        // before they do.
        set_unpack_interruption({});
        // Also fails if the named step is never reached, since the unpack would then succeed.
        EXPECT_FALSE(reply.resolved) << reply.json;
        EXPECT_EQ(tree(workspace()), before_disk);
        EXPECT_EQ(world_rows(), before_rows);
        EXPECT_EQ(source_count(), before_sources);
        EXPECT_EQ(undo_label(), "Earlier change");
    }
}

}  // namespace
}  // namespace vantarel::testing
