// Boxes as references through the dispatcher: a further box for the same source on the nearest free
// floor cell, and a box taken out of its world with the disk untouched.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managed_test_support.hpp"

namespace vantarel::commands {
namespace {

using namespace testing;

// Covers the two commands that work on a box as a reference to a source: one adds a box for the
// same source, the other takes a box away. Neither may touch the item on disk, so the checks look
// at cells, at rows and at whether the item still exists.
class ManagedBoxReferencesTest : public ManagedCommandTest {
protected:
    // Reads the revision at the time of the call, so it suits a box that earlier steps may have
    // changed. Cases that need a wrong or badly typed revision write their JSON out by hand.
    std::string at_revision(const std::string& box) {
        return R"({"id":")" + box + R"(","revision":)" + revision_of(box) + "}";
    }
    // Takes the cell from the command's answer and not from the database, as `x,y,z` with the
    // height in the middle.
    std::string cell_of(const json::Document& box) {
        const json::Value& b = box.root();
        return std::to_string(b.find("gridX")->as_uint()) + "," + std::to_string(b.find("gridY")->as_uint()) + "," +
               std::to_string(b.find("gridZ")->as_uint());
    }
    // Returns the id itself, so callers put it in quotes. It reads the box's row and therefore has
    // to be called before that box is removed.
    std::string source_of(const std::string& box) {
        return one("SELECT folder_source_id FROM boxes WHERE id = '" + box + "'");
    }
};

TEST_F(ManagedBoxReferencesTest, DuplicatesTakeTheNearestFreeCellsInOrder) {
    const std::string file = add_file_box("Projects/a.txt", storage::GridCell{10, 0, 10});
    // A label and a colour that differ from the defaults make it visible that the new box takes
    // both over from the box it came from.
    exec("UPDATE boxes SET label_override = 'Label', color = '#445566' WHERE id = '" + file + "'");
    const std::string before_rows = stored();
    const std::string file_revision = revision_of(file);

    auto first = ok("duplicate_box_reference", at_revision(file));
    // From 10,0,10 the neighbours one step away are tried with the lower x first, then the higher
    // x, then the lower z. As each new box fills its cell, the three calls answer 9,0,10, then
    // 11,0,10, then 10,0,9.
    EXPECT_EQ(cell_of(first), "9,0,10");
    const json::Value& b = first.root();
    EXPECT_NE(b.find("id")->as_string(), file);
    EXPECT_EQ(b.find("name")->as_string(), "Label");
    EXPECT_EQ(b.find("color")->as_string(), "#445566");
    EXPECT_EQ(b.find("revision")->as_uint(), 1u);
    EXPECT_TRUE(b.find("managed")->as_bool());
    EXPECT_EQ(b.find("sourceKind")->as_string(), "file");
    EXPECT_EQ(source_of(std::string(b.find("id")->as_string())), source_of(file));
    EXPECT_EQ(one("SELECT label_override FROM boxes WHERE id = '" + std::string(b.find("id")->as_string()) + "'"),
              "Label");
    // Duplicating reads the original box without changing it, so a client that holds its revision
    // can go on using it.
    EXPECT_EQ(revision_of(file), file_revision);
    EXPECT_EQ(undo_label(), "Place another source reference");

    EXPECT_EQ(cell_of(ok("duplicate_box_reference", at_revision(file))), "11,0,10");
    EXPECT_EQ(cell_of(ok("duplicate_box_reference", at_revision(file))), "10,0,9");
    ok("undo_last_action");
    // Three duplicates and the original make four boxes; the undo takes only the latest away.
    EXPECT_EQ(one("SELECT COUNT(*) FROM boxes WHERE folder_source_id = '" + source_of(file) + "'"), "3");
}

TEST_F(ManagedBoxReferencesTest, AStackedBoxIsDuplicatedOntoTheFloorAndUnmanagedBoxesToo) {
    add_file_box("Projects/low.txt", storage::GridCell{20, 0, 20});
    const std::string high = add_file_box("Projects/high.txt", storage::GridCell{20, 1, 20});
    // The copied box stands at height 1 and the floor cell under it is taken, so the copy goes to
    // the nearest free floor cell, 19,0,20, and not onto a stack.
    EXPECT_EQ(cell_of(ok("duplicate_box_reference", at_revision(high))), "19,0,20");
    const std::string unmanaged = add_unmanaged_box("Elsewhere");
    auto copy = ok("duplicate_box_reference", at_revision(unmanaged));
    EXPECT_FALSE(copy.root().find("managed")->as_bool());
}

TEST_F(ManagedBoxReferencesTest, DuplicateRefusals) {
    const std::string file = add_file_box("Projects/a.txt");
    // A room of one cell, which the box added next fills, so the search for a free cell has
    // nowhere to go.
    const std::string tiny = add_world("00000000-0000-7000-8000-0000000000aa", "Tiny", 1, 1);
    const std::string alone =
        add_box(root() / "Projects", records::SourceKind::Directory, storage::GridCell{0, 0, 0}, tiny);
    seed_undo_entry();
    const std::string before_rows = stored();
    EXPECT_EQ(refusal("duplicate_box_reference", at_revision(root_box)), kRootProtected);
    EXPECT_EQ(refusal("duplicate_box_reference", R"({"id":")" + file + R"(","revision":99})"), kRevisionConflict);
    EXPECT_EQ(refusal("duplicate_box_reference", R"({"id":"nope","revision":1})"), kNotFound);
    EXPECT_EQ(refusal("duplicate_box_reference", at_revision(alone)),
              error_record("conflict", "There are no free grid positions left in this room."));
    // Pasted into the JSON as they stand: the first is a string and the second a fraction. Neither
    // is accepted as a revision, and the answer has to name the field.
    for (const char* revision : {"\"3\"", "3.5"})
        EXPECT_NE(refusal("duplicate_box_reference", R"({"id":")" + file + R"(","revision":)" + revision + "}")
                      .find("revision"),
                  std::string::npos);
    EXPECT_EQ(stored(), before_rows);
    EXPECT_EQ(undo_label(), kEarlierChange);
}

TEST_F(ManagedBoxReferencesTest, RemovingTheOnlyBoxOfAnUnmanagedSourceDeletesTheSourceUntilUndo) {
    const std::string unmanaged = add_unmanaged_box("Elsewhere");
    // Kept from before the removal, because the box row that leads to the source is gone
    // afterwards.
    const std::string source = source_of(unmanaged);
    const std::string before_rows = stored(true);
    EXPECT_EQ(answer("remove_box_reference", at_revision(unmanaged)), "null");
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE id = '" + source + "'"), "0");
    // Only rows are deleted: the folder itself lies outside the workspace and has to stay.
    EXPECT_TRUE(fs::is_directory(outside.path() / "Elsewhere"));
    EXPECT_EQ(undo_label(), "Remove source reference");
    ok("undo_last_action");
    // The undo must bring back two deleted rows, the box and its source, just as they were.
    EXPECT_EQ(stored(true), before_rows);
}

TEST_F(ManagedBoxReferencesTest, WhatBecomesOfTheSource) {
    // Another box still shows it: the source stays.
    const std::string file = add_file_box("Projects/a.txt");
    // The id is copied into a string of its own because the answer it is read from ends with this
    // statement.
    const std::string second =
        std::string(ok("duplicate_box_reference", at_revision(file)).root().find("id")->as_string());
    ok("remove_box_reference", at_revision(second));
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE id = '" + source_of(file) + "'"), "1");

    // Owned by the synchronisation: it stays, marked as no longer shown; the item stays on disk.
    const std::string synced = add_folder_box("Synced");
    const std::string synced_source = source_of(synced);
    // Marks the source as belonging to the synchronisation, which changes what a removal does with
    // it: the row survives although no box shows it any more.
    own_by_synchronisation(synced_source);
    ok("remove_box_reference", at_revision(synced));
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE id = '" + synced_source + "'"), "1");
    // The mark on the entry records that the box was taken away on purpose while source and folder
    // are still there.
    EXPECT_EQ(one("SELECT representation_suppressed FROM managed_sync_entries WHERE folder_source_id = '" +
                  synced_source + "'"),
              "1");
    EXPECT_TRUE(fs::is_directory(root() / "Synced"));

    // A managed box is only taken out of the world: nothing goes to the trash.
    const std::string last = source_of(file);
    // The second box went earlier in this test, so this is the last one for its source and the
    // source row goes with it.
    ok("remove_box_reference", at_revision(file));
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE id = '" + last + "'"), "0");
    EXPECT_TRUE(fs::exists(root() / "Projects" / "a.txt"));
    EXPECT_FALSE(fs::exists(root() / "Trash"));
}

TEST_F(ManagedBoxReferencesTest, RemovalRefusals) {
    // The two boxes share a column, so the lower one cannot go while the upper one stands on it.
    const std::string low = add_file_box("Projects/low.txt", storage::GridCell{20, 0, 20});
    add_file_box("Projects/high.txt", storage::GridCell{20, 1, 20});
    seed_undo_entry();
    const std::string before_rows = stored();
    EXPECT_EQ(refusal("remove_box_reference", at_revision(low)), kSupportsOthers);
    EXPECT_EQ(refusal("remove_box_reference", R"({"id":")" + low + R"(","revision":99})"), kRevisionConflict);
    EXPECT_EQ(refusal("remove_box_reference", R"({"id":"nope","revision":1})"), kNotFound);
    // Checked once after all three refusals: a row changed by any of them would still show here.
    EXPECT_EQ(stored(), before_rows);
    EXPECT_EQ(undo_label(), kEarlierChange);
}

TEST_F(ManagedBoxReferencesTest, AnInternetWorldRefusesBothBeforeTheirArguments) {
    // Both commands get `{}`, which lacks id and revision, so the expected answer can only come
    // from a check made before the arguments are read.
    show_internet_world();
    for (const char* command : {"duplicate_box_reference", "remove_box_reference"})
        EXPECT_EQ(refusal(command, "{}"), kLocalAccessBlocked) << command;
}

}  // namespace
}  // namespace vantarel::commands
