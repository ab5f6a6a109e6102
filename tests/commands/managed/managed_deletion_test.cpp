// Deleting managed boxes and entries through the dispatcher: a real item goes to the trash only when no
// world shows it any more, and either delete is one undoable change that brings back what is still as it
// went into the trash.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/drop_broker.hpp"
#include "managed_test_support.hpp"
#include "platform/file_faults.hpp"
#include "support/fake_host.hpp"

namespace vantarel::commands {
namespace {

using namespace testing;

// The undo step's label tells which delete made the last change, so tests compare undo_label()
// with these after a success and with kEarlierChange after a refusal. Deleting entries together
// with their boxes has a third label, spelled out in the one test that needs it.
constexpr std::string_view kDeleteBoxLabel = "Delete managed item";
constexpr std::string_view kDeleteEntriesLabel = "Move real managed items to Vantarel Trash";

// The helpers write command arguments as JSON text from what the database and the disk hold at the
// moment of the call. Build arguments after the setup they depend on and before the delete they
// are for; a revision or id taken earlier may no longer fit.
class ManagedDeletionTest : public ManagedCommandTest {
protected:
    // Undoes the last change and answers the names it left in the trash.
    std::vector<std::string> undo_keeping() {
        // The answer must carry keptInTrash even when nothing was left behind, because the member
        // is read without a check. A complete undo therefore gives an empty list, which tests
        // compare with an empty vector.
        auto undone = ok("undo_last_action");
        std::vector<std::string> kept;
        for (const auto& name : undone.root().find("keptInTrash")->as_array()) kept.emplace_back(name.as_string());
        return kept;
    }
    // Gives an object such as {"id":"X","revision":3}, with the revision read now and written as a
    // bare number. Tests that need a stale revision write the object by hand with 99 instead.
    std::string at_revision(const std::string& box) {
        return R"({"id":")" + box + R"(","revision":)" + revision_of(box) + "}";
    }
    // The selection of the named entries of one view of the root box's folder at `relative`.
    std::string selection(const std::vector<std::string>& names, const std::string& relative = "") {
        // Ids are looked up afresh for the view at `relative`, so an entry deleted and written
        // again under the same name is selected by the id it has now.
        auto ids = ids_in(root_box, relative);
        std::string list;
        for (const std::string& name : names) {
            if (!list.empty()) list += ",";
            // The kind comes from the disk, so each name must exist when the selection is built:
            // is_directory answers false for a missing path, and a folder already in the trash
            // would be sent as a file.
            const bool folder = fs::is_directory(root() / relative / name);
            list += R"({"id":")" + ids[name] + R"(","kind":")" + (folder ? "directory" : "file") + "\"}";
        }
        // The closing brace has to stay the last character. Tests for deleting with boxes drop it
        // with pop_back() and append a "boxes" member before closing the object again.
        return R"({"boxId":")" + root_box + R"(","selections":[)" + list + "]}";
    }
    std::vector<std::string> trash() {
        std::vector<std::string> names;
        // Before the first move there may be no Trash folder, and directory_iterator throws on a
        // missing path. No folder and an empty one both give an empty list.
        if (!fs::exists(root() / "Trash")) return names;
        for (const auto& entry : fs::directory_iterator(root() / "Trash"))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted to be comparable. The order is
        // by byte: "Projects" comes before "loose.md", and "note (1).md" before "note.md", since a
        // space sorts before a dot.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string source_of(const std::string& box) {
        return one("SELECT folder_source_id FROM boxes WHERE id = '" + box + "'");
    }
    // The source of `box` mounted on a wall of its own instead of standing as that box.
    void mount_on_wall(const std::string& box) {
        // The source id must be read first, as the box row it is found through is deleted at the
        // end.
        const std::string source = source_of(box);
        // The wall and poster ids are built from the box id, so mounting several boxes in one test
        // would not clash on ids. The wall stands in the home room.
        exec(
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) "
            "VALUES ('wall-" +
            box + "', '" + home + "', 150, 150, 'horizontal', 'wall', 1, 1)");
        exec(
            "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, color, size_preset, "
            "last_grid_x, last_grid_y, last_grid_z, box_revision, created_at, updated_at) VALUES ('poster-" +
            box + "', 'wall-" + box + "', 'positive', '" + box + "', '" + source +
            "', '#2F7664', 'normal', 1, 0, 1, 1, 1, 1)");
        // With the box row gone, the poster is what still refers to the source. A delete that
        // looked at boxes alone would take the file for unshown.
        exec("DELETE FROM boxes WHERE id = '" + box + "'");
    }
};

