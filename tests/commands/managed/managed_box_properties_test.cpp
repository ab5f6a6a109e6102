// The properties dialog of a managed box through the dispatcher: colour, size and the real item's name
// in one undoable change, with the item's sources following a new name.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "managed_test_support.hpp"
#include "platform/file_faults.hpp"

namespace vantarel::commands {
namespace {

using namespace testing;

// Runs one command, `update_managed_box_properties`, against boxes the base fixture registers.
// Most cases take the disk tree, the stored rows and the undo label first and compare them
// afterwards, so a refusal that changed something halfway shows up as a difference.
class ManagedBoxPropertiesTest : public ManagedCommandTest {
protected:
    // Puts the arguments together as raw text without escaping, so a caller that wants a special
    // character in `name` writes its JSON escape itself. `revision` goes in unquoted, as a number;
    // left empty, it is read from the box at the time of the call, which keeps a later call valid
    // after an earlier change raised it.
    std::string properties(const std::string& box, const std::string& name, const std::string& color = "#112233",
                           const std::string& size = "normal", std::string revision = "") {
        if (revision.empty()) revision = revision_of(box);
        return R"({"id":")" + box + R"(","name":")" + name + R"(","color":")" + color + R"(","size":")" + size +
               R"(","revision":)" + revision + "}";
    }
    // Gives a parenthesised subquery and not an id, so it stands unquoted after `id = ` and is
    // looked up when the surrounding statement runs.
    std::string source_of(const std::string& box) {
        return "(SELECT folder_source_id FROM boxes WHERE id = '" + box + "')";
    }
};

// Starts from a folder box and a second box for a file inside that folder, so the rename has to
// reach a source other than the renamed one.
TEST_F(ManagedBoxPropertiesTest, ANewNameRenamesTheItemAndItsSourcesAndUndoRenamesItBack) {
    const std::string folder = add_folder_box("Projects/Plans", storage::GridCell{3, 0, 3});
    const std::string inner = add_file_box("Projects/Plans/plan.md");
    // With an override in place, the answer `Drafts` below also shows that a new name replaces the
    // label and does not stay hidden behind it.
    exec("UPDATE boxes SET label_override = 'My plans' WHERE id = '" + folder + "'");
    // Taken before the rename, while the view still lists the file under `Projects/Plans`; the
    // lookup after the rename uses this same id.
    const std::string plan_id = ids_in(root_box, "Projects/Plans")["plan.md"];
    const std::string before_rows = stored(true);
    const auto before_disk = tree();

    // The colour is sent in lower case and comes back in upper case: `#aabbcc` is answered and
    // stored as `#AABBCC`.
    auto box = ok("update_managed_box_properties", properties(folder, "Drafts", "#aabbcc", "wide"));
    const json::Value& b = box.root();
    EXPECT_EQ(b.find("name")->as_string(), "Drafts");
    EXPECT_EQ(b.find("color")->as_string(), "#AABBCC");
    EXPECT_EQ(b.find("size")->as_string(), "wide");
    // Name, colour and size arrive in one change, so the revision moves on by one and not by
    // three.
    EXPECT_EQ(b.find("revision")->as_uint(), 2u);
    EXPECT_EQ(b.find("gridX")->as_uint(), 3u);
    EXPECT_TRUE(fs::exists(root() / "Projects" / "Drafts" / "plan.md"));
    EXPECT_EQ(one("SELECT COALESCE(label_override, 'none') || ' ' || color FROM boxes WHERE id = '" + folder + "'"),
              "none #AABBCC");
    EXPECT_EQ(name_of_source(folder), "Drafts");
    // The inner file's own name did not change, but its source stores a full path, which has to
    // move from `Projects/Plans/plan.md` to `Projects/Drafts/plan.md`. The cast makes the stored
    // locator comparable with a path string.
    EXPECT_EQ(one("SELECT CAST(locator_native AS TEXT) FROM folder_sources WHERE id = " + source_of(inner)),
              (root() / "Projects" / "Drafts" / "plan.md").string());
    EXPECT_EQ(undo_label(), "Change real managed item and appearance");
    // An id the open folder view handed out follows the rename.
    EXPECT_TRUE(ok("get_managed_entry_properties",
                   R"({"boxId":")" + root_box + R"(","entryId":")" + plan_id + R"(","kind":"file"})")
                    .root()
                    .is_object());

    ok("undo_last_action");
    // One undo must bring back the folder name, both sources, the label, the colour and the size
    // together, so the disk and the rows are compared whole.
    EXPECT_EQ(tree(), before_disk);
    EXPECT_EQ(stored(true), before_rows);
}

