// Renaming and moving entries of a managed folder box's view through the dispatcher: the sources below
// the entry follow it, ids handed out earlier keep working, and undo puts the entry back.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "managed_test_support.hpp"
#include "platform/file_faults.hpp"

namespace vantarel::commands {
namespace {

using namespace testing;

// Builds the requests that rename or move an entry of the root box, and checks each call against
// the disk, the stored rows and the undo slot. A test takes a view of a folder to get entry ids,
// sends a command with them, and compares snapshots from before and after. seed_undo_entry() fills
// the slot with a known step, so a refused or empty command that recorded a step of its own shows
// up as a changed label. An undo forgets the ids, so a test that goes on after one needs a new
// view.
class ManagedEntryMovesTest : public ManagedCommandTest {
protected:
    std::string rename(const std::string& id, const std::string& kind, const std::string& name) {
        return R"({"boxId":")" + root_box + R"(","entryId":")" + id + R"(","kind":")" + kind + R"(","newName":")" +
               name + "\"}";
    }
    std::string move(const std::string& id, const std::string& kind, const std::string& destination) {
        return R"({"boxId":")" + root_box + R"(","entryId":")" + id + R"(","kind":")" + kind +
               R"(","destinationDirectoryId":")" + destination + "\"}";
    }
};

TEST_F(ManagedEntryMovesTest, RenamingAFolderCarriesItsSourcesAndIdsAndUndoPutsItBack) {
    const std::string shown = add_file_box("Projects/Plans/plan.md");
    const auto before_disk = tree();
    // One view yields both ids, the file's under its name and the folder's own under ".". Both are
    // used again after later steps to see whether they still work.
    auto ids = ids_in(root_box, "Projects/Plans");
    const std::string plan_id = ids["plan.md"];
    const std::string plans_id = ids["."];

    EXPECT_EQ(answer("rename_managed_entry", rename(plans_id, "directory", "Drafts")), "null");
    EXPECT_TRUE(fs::exists(root() / "Projects" / "Drafts" / "plan.md"));
    EXPECT_FALSE(fs::exists(root() / "Projects" / "Plans"));
    EXPECT_EQ(undo_label(), "Rename managed item");
    // The box of the file inside now names it below the new folder name, and is available there.
    const std::string source = "(SELECT folder_source_id FROM boxes WHERE id = '" + shown + "')";
    EXPECT_EQ(one("SELECT status || ' ' || revision FROM folder_sources WHERE id = " + source), "available 2");
    EXPECT_EQ(one("SELECT CAST(locator_native AS TEXT) FROM folder_sources WHERE id = " + source),
              (root() / "Projects" / "Drafts" / "plan.md").string());
    // The id handed out for the file before still names it, at its new place.
    EXPECT_EQ(answer("rename_managed_entry", rename(plan_id, "file", "plan2.md")), "null");
    EXPECT_TRUE(fs::exists(root() / "Projects" / "Drafts" / "plan2.md"));
    EXPECT_EQ(name_of_source(shown), "plan2.md");

    ok("undo_last_action");  // only the last rename
    EXPECT_TRUE(fs::exists(root() / "Projects" / "Drafts" / "plan.md"));
    EXPECT_EQ(name_of_source(shown), "plan.md");
    // Undo forgets the ids handed out before it.
    EXPECT_EQ(refusal("rename_managed_entry", rename(plans_id, "directory", "Plans")), kEntryMissing);
    // By now the first rename is out of undo's reach, so the folder gets its old name back through
    // an ordinary rename. Its id comes from a new view, since plans_id was just refused.
    ok("rename_managed_entry", rename(id_at(root_box, "Projects/Drafts"), "directory", "Plans"));
    EXPECT_EQ(tree(), before_disk);
}