// What counts as still shown, for the entries of a view and for a box.
TEST_F(ManagedDeletionTest, OnlyEntriesNothingShowsGoToTheTrash) {
    // Holder has no box of its own. It counts as shown because of the file inside it, so moving
    // the folder would take a shown file along.
    fs::create_directories(root() / "Holder");
    add_file_box("Holder/shown.md");  // a folder holding a shown file
    const std::string other_world = add_world("00000000-0000-7000-8000-0000000000bb", "Other");
    write_file(root() / "elsewhere.md", "e");
    add_box(root() / "elsewhere.md", records::SourceKind::File, std::nullopt, other_world);  // shown in another world
    mount_on_wall(add_file_box("wall.md"));                                                  // a source on a wall
    write_file(root() / "loose.md", "l");  // lies in the box's own folder: not shown itself
    write_file(root() / "plain.txt", "p");
    seed_undo_entry();

    // `moved` is the command's whole answer as text: the number of selected entries that went to
    // the trash.
    struct Case {
        std::vector<std::string> names;
        std::string moved;
    };
    // A shown entry is skipped, not refused, so a mixed selection still moves the rest. In the
    // last case Holder stays while plain.txt and Projects go, which gives 2 of 3.
    const std::vector<Case> cases = {
        {{"Holder"}, "0"},
        {{"elsewhere.md"}, "0"},
        {{"wall.md"}, "0"},
        {{"loose.md"}, "1"},
        {{"Holder", "plain.txt", "Projects"}, "2"},
    };
    // The cases share one disk and run in order, and each selection is built just before its
    // delete. An entry moved by one case must not be named by a later one, because its id and kind
    // could no longer be read.
    for (const Case& c : cases) {
        const std::string moved = answer("delete_managed_entries", selection(c.names));
        EXPECT_EQ(moved, c.moved) << c.names.front();
    }
    // One entry from the "loose.md" case and two from the last make three. They lie side by side
    // at the top of Trash under their own names.
    EXPECT_EQ(trash(), (std::vector<std::string>{"Projects", "loose.md", "plain.txt"}));
    EXPECT_TRUE(fs::exists(root() / "Holder" / "shown.md"));
    EXPECT_TRUE(fs::exists(root() / "elsewhere.md"));
    EXPECT_TRUE(fs::exists(root() / "wall.md"));
    EXPECT_EQ(undo_label(), kDeleteEntriesLabel);
}

TEST_F(ManagedDeletionTest, NothingMovedKeepsTheEarlierUndoStepAndASecondDeleteTakesANewName) {
    add_file_box("shown.md");
    seed_undo_entry();
    EXPECT_EQ(answer("delete_managed_entries", selection({"shown.md"})), "0");
    // A delete that moves nothing succeeds with 0 but records no step. Otherwise the next undo
    // would take back an empty change instead of the user's real last one.
    EXPECT_EQ(undo_label(), kEarlierChange);

    write_file(root() / "Projects" / "note.md", "1");
    EXPECT_EQ(answer("delete_managed_entries", selection({"note.md"}, "Projects")), "1");
    // The same path is filled again with other text, so the two files in the trash can be told
    // apart by content, not just by name.
    write_file(root() / "Projects" / "note.md", "2");
    EXPECT_EQ(answer("delete_managed_entries", selection({"note.md"}, "Projects")), "1");
    const auto names = trash();
    ASSERT_EQ(names.size(), 2u);
    // The later arrival gets the copy name: the first delete put "1" at note.md, so the second
    // file became "note (1).md". Reading "1" from note.md below shows that nothing was
    // overwritten.
    EXPECT_EQ(names[0], "note (1).md");
    EXPECT_EQ(names[1], "note.md");
    EXPECT_EQ(read_file(root() / "Trash" / "note.md"), "1");
    EXPECT_EQ(undo_label(), kDeleteEntriesLabel);
}

