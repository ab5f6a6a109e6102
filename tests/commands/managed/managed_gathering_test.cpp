// Moving real items between boxes and the world through the dispatcher: managed boxes put into a
// folder box, and entries of a folder box taken out into the world, each undone as one step.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "managed_test_support.hpp"
#include "platform/file_faults.hpp"

namespace vantarel::commands {
namespace {

using namespace testing;

// Sends the requests that put boxes into a folder box or take entries out of one, and compares
// disk, rows and undo slot with their state before. The helpers build requests from live data: box
// revisions come from the stored rows and entry ids from a new view, so a request should be built
// close to its use. The success tests take snapshots, run the command, check the new state, then
// undo and expect the old state again. expect_crash_consistency repeats a command with the failure
// placed later each time.
class ManagedGatheringTest : public ManagedCommandTest {
protected:
    // Each box is sent with the revision it has at this moment; a request kept past a change to
    // the box would be refused as stale. Order and duplicates are kept, so {a, a} gives two equal
    // entries, and an empty list gives [].
    std::string selections(const std::vector<std::string>& boxes) {
        std::string list;
        for (const std::string& box : boxes)
            list += (list.empty() ? "" : ",") + (R"({"id":")" + box + R"(","revision":)" + revision_of(box) + "}");
        return "[" + list + "]";
    }
    std::string into(const std::vector<std::string>& boxes, const std::string& destination) {
        return R"({"selections":)" + selections(boxes) + R"(,"destinationBoxId":")" + destination + "\"}";
    }
    // The named entries of one view of `box`'s folder.
    std::string entries_of(const std::string& box, const std::vector<std::string>& names, const fs::path& folder) {
        // The ids of all names come from this one view. The kind is read from the disk instead, so
        // folder has to be the path that the box shows; with a wrong path a directory would be
        // sent as a file.
        auto ids = ids_in(box);
        std::string list;
        for (const std::string& name : names)
            list += (list.empty() ? "" : ",") + (R"({"id":")" + ids[name] + R"(","kind":")" +
                                                 (fs::is_directory(folder / name) ? "directory" : "file") + "\"}");
        return R"({"boxId":")" + box + R"(","selections":[)" + list + "]}";
    }
    std::string locator_of(const std::string& box) {
        // A box holds no path of its own. It points to a folder_sources row, which boxes in
        // different worlds can share, and the path is read from there.
        return one(
            "SELECT CAST(f.locator_native AS TEXT) FROM boxes b JOIN folder_sources f ON f.id = "
            "b.folder_source_id WHERE b.id = '" +
            box + "'");
    }