TEST_F(ManagedEntryMovesTest, UndoOfARenameRestoresRowsAndDisk) {
    add_file_box("Projects/a.txt");
    const std::string a = id_at(root_box, "Projects/a.txt");
    const std::string before_rows = stored(true);
    const auto before_disk = tree();
    ok("rename_managed_entry", rename(a, "file", "b.txt"));
    // Without this check, a rename that wrote no rows at all would still pass the comparison after
    // the undo.
    EXPECT_NE(stored(true), before_rows);
    EXPECT_EQ(ok("undo_last_action").root().find("label")->as_string(), "Rename managed item");
    EXPECT_EQ(stored(true), before_rows);
    EXPECT_EQ(tree(), before_disk);
}

TEST_F(ManagedEntryMovesTest, MovingIntoAFolderAndBack) {
    fs::create_directory(root() / "Archive");
    write_file(root() / "note.md", "n");
    auto ids = ids_in(root_box);
    const auto before_disk = tree();

    EXPECT_EQ(answer("move_managed_entry", move(ids["note.md"], "file", ids["Archive"])), "null");
    EXPECT_EQ(read_file(root() / "Archive" / "note.md"), "n");
    EXPECT_EQ(undo_label(), "Move managed item");
    ok("undo_last_action");
    EXPECT_EQ(tree(), before_disk);

    // Into the folder that already holds it: nothing changes and the earlier step stays undoable.
    seed_undo_entry();
    ids = ids_in(root_box);
    EXPECT_EQ(answer("move_managed_entry", move(ids["note.md"], "file", ids["."])), "null");
    // Giving an entry the name it already has is a success that does nothing, not the clash
    // answered with kDestinationExists.
    EXPECT_EQ(answer("rename_managed_entry", rename(ids["note.md"], "file", "note.md")), "null");
    EXPECT_EQ(undo_label(), kEarlierChange);
    EXPECT_EQ(tree(), before_disk);
}

TEST_F(ManagedEntryMovesTest, RefusalsChangeNothing) {
    write_file(root() / "Projects" / "a.txt", "a");
    write_file(root() / "Projects" / "taken.txt", "t");
    fs::create_directories(root() / "Projects" / "Inner" / "Deep");
    const std::string file_box = add_file_box("loose.txt");
    const std::string other_box = add_folder_box("Other");
    // One view of Projects: its own id, its folder and files; the deeper folder through the id kept
    // since a view of the top forgets them all.
    auto ids = ids_in(root_box, "Projects");
    const std::string a = ids["a.txt"];
    const std::string inner = ids["Inner"];
    const std::string projects_breadcrumb = ids["."];
    (void)projects_breadcrumb;
    struct Case {
        const char* what;
        std::string command;
        std::string arguments;
        std::string record;
    };
    // The requests are built up front and sent in turn, so the ids have to outlive the refusals
    // before them. An id that no view handed out gives kEntryMissing, while the id of a.txt sent
    // with the other folder box, or with the wrong kind, gives kInvalidEntry.
    const std::vector<Case> cases = {
        {"existing name", "rename_managed_entry", rename(a, "file", "taken.txt"), kDestinationExists},
        {"device name", "rename_managed_entry", rename(a, "file", "CON"), kInvalidName},
        {"path in name", "rename_managed_entry", rename(a, "file", "x/y"), kInvalidName},
        {"241 bytes", "rename_managed_entry", rename(a, "file", std::string(241, 'n')), testing::kNameTooLong},
        {"right-to-left override", "rename_managed_entry", rename(a, "file", "photo\\u202Egnp.exe"), kInvalidName},
        {"zero-width joiner", "rename_managed_entry", rename(inner, "directory", "In\\u200Dner"), kInvalidName},
        {"wrong kind", "rename_managed_entry", rename(a, "directory", "b"), kInvalidEntry},
        {"unknown id", "rename_managed_entry", rename("00000000-0000-4000-8000-000000000000", "file", "b"),
         kEntryMissing},
        {"another box's id", "rename_managed_entry",
         R"({"boxId":")" + other_box + R"(","entryId":")" + a + R"(","kind":"file","newName":"b"})", kInvalidEntry},
        {"unknown destination", "move_managed_entry", move(a, "file", "00000000-0000-4000-8000-000000000000"),
         kEntryMissing},
        {"into itself", "move_managed_entry", move(inner, "directory", inner), kInvalidMove},
        {"onto a file", "move_managed_entry", move(inner, "directory", a), kInvalidEntry},
        {"file box", "rename_managed_entry",
         R"({"boxId":")" + file_box + R"(","entryId":")" + a + R"(","kind":"file","newName":"b"})", kReadOnly},
    };
    // Reserved names are only reserved at the top: one level down the same name is fine.
    seed_undo_entry();
    const auto before_disk = tree();
    const std::string before_rows = stored();
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.command, c.arguments), c.record) << c.what;
        EXPECT_EQ(undo_label(), kEarlierChange) << c.what;
        EXPECT_EQ(tree(), before_disk) << c.what;
        EXPECT_EQ(stored(), before_rows) << c.what;
    }
    // The id of Inner still works after all the refusals above, so a refused call doesn't forget
    // ids. The next test has the same new name refused for Projects, which lies at the top.
    ok("rename_managed_entry", rename(inner, "directory", "local-worlds"));
    EXPECT_TRUE(fs::is_directory(root() / "Projects" / "local-worlds"));
}