TEST_F(ManagedDeletionTest, SelectionRefusalsComeBeforeAnyMove) {
    fs::create_directories(root() / "Projects" / "Inner");
    write_file(root() / "Projects" / "a.txt", "a");
    const std::string file_box = add_file_box("single.txt");
    const std::string unmanaged = add_unmanaged_box("Elsewhere");
    auto ids = ids_in(root_box, "Projects");
    const std::string a = R"({"id":")" + ids["a.txt"] + R"(","kind":"file"})";
    // The name "." stands for the viewed folder itself, here Projects. Selecting it with a.txt
    // asks for a folder and a file inside it at once, which would move the file twice.
    const std::string self = R"({"id":")" + ids["."] + R"(","kind":"directory"})";
    std::string many;
    for (int i = 0; i < 25; ++i) many += (i ? "," : "") + a;
    // Selections here are written by hand because selection() uses root_box and takes the kind
    // from the disk, so it could not express a wrong kind, an unknown id or another box.
    const auto in_box = [&](const std::string& box, const std::string& list) {
        return R"({"boxId":")" + box + R"(","selections":[)" + list + "]}";
    };
    struct Case {
        const char* what;
        std::string arguments;
        std::string record;
    };
    const std::vector<Case> cases = {
        {"none", in_box(root_box, ""), kInvalidSelection},
        {"25", in_box(root_box, many), kInvalidSelection},
        {"twice", in_box(root_box, a + "," + a), kInvalidSelection},
        {"folder and its file", in_box(root_box, self + "," + a), kInvalidSelection},
        {"wrong kind", in_box(root_box, R"({"id":")" + ids["a.txt"] + R"(","kind":"directory"})"), kInvalidEntry},
        {"unknown id", in_box(root_box, R"({"id":"00000000-0000-4000-8000-000000000000","kind":"file"})"),
         kEntryMissing},
        {"file box", in_box(file_box, a), kReadOnly},
        {"unmanaged box", in_box(unmanaged, a), kReadOnly},
    };
    seed_undo_entry();
    // One comparison after the loop is enough for the disk, since a move made by any of the cases
    // would still show there. The undo label is checked per case so that a failure names its case.
    const auto before_disk = tree();
    for (const Case& c : cases) {
        EXPECT_EQ(refusal("delete_managed_entries", c.arguments), c.record) << c.what;
        EXPECT_EQ(undo_label(), kEarlierChange) << c.what;
    }
    EXPECT_EQ(tree(), before_disk);
}

TEST_F(ManagedDeletionTest, ABoxShownNowhereElseTakesItsItemToTheTrash) {
    const std::string file = add_file_box("Projects/a.txt");
    const std::string source = source_of(file);
    seed_undo_entry();
    // The answer is compared as exact text, so the order of its members is part of what this test
    // fixes.
    EXPECT_EQ(answer("delete_managed_box", at_revision(file)),
              R"({"removedBoxIds":[")" + file + R"("],"removedWallPosterIds":[],"movedToTrash":true})");
    // The item leaves its folder structure behind: Projects/a.txt becomes Trash/a.txt, with no
    // Projects folder around it.
    EXPECT_EQ(read_file(root() / "Trash" / "a.txt"), "text of Projects/a.txt");
    EXPECT_FALSE(fs::exists(root() / "Projects" / "a.txt"));
    // No box or poster refers to the source any more, so its row goes in the same change as the
    // box.
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE id = '" + source + "'"), "0");
    EXPECT_EQ(undo_label(), kDeleteBoxLabel);
}

TEST_F(ManagedDeletionTest, ABoxWhoseItemIsShownElsewhereLeavesAlone) {
    // A folder holding a file shown as its own box: only the folder's box goes, its source with it.
    const std::string folder = add_folder_box("Holder");
    add_file_box("Holder/shown.md");
    // Read before the delete, because source_of() finds the source through the box row that is
    // about to go.
    const std::string folder_source = source_of(folder);
    // Removing the box and moving the item are decided separately. The folder's box and source go,
    // yet movedToTrash is false because shown.md inside still has a box.
    EXPECT_EQ(answer("delete_managed_box", at_revision(folder)),
              R"({"removedBoxIds":[")" + folder + R"("],"removedWallPosterIds":[],"movedToTrash":false})");
    EXPECT_TRUE(fs::exists(root() / "Holder" / "shown.md"));
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE id = '" + folder_source + "'"), "0");

    // A file with a second box of the same source: this box goes, the source stays.
    const std::string file = add_file_box("Projects/a.txt");
    ok("duplicate_box_reference", at_revision(file));
    const std::string file_source = source_of(file);
    ok("delete_managed_box", at_revision(file));
    // The duplicate still needs the source row. Deleting it here would leave the second box
    // without the file it shows.
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE id = '" + file_source + "'"), "1");
    EXPECT_TRUE(fs::exists(root() / "Projects" / "a.txt"));
    // Only the box went: undo brings it back and touches no file.
    const std::string after_first = stored(true);
    EXPECT_EQ(undo_label(), kDeleteBoxLabel);
    ok("undo_last_action");
    EXPECT_EQ(one("SELECT COUNT(*) FROM boxes WHERE id = '" + file + "'"), "1");
    EXPECT_NE(stored(true), after_first);
    EXPECT_TRUE(fs::exists(root() / "Projects" / "a.txt"));
}

// The setup matches the folder case above, where the source row is removed. Here the source
// belongs to synchronisation, so its row is kept and its sync entry is marked as suppressed
// instead.
TEST_F(ManagedDeletionTest, ASynchronisedSourceStaysMarkedWhenItsLastBoxGoes) {
    const std::string folder = add_folder_box("Holder");
    add_file_box("Holder/shown.md");
    const std::string source = source_of(folder);
    own_by_synchronisation(source);
    ok("delete_managed_box", at_revision(folder));
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE id = '" + source + "'"), "1");
    EXPECT_EQ(
        one("SELECT representation_suppressed FROM managed_sync_entries WHERE folder_source_id = '" + source + "'"),
        "1");
    // Holder stays on disk because shown.md inside it still has its own box, not because of the
    // synchronisation mark.
    EXPECT_TRUE(fs::is_directory(root() / "Holder"));
}