TEST_F(ManagedBoxPropertiesTest, TheSameNameChangesOnlyTheLook) {
    const std::string file = add_file_box("Projects/a.txt");
    exec("UPDATE boxes SET label_override = 'Label' WHERE id = '" + file + "'");
    // The source's revision stands in for "the source was not touched": a rename that ran although
    // the name is the same could raise it.
    const std::string source_revision = one("SELECT revision FROM folder_sources WHERE id = " + source_of(file));
    const auto before_disk = tree();
    auto box = ok("update_managed_box_properties", properties(file, "a.txt", "#00ff00"));
    EXPECT_EQ(box.root().find("name")->as_string(), "a.txt");
    EXPECT_EQ(box.root().find("color")->as_string(), "#00FF00");
    // Sending the item's real name drops the label even though nothing is renamed, so the box
    // shows `a.txt` again instead of `Label`.
    EXPECT_EQ(one("SELECT COALESCE(label_override, 'none') FROM boxes WHERE id = '" + file + "'"), "none");
    EXPECT_EQ(one("SELECT revision FROM folder_sources WHERE id = " + source_of(file)), source_revision);
    EXPECT_EQ(tree(), before_disk);
    // Undo of a change without a disk record only puts the rows back.
    ok("undo_last_action");
    EXPECT_EQ(one("SELECT label_override FROM boxes WHERE id = '" + file + "'"), "Label");
    EXPECT_EQ(tree(), before_disk);
}

// A name that arrived from disk with a hidden character keeps working: only a new name must show what
// it is.
TEST_F(ManagedBoxPropertiesTest, ANameFromDiskWithAHiddenCharacterKeepsItsLookChangeButCannotBeGivenAnew) {
    // U+200F is an invisible right-to-left mark. The file gets it as a real character, while the
    // arguments below carry it as a JSON escape that the parser turns into the same character.
    const std::string file = add_file_box("Projects/a\u200Fb.txt");
    auto box = ok("update_managed_box_properties", properties(file, "a\\u200Fb.txt", "#00ff00"));
    EXPECT_EQ(box.root().find("color")->as_string(), "#00FF00");
    // Here the name differs from the one on disk, so it is held to the rules for a new name and
    // refused, although the same character passed one call earlier.
    EXPECT_EQ(refusal("update_managed_box_properties", properties(file, "c\\u200Fd.txt", "#00ff00")), kInvalidName);
    EXPECT_TRUE(fs::exists(root() / "Projects" / "a\u200Fb.txt"));
}

TEST_F(ManagedBoxPropertiesTest, TheWorkspaceFolderKeepsItsNameButMayChangeItsLook) {
    // The folder's present name has to be sent back exactly, since another name would ask for a
    // rename, which the workspace folder refuses.
    const std::string own_name = name_of_source(root_box);
    auto box = ok("update_managed_box_properties", properties(root_box, own_name, "#123456", "large"));
    EXPECT_EQ(box.root().find("size")->as_string(), "large");
    // The look change above succeeded and took the undo slot. Seeding a known entry now lets the
    // check below tell whether the refusal left the slot alone.
    seed_undo_entry();
    EXPECT_EQ(refusal("update_managed_box_properties", properties(root_box, "Other")), kRootProtected);
    EXPECT_EQ(undo_label(), kEarlierChange);
    EXPECT_TRUE(fs::is_directory(root()));
}

TEST_F(ManagedBoxPropertiesTest, RefusalsComeBeforeTheDiskChanges) {
    // This box stands on the floor and carries the one placed at height 1 in the same column,
    // which the size case below needs.
    const std::string file = add_file_box("Projects/a.txt", storage::GridCell{5, 0, 5});
    write_file(root() / "Projects" / "taken.txt", "t");
    add_file_box("Projects/top.txt", storage::GridCell{5, 1, 5});  // stands on the first
    const std::string unmanaged = add_unmanaged_box("Elsewhere");
    // One more than the current revision, so it fails to match without depending on how often the
    // box was changed before.
    const std::string stale = std::to_string(std::stoll(revision_of(file)) + 1);
    struct Case {
        const char* what;
        std::string arguments;
        std::string record;
    };
    // The arguments are built once, with the revision each box has now; they stay current through
    // the loop because a refused command raises no revision. In the length case 237 letters and
    // the four bytes of `.txt` make 241. The case of the carrying box sends a free name, so that
    // its new size is what gets refused.
    const std::vector<Case> cases = {
        {"stale revision", properties(file, "b.txt", "#112233", "normal", stale), kRevisionConflict},
        {"bad colour", properties(file, "b.txt", "112233"),
         error_record("validation", "Use a color in the format #RRGGBB.")},
        {"existing name", properties(file, "taken.txt"), kDestinationExists},
        {"device name", properties(file, "CON"), kInvalidName},
        {"241 bytes", properties(file, std::string(237, 'n') + ".txt"), testing::kNameTooLong},
        {"carries a box, new size", properties(file, "b.txt", "#112233", "wide"), kSupportsOthers},
        {"unmanaged", properties(unmanaged, "b", "#112233"), kReadOnly},
        {"no such box", properties("00000000-0000-4000-8000-000000000000", "b", "#112233", "normal", "1"), kNotFound},
    };
    seed_undo_entry();
    // Taken after the undo entry is seeded and before the first case, so each refusal is measured
    // against the same state and a trace left by one case also fails those after it.
    const auto before_disk = tree();
    const std::string before_rows = stored();
    for (const Case& c : cases) {
        EXPECT_EQ(refusal("update_managed_box_properties", c.arguments), c.record) << c.what;
        EXPECT_EQ(undo_label(), kEarlierChange) << c.what;
        EXPECT_EQ(tree(), before_disk) << c.what;
        EXPECT_EQ(stored(), before_rows) << c.what;
    }
    // The same box may still be renamed while it carries one, as long as its size stays.
    ok("update_managed_box_properties", properties(file, "b.txt"));
    EXPECT_TRUE(fs::exists(root() / "Projects" / "b.txt"));

    // The file is called `b.txt` by now. Only the mention of the field is checked, not the whole
    // sentence.
    EXPECT_NE(refusal("update_managed_box_properties", properties(file, "c", "#112233", "huge")).find("size"),
              std::string::npos);
    // Comes last, because without a workspace folder the cases above would be answered with this
    // refusal instead of their own.
    state->managed_root.reset();
    EXPECT_EQ(refusal("update_managed_box_properties", properties(file, "c.txt")), kRootRequired);
}