    // Each disk step of `command` failing in turn, then its database step (through `refuse_sql`), then
    // the database step with the way back failing too: every time the tree, the rows and the undo slot
    // are as before, and the last answer is UndoRestoreFailed.
    void expect_crash_consistency(const std::string& command, const std::function<std::string()>& arguments,
                                  const std::string& refuse_sql) {
        seed_undo_entry();
        const auto before_disk = tree();
        const std::string before_rows = stored(true);
        const auto expect_before = [&](const std::string& what) {
            EXPECT_EQ(tree(), before_disk) << what;
            EXPECT_EQ(stored(true), before_rows) << what;
            EXPECT_EQ(undo_label(), kEarlierChange) << what;
        };
        unsigned disk_steps = 0;
        for (unsigned step = 0;; ++step) {
            dispatch::Reply reply;
            unsigned failures = 0;
            // Built anew for each round, as ids and revisions may have changed, and before the
            // fault is set, so that building it isn't disturbed.
            const std::string call_arguments = arguments();
            {
                platform::ScopedFileFault fault(
                    platform::FileFault{platform::FileStep::AnyChange, EIO, {}, step, true});
                reply = call(command, call_arguments);
                failures = fault.failures();
            }
            // The fault lay past the last disk change and the command completed. With three items
            // at one change each, rounds 0 to 2 fail and round 3 gets here, so disk_steps becomes
            // 3. The undo restores the start, and the slot is seeded again because the command had
            // put its own step there.
            if (failures == 0) {
                ASSERT_TRUE(reply.resolved) << reply.json;
                disk_steps = step;
                ok("undo_last_action");
                seed_undo_entry();
                break;
            }
            // From round 1 on, a change made before the failing one has to be taken back for the
            // tree to match.
            EXPECT_FALSE(reply.resolved) << step;
            expect_before(command + " disk step " + std::to_string(step));
        }
        expect_before(command + " undone");
        // Zero would mean that the command made no disk change, and the rounds above would have
        // tested no failure at all.
        ASSERT_GT(disk_steps, 0u);

        // The trigger is not dropped when this function returns, so nothing later in the same test
        // can count on the refused statement working.
        exec(refuse_sql);
        EXPECT_NE(refusal(command, arguments()).find("\"code\":\"database\""), std::string::npos);
        expect_before(command + " database step");
        {
            // The way back fails at its first step: the entries moved so far stay where they went.
            const std::string call_arguments = arguments();
            // The forward changes all pass, the trigger refuses the database step, and the next
            // disk change, the first move back, fails.
            platform::ScopedFileFault fault(
                platform::FileFault{platform::FileStep::AnyChange, EIO, {}, disk_steps, true});
            EXPECT_EQ(refusal(command, call_arguments), kRestoreFailed);
        }
        // Rows and undo slot are as before but the tree is not, so stored paths and disk disagree
        // at this point. The kRestoreFailed answer is what tells the caller.
        EXPECT_EQ(stored(true), before_rows);
        EXPECT_EQ(undo_label(), kEarlierChange);
        EXPECT_NE(tree(), before_disk);
    }
};

TEST_F(ManagedGatheringTest, BoxesArePutIntoAFolderBoxAndUndoTakesThemOut) {
    const std::string projects = add_folder_box("Projects");
    const std::string a = add_file_box("a.txt");
    const std::string folder = add_folder_box("Loose");
    // This box isn't selected, but its file lies inside Loose. It has to survive and follow the
    // folder, while the boxes of the selected items are removed.
    const std::string inner = add_file_box("Loose/inner.md");
    const auto before_disk = tree();
    const std::string before_rows = stored(true);
    const std::string old_id = entry_id(root_box, "a.txt");

    // The removed ids come in the order of the selection. The count covers the two selected items
    // and leaves out the box inside Loose.
    EXPECT_EQ(answer("move_managed_boxes_into_box", into({a, folder}, projects)),
              R"({"boxes":[],"removedBoxIds":[")" + a + R"(",")" + folder + R"("],"affectedCount":2})");
    EXPECT_TRUE(fs::exists(root() / "Projects" / "a.txt"));
    EXPECT_TRUE(fs::exists(root() / "Projects" / "Loose" / "inner.md"));
    EXPECT_EQ(one("SELECT COUNT(*) FROM boxes WHERE id IN ('" + a + "', '" + folder + "')"), "0");
    EXPECT_EQ(locator_of(inner), (root() / "Projects" / "Loose" / "inner.md").string());
    EXPECT_EQ(undo_label(), "Put real managed items in a folder box");
    // Ids handed out before are forgotten.
    EXPECT_EQ(refusal("rename_managed_entry", R"({"boxId":")" + root_box + R"(","entryId":")" + old_id +
                                                  R"(","kind":"file","newName":"b.txt"})"),
              kEntryMissing);

    ok("undo_last_action");
    EXPECT_EQ(tree(), before_disk);
    EXPECT_EQ(stored(true), before_rows);
}

TEST_F(ManagedGatheringTest, AnItemAlreadyInTheFolderOnlyLosesItsBox) {
    const std::string projects = add_folder_box("Projects");
    const std::string inside = add_file_box("Projects/c.txt");
    const auto before_disk = tree();
    // c.txt already lies directly in Projects, so there is nothing to move on disk. That is no
    // refusal: the box goes, it counts as affected, and the step can be undone like any other.
    EXPECT_EQ(answer("move_managed_boxes_into_box", into({inside}, projects)),
              R"({"boxes":[],"removedBoxIds":[")" + inside + R"("],"affectedCount":1})");
    EXPECT_EQ(tree(), before_disk);
    ok("undo_last_action");
    EXPECT_EQ(one("SELECT COUNT(*) FROM boxes WHERE id = '" + inside + "'"), "1");
}