TEST_F(ManagedDeletionTest, DeleteBoxRefusalsChangeNothing) {
    // The two boxes share a column: low at height 0 and high at height 1 on top of it. Deleting
    // low would leave high standing on nothing.
    const std::string low = add_file_box("Projects/low.txt", storage::GridCell{20, 0, 20});
    add_file_box("Projects/high.txt", storage::GridCell{20, 1, 20});
    const std::string unmanaged = add_unmanaged_box("Elsewhere");
    seed_undo_entry();
    const std::string before_rows = stored();
    const auto before_disk = tree();
    EXPECT_EQ(refusal("delete_managed_box", at_revision(low)), kSupportsOthers);
    // The same box is refused for its revision here, although it still carries another. The
    // revision is thus checked before the stacking, and a caller with old data is told to refresh
    // first.
    EXPECT_EQ(refusal("delete_managed_box", R"({"id":")" + low + R"(","revision":99})"), kRevisionConflict);
    EXPECT_EQ(refusal("delete_managed_box", at_revision(root_box)), kRootProtected);
    EXPECT_EQ(refusal("delete_managed_box", at_revision(unmanaged)), kReadOnly);
    EXPECT_EQ(refusal("delete_managed_box", R"({"id":"nope","revision":1})"), kNotFound);
    EXPECT_EQ(stored(), before_rows);
    EXPECT_EQ(tree(), before_disk);
    EXPECT_EQ(undo_label(), kEarlierChange);
    // This comes last because the other refusals need the workspace. The arguments that gave
    // kNotFound above now give kRootRequired, so the missing root is noticed before the box is
    // looked up.
    state->managed_root.reset();
    EXPECT_EQ(refusal("delete_managed_box", R"({"id":"nope","revision":1})"), kRootRequired);
}