// Crash consistency: each disk step failing, the database step failing, and the way back failing too.
TEST_F(ManagedBoxPropertiesTest, AFailedStepLeavesItemRowsAndUndoAsBefore) {
    const std::string file = add_file_box("Projects/a.txt");
    seed_undo_entry();
    const auto before_disk = tree();
    const std::string before_rows = stored();
    // The three things a failed command may not change, gathered so that each failing disk step is
    // held to the same state.
    const auto expect_before = [&](const std::string& what) {
        EXPECT_EQ(tree(), before_disk) << what;
        EXPECT_EQ(stored(), before_rows) << what;
        EXPECT_EQ(undo_label(), kEarlierChange) << what;
    };
    unsigned disk_steps = 0;
    // Each round lets `step` disk changes through and fails the next one. If the command makes
    // three changes, rounds 0, 1 and 2 fail and round 3 meets no fault, so `disk_steps` becomes 3,
    // the number of changes on the way forward.
    for (unsigned step = 0;; ++step) {
        dispatch::Reply reply;
        unsigned failures = 0;
        {
            // The fault ends with this block, before the undo below makes disk changes of its own.
            platform::ScopedFileFault fault(platform::FileFault{platform::FileStep::AnyChange, EIO, {}, step, true});
            reply = call("update_managed_box_properties", properties(file, "b.txt"));
            failures = fault.failures();
        }
        if (failures == 0) {
            ASSERT_TRUE(reply.resolved) << reply.json;
            disk_steps = step;
            // Brings the name back to `a.txt`, since the steps after the loop rename the same file
            // again.
            ok("undo_last_action");
            break;
        }
        EXPECT_FALSE(reply.resolved) << step;
        expect_before("disk step " + std::to_string(step));
    }
    // The undo above used up the slot, so it needs a known entry again before the next failures.
    seed_undo_entry();
    const std::string restored_rows = stored();  // undo keeps what was seen of availability

    // Lets the disk rename succeed and refuses the row update after it, so the command has to
    // rename the file back by itself. The trigger is not dropped: the last part of the test relies
    // on it too.
    exec("CREATE TEMP TRIGGER refuse_box BEFORE UPDATE ON main.boxes BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_NE(refusal("update_managed_box_properties", properties(file, "b.txt")).find("\"code\":\"database\""),
              std::string::npos);
    EXPECT_EQ(tree(), before_disk);
    EXPECT_EQ(stored(), restored_rows);
    EXPECT_EQ(undo_label(), kEarlierChange);
    {
        // Skips exactly the changes of the way forward. The trigger then refuses the rows, and the
        // next disk change, the first of the way back, meets the fault.
        platform::ScopedFileFault fault(platform::FileFault{platform::FileStep::AnyChange, EIO, {}, disk_steps, true});
        EXPECT_EQ(refusal("update_managed_box_properties", properties(file, "b.txt")), kRestoreFailed);
    }
    EXPECT_TRUE(fs::exists(root() / "Projects" / "b.txt"));  // left where the failed way back stopped
    // The file keeps its new name but the rows keep the old one, which is why this outcome has an
    // answer of its own and is not reported as an ordinary database error.
    EXPECT_EQ(stored(), restored_rows);
    EXPECT_EQ(undo_label(), kEarlierChange);
}

TEST_F(ManagedBoxPropertiesTest, AnInternetWorldRefusesItBeforeItsArguments) {
    show_internet_world();
    // `{}` has neither id nor revision. An answer about blocked local access instead of a missing
    // field shows that the world is checked first.
    EXPECT_EQ(refusal("update_managed_box_properties", "{}"), kLocalAccessBlocked);
}

}  // namespace
}  // namespace vantarel::commands