TEST_F(ManagedEntryMovesTest, TopLevelNamesAndSubfoldersAreRefused) {
    fs::create_directories(root() / "Projects" / "Inner" / "Deep");
    seed_undo_entry();
    const auto before_disk = tree();
    const std::string projects = id_at(root_box, "Projects");
    EXPECT_EQ(refusal("rename_managed_entry", rename(projects, "directory", "local-worlds")), kUnsafePath);
    EXPECT_EQ(refusal("rename_managed_entry", rename(projects, "directory", ".vantarel")), kUnsafePath);
    // Moving Inner into Deep would put it at Projects/Inner/Deep/Inner, below itself. The
    // destination is a different entry from the one moved, so comparing the two ids isn't enough
    // to catch this case.
    auto ids = ids_in(root_box, "Projects/Inner");
    // The view of Inner hands out Deep and, as its breadcrumb, Inner itself.
    EXPECT_EQ(refusal("move_managed_entry", move(ids["."], "directory", ids["Deep"])), kInvalidMove);
    EXPECT_EQ(tree(), before_disk);
    EXPECT_EQ(undo_label(), kEarlierChange);
}

TEST_F(ManagedEntryMovesTest, AnUnreadableSourceBelowTheEntryMovesItBack) {
    add_file_box("Projects/Sub/gone.md");
    const std::string sub = id_at(root_box, "Projects/Sub");
    fs::remove(root() / "Projects" / "Sub" / "gone.md");  // deleted behind the program's back
    seed_undo_entry();
    // Both snapshots are taken with gone.md already deleted: going back means that the folder is
    // called Sub again, not that the file returns.
    const std::string before_rows = stored();
    const auto before_disk = tree();
    const std::string refused = refusal("rename_managed_entry", rename(sub, "directory", "Sub2"));
    EXPECT_NE(refused.find("\"code\""), std::string::npos);
    EXPECT_EQ(tree(), before_disk);
    EXPECT_EQ(stored(), before_rows);
    EXPECT_EQ(undo_label(), kEarlierChange);
}