TEST_F(ManagedDeletionTest, AFailedDatabaseStepBringsTheItemBackFromTheTrash) {
    const std::string file = add_file_box("Projects/a.txt");
    seed_undo_entry();
    const std::string before_rows = stored();
    const auto before_disk = tree();
    // The box is the only one showing a.txt, so its delete must also remove the source row, and
    // the trigger aborts exactly that statement. By then the file is already in the trash, which
    // forces the command to move it back.
    exec(
        "CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON main.folder_sources BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Just the error code is looked for, so the test does not depend on the wording of the
    // database message.
    EXPECT_NE(refusal("delete_managed_box", at_revision(file)).find("\"code\":\"database\""), std::string::npos);
    EXPECT_EQ(stored(), before_rows);
    EXPECT_TRUE(fs::exists(root() / "Projects" / "a.txt"));
    EXPECT_EQ(trash(), std::vector<std::string>{});
    EXPECT_EQ(undo_label(), kEarlierChange);
    // Everything is back; the trash folder the move made stays, empty, for the next delete.
    auto now = tree();
    // before_disk was taken before there was a Trash folder. Its own entry is dropped from the
    // list, while anything left inside the folder would still make the comparison fail.
    std::erase(now, "Trash/");
    EXPECT_EQ(now, before_disk);

    // How many disk steps a move to the trash takes, counted on another file that really goes there.
    const std::string counted = add_file_box("Projects/counted.txt");
    unsigned trash_steps = 0;
    {
        // The trigger has to be away while counting, or the delete would fail and the steps of
        // moving the file back would be counted too. It is put back inside this block for the
        // failing delete that follows.
        exec("DROP TRIGGER temp.refuse_delete");
        // This fault carries error 0 and serves as a counter. Trash already exists from the failed
        // attempt above, so both this delete and the later one go without the step of creating it,
        // and the count fits both.
        platform::ScopedFileFault count(platform::FileFault{platform::FileStep::AnyChange, 0, {}, 0, false});
        ok("delete_managed_box", at_revision(counted));
        trash_steps = count.failures();
        exec(
            "CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON main.folder_sources BEGIN SELECT RAISE(ABORT, "
            "'refused'); END");
    }
    // With a count of zero the next fault would strike the move into the trash itself, and the way
    // back would never be reached.
    ASSERT_GT(trash_steps, 0u);
    // The counted delete succeeded and left its own undo step and changed rows, so both the
    // earlier step and the expected rows are set up anew.
    seed_undo_entry();
    const std::string rows_now = stored();
    {
        // The way back out of the trash fails too: the item stays in the trash, the rows as they were.
        platform::ScopedFileFault fault(platform::FileFault{platform::FileStep::AnyChange, EIO, {}, trash_steps, true});
        EXPECT_EQ(refusal("delete_managed_box", at_revision(file)), kRestoreFailed);
    }
    EXPECT_EQ(stored(), rows_now);
    // The file must still exist somewhere: when it cannot be put back it stays whole in the trash,
    // and no undo step is recorded for the failed delete.
    EXPECT_TRUE(fs::exists(root() / "Trash" / "a.txt"));
    EXPECT_EQ(undo_label(), kEarlierChange);
}

TEST_F(ManagedDeletionTest, UndoBringsADeletedBoxAndItsItemBack) {
    const std::string file = add_file_box("Projects/a.txt");
    const std::string folder = add_folder_box("Holder");
    write_file(root() / "Holder" / "inside.md", "kept whole");
    // The file goes first, then a folder with content, on the same database and disk. The second
    // pass therefore also shows that a finished undo leaves a state from which a new delete works.
    for (const std::string& box : {file, folder}) {
        SCOPED_TRACE(box);
        const std::string before_rows = stored(true);
        auto before_disk = tree();
        std::erase(before_disk, "Trash/");  // made by the first delete, kept empty after its undo
        const auto removed = ok("delete_managed_box", at_revision(box));
        EXPECT_TRUE(removed.root().find("movedToTrash")->as_bool());
        EXPECT_NE(tree(), before_disk);
        EXPECT_EQ(undo_label(), kDeleteBoxLabel);
        EXPECT_EQ(undo_keeping(), std::vector<std::string>{});
        EXPECT_EQ(stored(true), before_rows);
        auto now = tree();
        std::erase(now, "Trash/");
        EXPECT_EQ(now, before_disk);
        EXPECT_EQ(trash(), std::vector<std::string>{});
        // No earlier step was seeded here, so undoing the delete uses up the only one. If a step
        // were left, the same delete could be undone twice.
        EXPECT_FALSE(can_undo());
    }
}

TEST_F(ManagedDeletionTest, UndoBringsEveryDeletedEntryBack) {
    fs::create_directories(root() / "Projects" / "Inner");
    write_file(root() / "Projects" / "Inner" / "deep.md", "deep");
    write_file(root() / "one.txt", "1");
    write_file(root() / "two.txt", "2");
    // Trash exists before the snapshot is taken, so here the trees can be compared directly,
    // without erasing its entry first.
    fs::create_directory(root() / "Trash");
    write_file(root() / "Trash" / "one.txt", "an older one");  // the new one takes a copy name in the trash
    const auto before_disk = tree();
    EXPECT_EQ(answer("delete_managed_entries", selection({"one.txt", "Projects", "two.txt"})), "3");
    EXPECT_EQ(trash(), (std::vector<std::string>{"Projects", "one (1).txt", "one.txt", "two.txt"}));
    // Undo has to know which trash name belongs to which entry. The deleted one.txt lies there as
    // "one (1).txt" and must return as one.txt, while the older file keeps its name in the trash.
    EXPECT_EQ(undo_keeping(), std::vector<std::string>{});
    EXPECT_EQ(tree(), before_disk);
}

// What changed in the trash, or took an entry's old place, after the delete stays as it is; everything
// else comes back, the rows of a deleted box included.
TEST_F(ManagedDeletionTest, UndoLeavesWhatChangedSinceTheDeleteAndSaysSo) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& root)> meanwhile;
    };
    // Each change touches two.txt alone, so one.txt and three.txt show that a single blocked entry
    // does not stop the others, whether they come before or after it in the selection.
    const std::vector<Case> cases = {
        {"edited in the trash", [](const fs::path& r) { write_file(r / "Trash" / "two.txt", "edited"); }},
        {"gone from the trash", [](const fs::path& r) { fs::remove(r / "Trash" / "two.txt"); }},
        {"its old place taken", [](const fs::path& r) { write_file(r / "two.txt", "a new two"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may leave two.txt in the trash. Without a fresh start the next one would
        // arrive as "two (1).txt", and the change made meanwhile would hit the wrong file. On the
        // first pass there may be nothing to remove, which is no error.
        fs::remove_all(root() / "Trash");
        write_file(root() / "one.txt", "1");
        write_file(root() / "two.txt", "2");
        write_file(root() / "three.txt", "3");
        EXPECT_EQ(answer("delete_managed_entries", selection({"one.txt", "two.txt", "three.txt"})), "3");
        c.meanwhile(root());
        // The blocked entry is reported in all three cases, even when it is gone from the trash
        // and there is nothing left to restore.
        EXPECT_EQ(undo_keeping(), std::vector<std::string>{"two.txt"});
        EXPECT_EQ(read_file(root() / "one.txt"), "1");
        EXPECT_EQ(read_file(root() / "three.txt"), "3");
        // A partial undo still uses up its step; it is not offered again for the entry left
        // behind.
        EXPECT_FALSE(can_undo());
        fs::remove(root() / "one.txt");
        fs::remove(root() / "three.txt");
        // Present only when the case put a new file at the old place. Removing a missing file just
        // returns false, so the line fits all cases.
        fs::remove(root() / "two.txt");
    }
    EXPECT_EQ(read_file(root() / "Trash" / "two.txt"), "2");  // the last case: left, unchanged, in the trash

    // A box whose file was edited in the trash comes back without it.
    const std::string file = add_file_box("Projects/a.txt");
    const std::string before_rows = stored(true);
    ok("delete_managed_box", at_revision(file));
    write_file(root() / "Trash" / "a.txt", "edited in the trash");
    EXPECT_EQ(undo_keeping(), std::vector<std::string>{"a.txt"});
    // The rows come back exactly as before even though the file does not, so the box now refers to
    // a path with no file. The answer naming a.txt is what tells the user.
    EXPECT_EQ(stored(true), before_rows);
    EXPECT_FALSE(fs::exists(root() / "Projects" / "a.txt"));
    EXPECT_EQ(read_file(root() / "Trash" / "a.txt"), "edited in the trash");
}

// Undo could not tell an item with a link inside from what it deleted, so such an item stays put.
TEST_F(ManagedDeletionTest, AnItemWithALinkInsideIsNotDeleted) {
    const std::string folder = add_folder_box("Linked");
    fs::create_directory(root() / "Loose");
    // One link goes into a folder with a box and one into a folder without, so both commands meet
    // the same obstacle. The target lies outside the workspace.
    for (const char* name : {"Linked", "Loose"}) fs::create_directory_symlink(outside.path(), root() / name / "out");
    seed_undo_entry();
    const std::string before_rows = stored();
    const auto before_disk = tree();
    // The link is named by its path inside the item, hence "out" and not "Linked/out". This is an
    // error for the whole command, unlike a shown entry, which is merely skipped and counted as 0.
    EXPECT_EQ(refusal("delete_managed_box", at_revision(folder)), link_inside("out"));
    EXPECT_EQ(refusal("delete_managed_entries", selection({"Loose"})), link_inside("out"));
    EXPECT_EQ(stored(), before_rows);
    auto now = tree();
    std::erase(now, "Trash/");
    EXPECT_EQ(now, before_disk);
    EXPECT_EQ(trash(), std::vector<std::string>{});
    EXPECT_EQ(undo_label(), kEarlierChange);
}

// An entry still shown as boxes: the user is told which boxes, and after confirming them the entry goes
// to the trash with those boxes in one change that undo takes back whole.
TEST_F(ManagedDeletionTest, AnEntryShownByBoxesGoesToTheTrashWithThemAndUndoBringsAllBack) {
    const std::string folder = add_folder_box("Holder");
    const std::string other_world = add_world("00000000-0000-7000-8000-0000000000bb", "Other");
    write_file(root() / "Holder" / "inside.md", "kept whole");
    // The inner file is shown in another world, so the boxes to confirm are not limited to the
    // room the user is looking at.
    const std::string inner =
        add_box(root() / "Holder" / "inside.md", records::SourceKind::File, std::nullopt, other_world);
    write_file(root() / "loose.md", "l");
    seed_undo_entry();
    const std::string before_rows = stored(true);
    auto before_disk = tree();

    // The plain delete moves nothing and says 0. The same selection then goes to the listing
    // command, which names the boxes that stand in the way.
    EXPECT_EQ(answer("delete_managed_entries", selection({"Holder"})), "0");
    const auto shown = ok("list_boxes_showing_managed_entries", selection({"Holder"}));
    const auto& boxes = shown.root().as_array();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].find("id")->as_string(), folder);  // "Holder" before "inside.md"
    EXPECT_EQ(boxes[0].find("name")->as_string(), "Holder");
    EXPECT_EQ(boxes[1].find("id")->as_string(), inner);
    EXPECT_EQ(boxes[1].find("roomId")->as_string(), other_world);
    EXPECT_EQ(answer("list_boxes_showing_managed_entries", selection({"loose.md"})), "[]");

    // loose.md has no box and still travels in the same request; the confirmed boxes need only
    // cover the entries that are shown.
    std::string arguments = selection({"Holder", "loose.md"});
    arguments.pop_back();
    // The boxes are sent in the opposite order to the listing. The answer puts the ids in
    // ascending order whatever was sent, which is why the expected text is built with min and max.
    arguments += R"(,"boxes":[)" + at_revision(inner) + "," + at_revision(folder) + "]}";
    std::string expected_ids = R"([")" + std::min(folder, inner) + R"(",")" + std::max(folder, inner) + R"("])";
    EXPECT_EQ(answer("delete_managed_entries_with_boxes", arguments),
              R"({"removedBoxIds":)" + expected_ids + R"(,"removedWallPosterIds":[],"movedToTrash":true})");
    EXPECT_EQ(trash(), (std::vector<std::string>{"Holder", "loose.md"}));
    EXPECT_EQ(read_file(root() / "Trash" / "Holder" / "inside.md"), "kept whole");
    EXPECT_FALSE(fs::exists(root() / "Holder"));
    EXPECT_EQ(one("SELECT COUNT(*) FROM boxes WHERE id IN ('" + folder + "', '" + inner + "')"), "0");
    EXPECT_EQ(undo_label(), "Move real managed items and their boxes to Vantarel Trash");

    // One undo restores both boxes and both entries. Had the command recorded separate steps for
    // rows and files, a single undo would leave one half missing.
    EXPECT_EQ(undo_keeping(), std::vector<std::string>{});
    EXPECT_EQ(stored(true), before_rows);
    auto now = tree();
    std::erase(now, "Trash/");
    EXPECT_EQ(now, before_disk);
    EXPECT_EQ(trash(), std::vector<std::string>{});
}