TEST_F(ManagedGatheringTest, PuttingAwayRefusals) {
    const std::string projects = add_folder_box("Projects");
    const std::string file_destination = add_file_box("dest.txt");
    const std::string a = add_file_box("a.txt");
    const std::string folder = add_folder_box("Loose");
    const std::string inner = add_file_box("Loose/inner.md");
    const std::string sub = add_folder_box("Loose/Sub");
    // high.txt stands at the same x and z one layer up, so low.txt carries it and can't be taken
    // from under it.
    const std::string low = add_file_box("low.txt", storage::GridCell{30, 0, 30});
    add_file_box("high.txt", storage::GridCell{30, 1, 30});
    const std::string unmanaged = add_unmanaged_box("Elsewhere");
    const std::string other_world = add_world("00000000-0000-7000-8000-0000000000cc", "Other");
    // This box shows the same folder as projects but in another world, so the world alone is what
    // gets it refused.
    const std::string far = add_box(root() / "Projects", records::SourceKind::Directory, std::nullopt, other_world);
    std::vector<std::string> many(25, a);
    // Written by hand, because selections() fills in the current revision and this case needs a
    // wrong one.
    const std::string stale =
        R"({"selections":[{"id":")" + a + R"(","revision":99}],"destinationBoxId":")" + projects + "\"}";
    struct Case {
        const char* what;
        std::string arguments;
        std::string record;
    };
    // The revisions are read while this list is built and must stay current until its last case,
    // which works because a refusal changes no row. In the subfolder case a.txt could move on its
    // own, but Loose can't go into Loose/Sub, and so the whole selection is refused.
    const std::vector<Case> cases = {
        {"none", into({}, projects), kInvalidSelection},
        {"25", into(many, projects), kInvalidSelection},
        {"destination selected", into({projects}, projects), kInvalidSelection},
        {"twice", into({a, a}, projects), kInvalidSelection},
        {"folder and its file", into({folder, inner}, projects), kInvalidSelection},
        {"stale revision", stale, kRevisionConflict},
        {"other world", into({far}, projects), kReadOnly},
        {"unmanaged", into({unmanaged}, projects), kReadOnly},
        {"file destination", into({a}, file_destination), kReadOnly},
        {"root selected", into({root_box}, projects), kRootProtected},
        {"carries a box", into({low}, projects), kSupportsOthers},
        {"into its own subfolder", into({a, folder}, sub), kInvalidMove},
        {"no such destination", into({a}, "nope"), kNotFound},
    };
    seed_undo_entry();
    const auto before_disk = tree();
    const std::string before_rows = stored();
    for (const Case& c : cases) {
        EXPECT_EQ(refusal("move_managed_boxes_into_box", c.arguments), c.record) << c.what;
        EXPECT_EQ(tree(), before_disk) << c.what;
        EXPECT_EQ(stored(), before_rows) << c.what;
        EXPECT_EQ(undo_label(), kEarlierChange) << c.what;
    }
    // A name taken at the destination: the items moved before go back, last first.
    write_file(root() / "Projects" / "d.txt", "taken");
    const std::string c = add_file_box("c.txt");
    const std::string d = add_file_box("d.txt");
    const std::string before_taken = stored();
    const auto disk_taken = tree();
    // a.txt and c.txt have free names in Projects and come first; d.txt then meets the file
    // written above, and one clash refuses all three.
    EXPECT_EQ(refusal("move_managed_boxes_into_box", into({a, c, d}, projects)), kDestinationExists);
    EXPECT_EQ(tree(), disk_taken);
    EXPECT_EQ(stored(), before_taken);
}