// Crash consistency: each disk step failing, then the database step, then the database step with the
// way back failing too.
TEST_F(ManagedEntryMovesTest, AFailedStepLeavesTheEntryAndRowsAsBefore) {
    // The box gives a.txt a row in folder_sources. Renaming or moving the file then has to update
    // the locator in that row, and this is the update that the trigger further down refuses.
    add_file_box("Projects/a.txt");
    fs::create_directory(root() / "Projects" / "Archive");
    auto ids = ids_in(root_box, "Projects");
    const std::string a = ids["a.txt"];
    const std::string archive = ids["Archive"];
    seed_undo_entry();
    const auto before_disk = tree();
    const std::string before_rows = stored(true);
    const auto expect_before = [&](const std::string& what) {
        EXPECT_EQ(tree(), before_disk) << what;
        EXPECT_EQ(stored(true), before_rows) << what;
        EXPECT_EQ(undo_label(), kEarlierChange) << what;
    };
    (void)a;
    (void)archive;
    for (const std::string command : {"rename_managed_entry", "move_managed_entry"}) {
        // Fresh ids for each call: an undo forgets those handed out before it.
        const auto arguments_now = [&] {
            auto fresh = ids_in(root_box, "Projects");
            return command == "rename_managed_entry" ? rename(fresh["a.txt"], "file", "b.txt")
                                                     : move(fresh["a.txt"], "file", fresh["Archive"]);
        };
        std::string arguments = arguments_now();
        unsigned disk_steps = 0;
        // Each round lets one more disk change through before the fault strikes. A command with
        // two changes would fail in rounds 0 and 1 and run to its end in round 2, leaving
        // disk_steps at 2. The failed rounds can share one set of arguments because a refusal
        // keeps the ids valid.
        for (unsigned step = 0;; ++step) {
            dispatch::Reply reply;
            unsigned failures = 0;
            {
                platform::ScopedFileFault fault(
                    platform::FileFault{platform::FileStep::AnyChange, EIO, {}, step, true});
                reply = call(command, arguments);
                // Read while the fault still exists; it ends with this block, so the undo and the
                // checks below run without it.
                failures = fault.failures();
            }
            // The fault lay beyond the last disk change, so this call went through in full. Its
            // undo forgets the ids and empties the slot of the seeded step, hence the new seed and
            // the new arguments for the database part.
            if (failures == 0) {
                ASSERT_TRUE(reply.resolved) << reply.json;
                disk_steps = step;
                ok("undo_last_action");
                seed_undo_entry();
                arguments = arguments_now();
                break;
            }
            EXPECT_FALSE(reply.resolved) << command << " step " << step;
            expect_before(command + " disk step " + std::to_string(step));
        }
        expect_before(command + " after the undo");

        // The file has already moved when SQLite aborts this update, so the command has to take it
        // back by itself.
        exec(
            "CREATE TEMP TRIGGER refuse_source BEFORE UPDATE OF locator_native ON main.folder_sources BEGIN SELECT RAISE(ABORT, "
            "'refused'); END");
        EXPECT_NE(refusal(command, arguments).find("\"code\":\"database\""), std::string::npos);
        expect_before(command + " database step");
        {
            // The way back fails as well: the entry stays at its new place, reported as such.
            platform::ScopedFileFault fault(
                platform::FileFault{platform::FileStep::AnyChange, EIO, {}, disk_steps, true});
            // The trigger is still in place. The forward changes pass, the update is refused, and
            // the next disk change, which is the first one of the way back, fails.
            EXPECT_EQ(refusal(command, arguments), kRestoreFailed);
        }
        // The trigger must go before the next turn of the loop, whose clean run has to get past
        // the database step and which creates a trigger of the same name.
        exec("DROP TRIGGER temp.refuse_source");
        // Here rows and disk part: the rows still describe Projects/a.txt, while the file lies
        // elsewhere.
        EXPECT_EQ(stored(true), before_rows);
        EXPECT_EQ(undo_label(), kEarlierChange);
        EXPECT_FALSE(fs::exists(root() / "Projects" / "a.txt"));
        // Put it back by hand for the next command.
        if (fs::exists(root() / "Projects" / "b.txt"))
            fs::rename(root() / "Projects" / "b.txt", root() / "Projects" / "a.txt");
        // A rename leaves the file at Projects/b.txt and a move leaves it in Archive, so one of
        // the two branches applies to each command.
        if (fs::exists(root() / "Projects" / "Archive" / "a.txt"))
            fs::rename(root() / "Projects" / "Archive" / "a.txt", root() / "Projects" / "a.txt");
        EXPECT_EQ(tree(), before_disk);
    }
}

TEST_F(ManagedEntryMovesTest, AnInternetWorldRefusesBothBeforeTheirArguments) {
    show_internet_world();
    // The empty object lacks the box and entry ids, so a command that read its arguments first
    // would give a different answer.
    for (const char* command : {"rename_managed_entry", "move_managed_entry"})
        EXPECT_EQ(refusal(command, "{}"), kLocalAccessBlocked) << command;
}

}  // namespace
}  // namespace vantarel::commands