// A folder inside the workspace given its box in this session, by the folder picker or by a drop from the
// file manager, counts as shown at once: deleting its entry names that box, moves nothing on its own, and
// goes to the trash together with the box once the box is confirmed.
TEST_F(ManagedDeletionTest, AFolderGivenABoxInThisSessionIsShownByIt) {
    auto broker = std::make_shared<dispatch::ExternalDropBroker>();
    auto channel = std::make_shared<dispatch::FakeChannel>();
    states.broker = broker;
    // The channel must be subscribed before anything is delivered, as the drop's id is read from
    // the message it receives.
    ASSERT_TRUE(broker->subscribe(channel));
    // Left without its closing brace on purpose: the drop adds a dropId member before closing, the
    // picker closes it at once. Both cases can use the same cell because the first box is deleted
    // before the second is made.
    const std::string cell = R"({"roomId":")" + home + R"(","gridX":3,"gridY":0,"gridZ":3)";
    struct Case {
        const char* what;
        std::string relative;  // below the workspace folder
        bool dropped;
    };
    for (const Case& c : {Case{"chosen in the picker, one level down", "Projects/Drafts", false},
                          Case{"dropped from the file manager, at the top", "Dropped", true}}) {
        SCOPED_TRACE(c.what);
        fs::create_directories(root() / c.relative);
        write_file(root() / c.relative / "draft.md", "kept");
        json::Document registered;
        if (c.dropped) {
            ASSERT_TRUE(broker->deliver({root() / c.relative}, 10, 20));
            const std::string announced = channel->messages().back();
            const std::size_t at = announced.find(R"("dropId":")");
            ASSERT_NE(at, std::string::npos) << announced;
            // The searched text "dropId":" is 10 characters long with its quotes and colon, so the
            // id starts at `at + 10`. Its 36 characters are the length of a UUID in text form.
            registered = ok("register_external_drop", cell + R"(,"dropId":")" + announced.substr(at + 10, 36) + "\"}");
        } else {
            // The dialog's answer has to be set before the command runs, since the command asks
            // for the folder while it is running.
            dialogs->answer_folder(root() / c.relative);
            registered = ok("choose_and_register_folder", cell + "}");
        }
        const std::string box(registered.root().find("id")->as_string());
        const fs::path folder = root() / c.relative;
        // An entry is selected through the view of the folder it lies in: the empty path for
        // Dropped, "Projects" for Drafts. A new case under another folder would need its parent
        // added here.
        const std::string parent = folder.parent_path() == root() ? "" : "Projects";
        const std::string name = folder.filename().string();

        // No restart or rescan comes between registering and deleting, so an answer of 0 shows
        // that the new box is already taken into account.
        EXPECT_EQ(answer("delete_managed_entries", selection({name}, parent)), "0");
        EXPECT_TRUE(fs::exists(folder / "draft.md"));
        const auto shown = ok("list_boxes_showing_managed_entries", selection({name}, parent));
        ASSERT_EQ(shown.root().as_array().size(), 1u);
        EXPECT_EQ(shown.root().as_array()[0].find("id")->as_string(), box);
        EXPECT_EQ(shown.root().as_array()[0].find("name")->as_string(), name);

        std::string arguments = selection({name}, parent);
        arguments.pop_back();
        arguments += R"(,"boxes":[)" + at_revision(box) + "]}";
        EXPECT_EQ(answer("delete_managed_entries_with_boxes", arguments),
                  R"({"removedBoxIds":[")" + box + R"("],"removedWallPosterIds":[],"movedToTrash":true})");
        EXPECT_FALSE(fs::exists(folder));
        // The nested folder arrives under its last name alone: Projects/Drafts becomes
        // Trash/Drafts.
        EXPECT_EQ(read_file(root() / "Trash" / name / "draft.md"), "kept");
        EXPECT_EQ(one("SELECT COUNT(*) FROM boxes WHERE id = '" + box + "'"), "0");
    }
}