TEST_F(ManagedGatheringTest, PuttingThreeAwayIsCrashConsistent) {
    const std::string projects = add_folder_box("Projects");
    const std::string a = add_file_box("a.txt");
    const std::string b = add_file_box("b.txt");
    const std::string folder = add_folder_box("Loose");
    // Two files and a folder cover both kinds of item. This command removes box rows, so the
    // trigger that stands for a failing database step refuses the delete.
    expect_crash_consistency(
        "move_managed_boxes_into_box",
        [&] {
            return into({a, b, folder}, projects);
        },
        "CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON main.boxes BEGIN SELECT "
        "RAISE(ABORT, 'refused'); END");
}

TEST_F(ManagedGatheringTest, EntriesAreTakenOutNextToTheirBox) {
    const std::string projects = add_folder_box("Projects", storage::GridCell{10, 0, 10});
    write_file(root() / "Projects" / "x.md", "x");
    write_file(root() / "Projects" / "y.md", "y");
    fs::create_directories(root() / "Projects" / "Sub");
    const std::string nested = add_file_box("Projects/Sub/deep.md");
    const auto before_disk = tree();
    const std::string before_rows = stored(true);

    // Kept in a variable so that the very same ids can be sent a second time once they have been
    // used.
    const std::string arguments = entries_of(projects, {"x.md", "Sub", "y.md"}, root() / "Projects");
    auto change = ok("extract_managed_entries_to_world", arguments);
    // The ids of the view are forgotten: the same request again finds none of them.
    EXPECT_EQ(refusal("extract_managed_entries_to_world", arguments), kEntryMissing);
    const auto& boxes = change.root().find("boxes")->as_array();
    ASSERT_EQ(boxes.size(), 3u);
    // Expected x and z around the box at 10,10, in the order the cells are filled: one less in x,
    // one more in x, one less in z. Entries take them in selection order, so Sub, the second,
    // lands on 11,10.
    const std::vector<std::string> cells = {"9,10", "11,10", "10,9"};
    const std::vector<std::string> names = {"x.md", "Sub", "y.md"};
    for (std::size_t i = 0; i < 3; ++i) {
        const json::Value& b = boxes[i];
        EXPECT_EQ(std::to_string(b.find("gridX")->as_uint()) + "," + std::to_string(b.find("gridZ")->as_uint()),
                  cells[i]);
        EXPECT_EQ(b.find("name")->as_string(), names[i]);
        EXPECT_EQ(b.find("color")->as_string(), "#2F7664");
        EXPECT_EQ(b.find("revision")->as_uint(), 1u);
        EXPECT_EQ(b.find("gridY")->as_uint(), 0u);
        EXPECT_TRUE(b.find("managed")->as_bool());
        EXPECT_EQ(b.find("status")->as_string(), "available");
    }
    EXPECT_EQ(boxes[1].find("sourceKind")->as_string(), "directory");
    EXPECT_EQ(change.root().find("affectedCount")->as_uint(), 3u);
    EXPECT_TRUE(change.root().find("removedBoxIds")->as_array().empty());
    EXPECT_EQ(read_file(root() / "x.md"), "x");
    EXPECT_EQ(locator_of(nested), (root() / "Sub" / "deep.md").string());
    EXPECT_EQ(undo_label(), "Take real managed items out into the world");

    ok("undo_last_action");
    EXPECT_EQ(tree(), before_disk);
    EXPECT_EQ(stored(true), before_rows);
}

TEST_F(ManagedGatheringTest, FromTheWorkspaceFolderNothingMovesAndKnownSourcesAreReused) {
    write_file(root() / "top.md", "t");
    const std::string other_world = add_world("00000000-0000-7000-8000-0000000000dd", "Other");
    // The box in the other world gives top.md its source row, while the world under test doesn't
    // show the file yet.
    add_box(root() / "top.md", records::SourceKind::File, std::nullopt, other_world);
    const std::string source = one("SELECT id FROM folder_sources WHERE display_name = 'top.md'");
    const std::string revision = one("SELECT revision FROM folder_sources WHERE id = '" + source + "'");
    const auto before_disk = tree();
    auto change = ok("extract_managed_entries_to_world", entries_of(root_box, {"top.md"}, root()));
    EXPECT_EQ(tree(), before_disk);
    EXPECT_EQ(one("SELECT folder_source_id FROM boxes WHERE id = '" +
                  std::string(change.root().find("boxes")->as_array()[0].find("id")->as_string()) + "'"),
              source);
    // Reusing the known row counts as a change to it, so its revision goes up by exactly one.
    EXPECT_EQ(one("SELECT revision FROM folder_sources WHERE id = '" + source + "'"),
              std::to_string(std::stoll(revision) + 1));
    // Shown in this world now: taking it out again is refused.
    EXPECT_EQ(refusal("extract_managed_entries_to_world", entries_of(root_box, {"top.md"}, root())), kInvalidSelection);
}