// Without the boxes confirmed as they are now nothing moves and nothing is removed.
TEST_F(ManagedDeletionTest, DeletingWithBoxesRefusesBoxesOtherThanThoseThatShowTheEntry) {
    const std::string folder = add_folder_box("Holder", storage::GridCell{30, 0, 30});
    const std::string file = add_file_box("Projects/a.txt");
    // Two boxes show Holder: its own and that of b.txt inside. The box of b.txt also carries
    // top.txt, which lies in Projects and so does not count as showing Holder.
    const std::string stacked = add_file_box("Holder/b.txt", storage::GridCell{40, 0, 40});
    add_file_box("Projects/top.txt", storage::GridCell{40, 1, 40});
    const auto with_boxes = [&](const std::vector<std::string>& names, const std::string& boxes) {
        std::string arguments = selection(names);
        arguments.pop_back();
        return arguments + R"(,"boxes":[)" + boxes + "]}";
    };
    struct Case {
        const char* what;
        std::string arguments;
        std::string record;
    };
    // The confirmed boxes must be exactly those showing the entry, at their current revisions: too
    // few, too many or outdated all give a conflict. The last case confirms the right two and gets
    // past that check, only to be refused because b.txt's box carries top.txt.
    const std::vector<Case> cases = {
        {"none confirmed", with_boxes({"Holder"}, ""), kRevisionConflict},
        {"one of two", with_boxes({"Holder"}, at_revision(folder)), kRevisionConflict},
        {"an old revision",
         with_boxes({"Holder"}, R"({"id":")" + folder + R"(","revision":99},)" + at_revision(stacked)),
         kRevisionConflict},
        {"one that shows something else",
         with_boxes({"Holder"}, at_revision(folder) + "," + at_revision(stacked) + "," + at_revision(file)),
         kRevisionConflict},
        {"a box that carries another", with_boxes({"Holder"}, at_revision(folder) + "," + at_revision(stacked)),
         kSupportsOthers},
    };
    seed_undo_entry();
    const std::string before_rows = stored();
    const auto before_disk = tree();
    for (const Case& c : cases) {
        EXPECT_EQ(refusal("delete_managed_entries_with_boxes", c.arguments), c.record) << c.what;
        EXPECT_EQ(undo_label(), kEarlierChange) << c.what;
    }
    EXPECT_EQ(stored(), before_rows);
    EXPECT_EQ(tree(), before_disk);
}

// Each action that reads a box's whole tree refuses a box holding a link, naming the link (its path in
// the box), and changes nothing. (A rename reads no tree and goes ahead.)
TEST_F(ManagedDeletionTest, EachActionOnABoxHoldingALinkNamesTheLinkAndChangesNothing) {
    const std::string folder = add_folder_box("Linked");
    fs::create_directories(root() / "Linked" / "Photos");
    write_file(root() / "Linked" / "Photos" / "a.jpg", "jpeg");
    // The link sits one folder down, so a check of the box's top level alone would miss it, and
    // the expected name is the longer "Photos/out".
    fs::create_directory_symlink(outside.path(), root() / "Linked" / "Photos" / "out");
    seed_undo_entry();
    const std::string before_rows = stored();
    const auto before_disk = tree();
    const std::vector<std::pair<std::string, std::string>> actions = {
        {"copy_managed_box", at_revision(folder)},
        {"create_zip_from_managed_box", at_revision(folder)},
        {"delete_managed_box", at_revision(folder)},
    };
    // The box is never changed, so the revision written into the arguments above stays valid for
    // each action in turn.
    for (const auto& [command, arguments] : actions) {
        EXPECT_EQ(refusal(command, arguments), link_inside("Photos/out")) << command;
        EXPECT_EQ(stored(), before_rows) << command;
        auto now = tree();
        std::erase(now, "Trash/");  // made before the refusal, and empty
        EXPECT_EQ(now, before_disk) << command;
    }
    EXPECT_EQ(trash(), std::vector<std::string>{});
    EXPECT_EQ(undo_label(), kEarlierChange);
}

TEST_F(ManagedDeletionTest, AnInternetWorldRefusesBothBeforeTheirArguments) {
    show_internet_world();
    for (const char* command : {"delete_managed_box", "delete_managed_entries", "list_boxes_showing_managed_entries",
                                "delete_managed_entries_with_boxes"})
        EXPECT_EQ(refusal(command, "{}"), kLocalAccessBlocked) << command;
}

}  // namespace
}  // namespace vantarel::commands