TEST_F(ManagedGatheringTest, TakingOutRefusals) {
    const std::string projects = add_folder_box("Projects");
    write_file(root() / "Projects" / "x.md", "x");
    write_file(root() / "Projects" / "taken.md", "mine");
    write_file(root() / "taken.md", "top");
    fs::create_directories(root() / "Projects" / "Shown");
    add_folder_box("Projects/Shown");
    const std::string tiny = add_world("00000000-0000-7000-8000-0000000000ee", "Tiny", 1, 1);
    // This box takes position 0,0,0 of the tiny world, which leaves no free position for a box
    // taken out of it.
    const std::string cramped =
        add_box(root() / "Projects", records::SourceKind::Directory, storage::GridCell{0, 0, 0}, tiny);
    seed_undo_entry();
    const auto before_disk = tree();
    const std::string before_rows = stored();
    const auto expect_before = [&](const char* what) {
        EXPECT_EQ(tree(), before_disk) << what;
        EXPECT_EQ(stored(), before_rows) << what;
        EXPECT_EQ(undo_label(), kEarlierChange) << what;
    };
    // x.md could leave and comes first, yet it has to be in Projects still after the clash of
    // taken.md has refused both.
    EXPECT_EQ(
        refusal("extract_managed_entries_to_world", entries_of(projects, {"x.md", "taken.md"}, root() / "Projects")),
        kDestinationExists);
    expect_before("name taken at the top");
    EXPECT_EQ(refusal("extract_managed_entries_to_world", entries_of(projects, {"x.md", "Shown"}, root() / "Projects")),
              kInvalidSelection);
    expect_before("already shown in this world");
    EXPECT_EQ(refusal("extract_managed_entries_to_world", entries_of(cramped, {"x.md"}, root() / "Projects")),
              error_record("conflict",
                           "The entire direct layer does not fit in free positions in the 3D world. The "
                           "original box remains intact."));
    expect_before("no room");
    EXPECT_EQ(refusal("extract_managed_entries_to_world", R"({"boxId":")" + projects + R"(","selections":[]})"),
              kInvalidSelection);
    expect_before("none");
}

TEST_F(ManagedGatheringTest, TakingThreeOutIsCrashConsistent) {
    const std::string projects = add_folder_box("Projects");
    write_file(root() / "Projects" / "x.md", "x");
    write_file(root() / "Projects" / "y.md", "y");
    fs::create_directories(root() / "Projects" / "Sub");
    // Taking out adds box rows, so here the trigger refuses the insert. The lambda takes a new
    // view for each call, because a completed run forgets the ids it was given.
    expect_crash_consistency(
        "extract_managed_entries_to_world",
        [&] {
            return entries_of(projects, {"x.md", "y.md", "Sub"}, root() / "Projects");
        },
        "CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON main.boxes BEGIN SELECT RAISE(ABORT, 'refused'); END");
}

TEST_F(ManagedGatheringTest, AnInternetWorldRefusesBothBeforeTheirArguments) {
    show_internet_world();
    // The empty object names no box and no selection, so this record can come back only if the
    // world is checked first.
    for (const char* command : {"move_managed_boxes_into_box", "extract_managed_entries_to_world"})
        EXPECT_EQ(refusal(command, "{}"), kLocalAccessBlocked) << command;
}

}  // namespace
}  // namespace vantarel::commands
