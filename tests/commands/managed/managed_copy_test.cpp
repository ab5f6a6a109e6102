// Copying real items and packing or unpacking archives through the dispatcher: a managed box's item
// beside itself, an outside item into the workspace folder, selected folder-view entries, a ZIP into a
// new folder and a folder into a new ZIP. Each is one undo step whose undo also takes the new item away,
// and whichever step fails, the disk, the rows and the undo slot stay as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands/managed/managed_test_support.hpp"
#include "commands/worlds/switching/switch_test_support.hpp"
#include "platform/file_faults.hpp"
#include "storage/registration/source_registration.hpp"
#include "support/raw_zip_writer.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using testing::error_record;
using testing::kEntryMissing;
using testing::kInvalidSelection;
using testing::kReadOnly;
using testing::kRestoreFailed;
using testing::kRevisionConflict;
using testing::kRollbackUnsafe;
using testing::kRootProtected;
using testing::kRootRequired;
using testing::kUnsafePath;
using testing::read_file;
using testing::write_file;

// These records are compared whole, code and sentence both, so a changed wording fails the tests
// that expect it.
const std::string kUnsupportedArchive =
    error_record("unsupported", "Only a .zip file can be extracted to a managed box.");
const std::string kInvalidArchive = error_record(
    "validation", "This ZIP is damaged or contains an unsafe path, link, duplicate, or unsupported entry.");
const std::string kArchiveSourceRequired = error_record(
    "validation", "Create a ZIP only from an available managed folder box inside the active Vantarel workspace.");
const std::string kSourceMissing =
    error_record("source_missing", "The registered source no longer exists at this location.");
const std::string kRoomFull = error_record("conflict", "There are no free grid positions left in this room.");

// Lays out a small workspace folder and an outside folder, registers boxes for them, and gives the
// tests two views of the state: `tree()` for the disk and `stored()` for the rows. A refusal is
// checked by seeding a known undo entry, taking a `Before`, running the command and calling
// `expect_unchanged`. A success is checked by undoing it and comparing with the `Before` again.
class ManagedCopyTest : public testing::WorldSwitchTest {
protected:
    // Builds `Projects/Plans` with a file and a subfolder and `Projects/Report.txt` inside the
    // workspace, and a folder `Notes` and a file `Notes.md` outside it. The items exist before
    // they are registered, and the base class is set up first because it provides the workspace
    // folder and the database used here.
    void SetUp() override {
        WorldSwitchTest::SetUp();
        root_box = register_box(root(), true, records::SourceKind::Directory);
        fs::create_directories(root() / "Projects" / "Plans" / "Drafts");
        write_file(root() / "Projects" / "Plans" / "a.txt", "alpha");
        write_file(root() / "Projects" / "Plans" / "Drafts" / "b.txt", "beta");
        write_file(root() / "Projects" / "Report.txt", "report");
        plans_box = register_box(root() / "Projects" / "Plans", true, records::SourceKind::Directory);
        report_box = register_box(root() / "Projects" / "Report.txt", true, records::SourceKind::File);
        projects_box = register_box(root() / "Projects", true, records::SourceKind::Directory);
        fs::create_directories(outside() / "Notes");
        write_file(outside() / "Notes" / "n.md", "note");
        write_file(outside() / "Notes.md", "# Notes");
        notes_box = register_box(outside() / "Notes", false, records::SourceKind::Directory);
        notes_file_box = register_box(outside() / "Notes.md", false, records::SourceKind::File);
    }

    // Dereferences the optional, so it may not be called after a test resets `managed_root`. The
    // tests that do so afterwards use only box ids and the database.
    fs::path root() { return *state->managed_root; }
    fs::path outside() { return dir / "outside"; }

    // Places the box in the home world. On failure it records the error and returns a made-up id,
    // so the test goes on to fail with a readable message instead of reading a result that is not
    // there.
    std::string register_box(const fs::path& path, bool managed, records::SourceKind kind) {
        storage::SourceRegistration registration{path, home, kind, managed, {}, {}};
        auto registered = storage::register_folder_source(state->managed_root, db(), registration);
        EXPECT_TRUE(registered) << path << ": " << registered.error().log_text();
        return registered ? registered->box_id : "<none>";
    }
    std::string revision_of(const std::string& box) {
        return one("SELECT revision FROM boxes WHERE id = '" + box + "'");
    }
    // Uses the box's current revision unless one is given. The value is pasted in unquoted, so a
    // case can send a wrong number.
    std::string box_args(const std::string& box, const std::string& revision = "") {
        return R"({"id":")" + box + R"(","revision":)" + (revision.empty() ? revision_of(box) : revision) + "}";
    }
    // Leaves the height out: the result is `x,z`.
    std::string cell_of(const std::string& box) {
        return one("SELECT grid_x || ',' || grid_z FROM boxes WHERE id = '" + box + "'");
    }

    // The ids a box's folder view hands out, by name; "." is the viewed folder itself.
    std::map<std::string, std::string> view_ids(const std::string& box, const std::string& directory = "null") {
        // `directory` is pasted in as JSON, so it is either `null` for the box's own folder or an
        // id that already has its quotes.
        auto view = ok("get_folder_view", R"({"boxId":")" + box + R"(","directoryId":)" + directory + "}");
        std::map<std::string, std::string> ids;
        ids["."] = std::string(view.root().find("directoryId")->as_string());
        for (const char* list : {"folders", "files"})
            for (const auto& entry : view.root().find(list)->as_array())
                ids[std::string(entry.find("name")->as_string())] = std::string(entry.find("id")->as_string());
        return ids;
    }
    // Keeps the order of the pairs, on which the test with a failing third copy depends. The comma
    // is left out only while the text is still the opening bracket, one character long.
    static std::string selection(const std::vector<std::pair<std::string, std::string>>& picked) {
        std::string out = "[";
        for (const auto& [id, kind] : picked)
            out += std::string(out.size() > 1 ? "," : "") + R"({"id":")" + id + R"(","kind":")" + kind + "\"}";
        return out + "]";
    }
    std::string entries_args(const std::string& box, const std::string& selections) {
        return R"({"boxId":")" + box + R"(","selections":)" + selections + "}";
    }

    // Every source and box as a copy could change them; a source's availability is left out, since a
    // check records it even when the command then fails.
    std::string stored() {
        std::string out;
        // The locator is read as hex, so a path is compared byte by byte whatever characters it
        // holds. Sorting by id makes two calls on the same rows give the same text.
        for (const auto& row : rows("SELECT id, platform, hex(locator_native), display_name, source_kind, managed, "
                                    "revision FROM folder_sources ORDER BY id"))
            out += row + ";";
        for (const auto& row : rows("SELECT id, room_id, folder_source_id, grid_x, grid_y, grid_z, revision, color "
                                    "FROM boxes ORDER BY id"))
            out += row + ";";
        return out;
    }
    // Every entry below the workspace folder (its own metadata folder aside) and outside it, with content.
    std::vector<std::string> tree() {
        // A folder is listed with a trailing slash and a file with its content, as in
        // `Projects/Plans/a.txt=alpha`, so an overwritten file shows as well as an added or lost
        // one.
        std::vector<std::string> out;
        for (const fs::path& top : {root(), outside()})
            for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
                // Skips a folder of this name at whatever depth it occurs, without entering it.
                // What is left in the staging folder is therefore invisible here and has its own
                // check in `staging_empty()`.
                if (it->path().filename() == ".vantarel") {
                    it.disable_recursion_pending();
                    continue;
                }
                // Relative to the folder that holds both the workspace and the outside folder, so
                // equal names on the two sides stay apart.
                const std::string name = it->path().lexically_relative(dir.path()).string();
                out.push_back(it->is_directory() ? name + "/" : name + "=" + read_file(it->path()));
            }
        // Directory iteration has no defined order, and two listings of the same disk must compare
        // equal.
        std::sort(out.begin(), out.end());
        return out;
    }
    // No half-made copy is left where copies are built.
    bool staging_empty() {
        // A staging folder that was never made counts as empty too.
        const fs::path staging = root() / ".vantarel" / "staging";
        return !fs::exists(staging) || fs::is_empty(staging);
    }

    // Disk and rows at one moment. The undo label is not part of it, because `expect_unchanged`
    // compares that with the seeded entry.
    struct Before {
        std::vector<std::string> tree;
        std::string rows;
    };
    Before before() { return {tree(), stored()}; }
    // Needs `seed_undo_entry()` to have run before the command; otherwise the undo check fails
    // even when the command changed nothing.
    void expect_unchanged(const Before& was, const std::string& what) {
        EXPECT_EQ(tree(), was.tree) << what;
        EXPECT_EQ(stored(), was.rows) << what;
        EXPECT_EQ(undo_label(), testing::kEarlierChange) << what;
        EXPECT_TRUE(staging_empty()) << what;
    }

    // Fails the first, second, ... disk change of the command in turn until none is left to fail. A
    // failed command leaves the before-state; one that still succeeds (the failed step was the clearing
    // of its own staging folder, which start-up clears later) is undone to it again.
    void sweep_disk_steps(const std::string& command, const std::string& fixed_arguments,
                          const std::function<std::string()>& fresh_arguments = {}) {
        // `fixed_arguments` carries one revision through the whole sweep. That works because a
        // failure leaves the box's revision alone and a success is undone to the same rows, which
        // `stored()` checks, revision included.
        seed_undo_entry();
        const Before was = before();
        unsigned step = 0;
        // Round `step` lets that many disk changes through and fails the next. With five changes,
        // rounds 0 to 4 meet the fault, round 5 does not and ends the loop, and `step` is then 6.
        // The bound of 200 keeps a command that goes on meeting the fault from looping for ever.
        for (bool more = true; more && step < 200; ++step) {
            dispatch::Reply reply;
            {
                platform::ScopedFileFault fault(
                    platform::FileFault{platform::FileStep::AnyChange, EIO, {}, step, true});
                // Undo forgets the folder view's ids: a selection is asked for again.
                const std::string arguments = fresh_arguments ? fresh_arguments() : fixed_arguments;
                reply = call(command, arguments);
                // Counts whether the fault was met and not whether the command failed, since a
                // command can meet it and still succeed.
                more = fault.failures() > 0;
            }
            const std::string what = command + " step " + std::to_string(step) + ": " + reply.json.substr(0, 200);
            if (!reply.resolved) {
                EXPECT_NE(reply.json.find(R"("code":"io")"), std::string::npos) << what;
                expect_unchanged(was, what);
                // The seeded undo entry is still in its slot after a failure, so the next round
                // can start without seeding again.
                continue;
            }
            // Also reached by the last round, which met no fault at all, so a plain success is
            // undone and compared as well.
            ok("undo_last_action");
            EXPECT_EQ(tree(), was.tree) << what;
            EXPECT_EQ(stored(), was.rows) << what;
            // Clears what the failed clean-up may have left, so that the emptiness check of a
            // later round does not count it.
            fs::remove_all(root() / ".vantarel" / "staging");
            // The command and its undo have replaced the seeded entry, and the next failing round
            // compares the label with it.
            seed_undo_entry();
        }
        EXPECT_LT(step, 200u) << command << " kept failing";
        EXPECT_GT(step, 4u) << command;  // staging, copy, publish and flushes were each failed once
    }

    // Boxes that `SetUp` places in the home world. The first four show managed items inside the
    // workspace folder, the two `notes` boxes show unmanaged items outside it.
    std::string root_box, plans_box, report_box, projects_box, notes_box, notes_file_box;
};

TEST_F(ManagedCopyTest, AManagedFolderIsCopiedBesideItselfWithABoxOfItsOwnAndUndoTakesBothAway) {
    // Taken without seeding an undo entry, as only the disk and the rows are compared after the
    // undo.
    const Before was = before();
    auto box = ok("copy_managed_box", box_args(plans_box));
    const json::Value& b = box.root();
    const std::string copy_box(b.find("id")->as_string());
    // `Plans` is taken by the original, so the copy beside it gets the first free number.
    EXPECT_EQ(b.find("name")->as_string(), "Plans (1)");
    EXPECT_EQ(b.find("roomId")->as_string(), home);
    EXPECT_EQ(b.find("color")->as_string(), "#2F7664");
    EXPECT_EQ(b.find("size")->as_string(), "normal");
    EXPECT_EQ(b.find("gridY")->as_uint(), 0u);
    EXPECT_EQ(b.find("revision")->as_uint(), 1u);
    EXPECT_EQ(b.find("sourceKind")->as_string(), "directory");
    EXPECT_TRUE(b.find("managed")->as_bool());
    EXPECT_EQ(read_file(root() / "Projects" / "Plans (1)" / "a.txt"), "alpha");
    EXPECT_EQ(read_file(root() / "Projects" / "Plans (1)" / "Drafts" / "b.txt"), "beta");
    // Joins the two columns into one text: `1` for managed, followed by the kind.
    EXPECT_EQ(one("SELECT managed || source_kind FROM folder_sources WHERE id = (SELECT folder_source_id FROM boxes "
                  "WHERE id = '" +
                  copy_box + "')"),
              "1directory");
    EXPECT_EQ(undo_label(), "Copy real managed item");

    // The undo answers with the label of the step it took back, the same one the copy had put in
    // the slot.
    EXPECT_EQ(ok("undo_last_action").root().find("label")->as_string(), "Copy real managed item");
    EXPECT_EQ(tree(), was.tree);
    EXPECT_EQ(stored(), was.rows);
}

TEST_F(ManagedCopyTest, AFileCopyTakesTheNextFreeNumberAndAnEditedCopyIsNotUndone) {
    auto first = ok("copy_managed_box", box_args(report_box));
    EXPECT_EQ(first.root().find("name")->as_string(), "Report (1).txt");
    EXPECT_EQ(first.root().find("sourceKind")->as_string(), "file");
    // Copies the copy. The number is counted on from `Report (1).txt`, giving `Report (2).txt` and
    // not a second number behind the first.
    auto second = ok("copy_managed_box", box_args(std::string(first.root().find("id")->as_string())));
    EXPECT_EQ(second.root().find("name")->as_string(), "Report (2).txt");
    EXPECT_EQ(read_file(root() / "Projects" / "Report (2).txt"), "report");

    // The copy now holds something the command did not write, so taking it away would lose that
    // content; the undo has to refuse.
    write_file(root() / "Projects" / "Report (2).txt", "edited");
    EXPECT_EQ(refusal("undo_last_action", "{}"), kRollbackUnsafe);
    EXPECT_EQ(read_file(root() / "Projects" / "Report (2).txt"), "edited");
    // The refused undo keeps its step in the slot instead of using it up.
    EXPECT_EQ(undo_label(), "Copy real managed item");
}

// An earlier item at the copy's path left its source and box behind; the copy takes the row over and the
// answer is the box the command placed, beside the copied one, not the older box.
TEST_F(ManagedCopyTest, TheAnswerIsTheNewBoxEvenWhereTheCopysPathHadASourceBefore) {
    // Exists just long enough to be registered. Deleting it on disk leaves its source and box rows
    // behind and makes the name `Plans (1)` free again for the copy.
    fs::create_directory(root() / "Projects" / "Plans (1)");
    const std::string older = register_box(root() / "Projects" / "Plans (1)", true, records::SourceKind::Directory);
    fs::remove(root() / "Projects" / "Plans (1)");
    // Puts the older box at 1,1 and the copied one at 9,9, so the position of the answered box
    // tells which of the two it was placed for.
    exec("UPDATE boxes SET grid_x = 1, grid_z = 1 WHERE id = '" + older + "'");
    exec("UPDATE boxes SET grid_x = 9, grid_z = 9 WHERE id = '" + plans_box + "'");

    auto box = ok("copy_managed_box", box_args(plans_box));
    const std::string answered(box.root().find("id")->as_string());
    EXPECT_NE(answered, older);
    EXPECT_EQ(box.root().find("name")->as_string(), "Plans (1)");
    // Both boxes hang on one source row: the copy took over the row of its path instead of adding
    // a second one for it.
    EXPECT_EQ(
        one("SELECT COUNT(*) FROM boxes WHERE folder_source_id = (SELECT folder_source_id FROM boxes WHERE id = '" +
            older + "')"),
        "2");
    const std::string cell = cell_of(answered);
    const int x = std::stoi(cell.substr(0, cell.find(','))), z = std::stoi(cell.substr(cell.find(',') + 1));
    // Counts steps along both axes. The older box is 8 + 8 = 16 steps away from 9,9, so a limit of
    // 2 cannot be met by answering with that one.
    EXPECT_LE(std::abs(x - 9) + std::abs(z - 9), 2) << cell;
}

TEST_F(ManagedCopyTest, BoxRefusalsComeBeforeAnyCopyAndKeepTheEarlierUndoStep) {
    fs::create_directories(root() / "Linked");
    // The link stands inside an otherwise ordinary managed folder, so the refusal has to come from
    // looking through the tree and names the link it found.
    fs::create_symlink(outside() / "Notes", root() / "Linked" / "inside");
    const std::string linked_box = register_box(root() / "Linked", true, records::SourceKind::Directory);
    // An empty `record` marks a case whose whole sentence is not fixed here; only the field's name
    // has to appear in the answer.
    struct Case {
        const char* what;
        std::string command;
        std::string arguments;
        std::string record;
    };
    const std::string no_box = "00000000-0000-4000-8000-000000000000";
    const std::vector<Case> cases = {
        {"stale revision", "copy_managed_box", box_args(plans_box, "7"), kRevisionConflict},
        {"outside box", "copy_managed_box", box_args(notes_box), kReadOnly},
        {"workspace folder", "copy_managed_box", box_args(root_box), kRootProtected},
        {"link in the tree", "copy_managed_box", box_args(linked_box), testing::link_inside("inside")},
        {"no such box", "copy_managed_box", box_args(no_box, "1"), testing::kNotFound},
        {"external: stale revision", "copy_external_box_to_managed", box_args(notes_box, "7"), kRevisionConflict},
        {"external: managed box", "copy_external_box_to_managed", box_args(plans_box), kReadOnly},
        {"external: no such box", "copy_external_box_to_managed", box_args(no_box, "1"), testing::kNotFound},
        {"revision not an integer", "copy_managed_box", R"({"id":")" + plans_box + R"(","revision":1.5})", ""},
    };
    // Seeded after the table is built and before the state is taken, so each case is held to the
    // same starting point.
    seed_undo_entry();
    const Before was = before();
    for (const Case& c : cases) {
        const std::string refused = refusal(c.command, c.arguments);
        if (c.record.empty())
            EXPECT_NE(refused.find("revision"), std::string::npos) << c.what << ": " << refused;
        else
            EXPECT_EQ(refused, c.record) << c.what;
        // Run after each case and not once at the end, so a change is reported with the case that
        // made it.
        expect_unchanged(was, c.what);
    }
}

TEST_F(ManagedCopyTest, AnOutsideItemIsCopiedIntoTheWorkspaceFolderAlwaysWithANumber) {
    auto file = ok("copy_external_box_to_managed", box_args(notes_file_box));
    // Nothing in the workspace folder is called `Notes.md`, yet the copy is numbered: a copy from
    // outside does not take the bare name even when it is free.
    EXPECT_EQ(file.root().find("name")->as_string(), "Notes (1).md");
    EXPECT_TRUE(file.root().find("managed")->as_bool());
    EXPECT_EQ(read_file(root() / "Notes (1).md"), "# Notes");
    EXPECT_EQ(undo_label(), "Copy external item into managed folder");
    // The outside box is unchanged by the first copy, so it can be copied again, and the next free
    // number is 2.
    EXPECT_EQ(ok("copy_external_box_to_managed", box_args(notes_file_box)).root().find("name")->as_string(),
              "Notes (2).md");
    auto folder = ok("copy_external_box_to_managed", box_args(notes_box));
    // The folder starts at 1 again, since `Notes (1)` and `Notes (1).md` are different names.
    EXPECT_EQ(folder.root().find("name")->as_string(), "Notes (1)");
    EXPECT_EQ(read_file(root() / "Notes (1)" / "n.md"), "note");

    // The outside items, their boxes and sources stay as they were.
    EXPECT_EQ(read_file(outside() / "Notes.md"), "# Notes");
    // The copy gets a managed source of its own; the source of the outside item is not turned into
    // a managed one.
    EXPECT_EQ(one("SELECT managed FROM folder_sources WHERE id = (SELECT folder_source_id FROM boxes WHERE id = '" +
                  notes_box + "')"),
              "0");
    // Takes back the latest of the three copies only, which is why the second file copy is still
    // there.
    ok("undo_last_action");
    EXPECT_FALSE(fs::exists(root() / "Notes (1)"));
    EXPECT_TRUE(fs::exists(root() / "Notes (2).md"));
}

// A folder that is a workspace root of its own (it holds the metadata folder, as the copy an older import
// left does) is copied and packed with the user's content only: the workspace's metadata, Trash and world
// content stay behind, while folders of those names deeper down go along.
TEST_F(ManagedCopyTest, AWorkspaceRootIsCopiedAndPackedWithoutTheWorkspacesOwnFolders) {
    // Makes a folder look like a workspace, with one file in each kind of folder. The name `Trash`
    // appears twice, at the top and below `Notes`, because only the top one counts as the
    // workspace's own.
    const auto make_workspace = [&](const fs::path& top) {
        for (const char* folder : {".vantarel", "Trash", "local-worlds/w", "Notes/Trash"})
            fs::create_directories(top / folder);
        write_file(top / ".vantarel" / "installation.json", "{}");
        write_file(top / "Trash" / "deleted.txt", "gone");
        write_file(top / "local-worlds" / "w" / "world.txt", "world");
        write_file(top / "Notes" / "a.txt", "alpha");
        write_file(top / "Notes" / "Trash" / "kept.txt", "kept");
    };
    // Unlike `tree()`, this lists a metadata folder too if there is one, so a copy that took it
    // along would fail the comparison.
    const auto names_below = [&](const fs::path& top) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(top))
            names.push_back(entry.path().lexically_relative(top).generic_string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // What has to be left of the example: `Trash`, `local-worlds` and the metadata folder are gone
    // from the top, while `Notes/Trash` and its file are kept.
    const std::vector<std::string> kept = {"Notes", "Notes/Trash", "Notes/Trash/kept.txt", "Notes/a.txt"};

    // Registered first: a folder already holding a metadata folder is no source one can choose.
    fs::create_directories(root() / "Projects" / "Nested");
    const std::string nested_box = register_box(root() / "Projects" / "Nested", true, records::SourceKind::Directory);
    make_workspace(root() / "Projects" / "Nested");
    ok("copy_managed_box", box_args(nested_box));
    EXPECT_EQ(names_below(root() / "Projects" / "Nested (1)"), kept);

    // Extracting the archive again is how its content is inspected. The result lands directly in
    // the workspace folder under the archive's name without the extension, so it does not meet
    // `Projects/Nested`.
    ok("create_zip_from_managed_box", box_args(nested_box));
    ok("extract_zip_to_managed_box",
       box_args(register_box(root() / "Projects" / "Nested.zip", true, records::SourceKind::File)));
    EXPECT_EQ(names_below(root() / "Nested"), kept);
}

// The numbering goes on above the copied folder's own number, past every number already taken.
TEST_F(ManagedCopyTest, ANumberedNewFolderContinuesPastTheTakenNumbers) {
    fs::create_directories(outside() / "NewFolder(3)");
    // Takes the numbers 4 to 7. Counting goes on from the copied folder's 3, finds those four in
    // use and stops at 8.
    for (int n = 4; n <= 7; ++n) fs::create_directories(root() / ("NewFolder(" + std::to_string(n) + ")"));
    const std::string box = register_box(outside() / "NewFolder(3)", false, records::SourceKind::Directory);
    EXPECT_EQ(ok("copy_external_box_to_managed", box_args(box)).root().find("name")->as_string(), "NewFolder(8)");
}

TEST_F(ManagedCopyTest, AVanishedOutsideItemIsMissingBeforeTheWorkspaceIsAskedFor) {
    // Only the folder is removed. `Notes.md` stays, because the second half of the test needs an
    // outside item that still exists.
    fs::remove_all(outside() / "Notes");
    seed_undo_entry();
    EXPECT_EQ(refusal("copy_external_box_to_managed", box_args(notes_box)), kSourceMissing);
    // The refused command has recorded what it saw. This is the column that `stored()` leaves out,
    // since it may change even when nothing else does.
    EXPECT_EQ(one("SELECT status FROM folder_sources WHERE id = (SELECT folder_source_id FROM boxes WHERE id = '" +
                  notes_box + "')"),
              "missing");
    // With no workspace folder two things are wrong for the vanished folder, and the missing
    // source is the one answered. The file that still exists gets the answer about the workspace
    // folder.
    state->managed_root.reset();
    EXPECT_EQ(refusal("copy_external_box_to_managed", box_args(notes_box)), kSourceMissing);
    EXPECT_EQ(refusal("copy_external_box_to_managed", box_args(notes_file_box)), kRootRequired);
    EXPECT_EQ(refusal("copy_managed_box", box_args(plans_box)), kRootRequired);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

// No free cell: the registration fails and the copy is taken away again.
TEST_F(ManagedCopyTest, AFullRoomTakesTheCopyAwayAgain) {
    // A room small enough to be filled by registering boxes one at a time.
    const std::string small = add_world("00000000-0000-4000-8000-0000000000aa", "Small", 10, 10);
    // Returns an empty string on failure without recording an error, because the loop below uses
    // the failure as its end.
    const auto place = [&](const fs::path& path, bool managed, records::SourceKind kind) {
        storage::SourceRegistration registration{path, small, kind, managed, {}, {}};
        auto registered = storage::register_folder_source(state->managed_root, db(), registration);
        return registered ? registered->box_id : std::string();
    };
    // The two boxes to copy from are placed first, while the room still has space for them.
    const std::string plans_here = place(root() / "Projects" / "Plans", true, records::SourceKind::Directory);
    const std::string notes_here = place(outside() / "Notes", false, records::SourceKind::Directory);
    // One folder may have many boxes, so the same one is registered again and again until no cell
    // is free and the registration is refused.
    while (!place(root() / "Projects", true, records::SourceKind::Directory).empty()) {
    }
    seed_undo_entry();
    const Before full = before();
    // The copy is on disk before its box is registered, so this refusal comes late and the command
    // has to remove what it made.
    EXPECT_EQ(refusal("copy_managed_box", box_args(plans_here)), kRoomFull);
    EXPECT_EQ(refusal("copy_external_box_to_managed", box_args(notes_here)), kRoomFull);
    // One check covers both commands: a copy left behind by either would show in the tree.
    expect_unchanged(full, "full room");
}

TEST_F(ManagedCopyTest, SelectedEntriesAreCopiedBesideThemselvesWithoutRows) {
    auto ids = view_ids(projects_box);
    const Before was = before();
    // The answer is the number of copies made, not a box, as the copies get none.
    EXPECT_EQ(answer("copy_managed_entries",
                     entries_args(projects_box, selection({{ids["Plans"], "directory"}, {ids["Report.txt"], "file"}}))),
              "2");
    EXPECT_EQ(read_file(root() / "Projects" / "Plans (1)" / "Drafts" / "b.txt"), "beta");
    EXPECT_EQ(read_file(root() / "Projects" / "Report (1).txt"), "report");
    // The rows are the same after the copy as before it: neither a source nor a box was added.
    EXPECT_EQ(stored(), was.rows);
    EXPECT_EQ(undo_label(), "Copy real managed items");
    // Both copies belong to one undo step, so a single undo is enough to remove them.
    ok("undo_last_action");
    EXPECT_EQ(tree(), was.tree);
}

TEST_F(ManagedCopyTest, TwentyFourEntriesAreCopied) {
    fs::create_directory(root() / "Many");
    // The names run from `f10.txt` to `f33.txt`, each file holding its own index, so the last one,
    // made at index 23, can be recognised by its content.
    for (int i = 0; i < 24; ++i)
        write_file(root() / "Many" / ("f" + std::to_string(10 + i) + ".txt"), std::to_string(i));
    const std::string many = register_box(root() / "Many", true, records::SourceKind::Directory);
    auto ids = view_ids(many);
    std::vector<std::pair<std::string, std::string>> all;
    for (int i = 0; i < 24; ++i) all.push_back({ids["f" + std::to_string(10 + i) + ".txt"], "file"});
    // The largest selection shown to be accepted; the refusals in the next test include one of 25.
    EXPECT_EQ(answer("copy_managed_entries", entries_args(many, selection(all))), "24");
    EXPECT_EQ(read_file(root() / "Many" / "f33 (1).txt"), "23");
}

TEST_F(ManagedCopyTest, SelectionRefusalsComeBeforeAnyCopy) {
    // One view of Plans hands out its own id, its breadcrumbs' and its entries'.
    auto view = ok("get_folder_view", R"({"boxId":")" + projects_box + R"(","directoryId":null})");
    // Opens `Plans` through the box of `Projects`, which has no other folder, so the first entry
    // is the right one. The ids below therefore belong to the `Projects` box, though `Plans` has a
    // box too.
    auto plans_view = ok("get_folder_view",
                         R"({"boxId":")" + projects_box + R"(","directoryId":")" +
                             std::string(view.root().find("folders")->as_array()[0].find("id")->as_string()) + "\"}");
    const std::string plans(plans_view.root().find("directoryId")->as_string());
    std::string a_txt, drafts;
    for (const auto& f : plans_view.root().find("files")->as_array())
        if (f.find("name")->as_string() == "a.txt") a_txt = std::string(f.find("id")->as_string());
    for (const auto& f : plans_view.root().find("folders")->as_array())
        if (f.find("name")->as_string() == "Drafts") drafts = std::string(f.find("id")->as_string());
    std::vector<std::pair<std::string, std::string>> twenty_five(25, {a_txt, "file"});
    const std::string invalid_entry =
        error_record("validation", "This folder location is no longer valid. Open the box again.");
    struct Case {
        const char* what;
        std::string arguments;
        std::string record;
    };
    // The selection with `Plans` and its own `a.txt` is refused because the file would be copied
    // twice. The case of the other box sends an id that the `Projects` box handed out, and ids are
    // only good with the box they came from, even though `plans_box` shows the very same folder.
    const std::vector<Case> cases = {
        {"none", entries_args(projects_box, "[]"), kInvalidSelection},
        {"25", entries_args(projects_box, selection(twenty_five)), kInvalidSelection},
        {"repeated", entries_args(projects_box, selection({{a_txt, "file"}, {a_txt, "file"}})), kInvalidSelection},
        {"folder and its file", entries_args(projects_box, selection({{a_txt, "file"}, {plans, "directory"}})),
         kInvalidSelection},
        {"unknown id", entries_args(projects_box, selection({{"00000000-0000-4000-8000-000000000000", "file"}})),
         kEntryMissing},
        {"wrong kind", entries_args(projects_box, selection({{drafts, "file"}})), invalid_entry},
        {"another box's entry", entries_args(plans_box, selection({{a_txt, "file"}})), invalid_entry},
        {"outside box", entries_args(notes_box, selection({{a_txt, "file"}})), kReadOnly},
        {"file box", entries_args(report_box, selection({{a_txt, "file"}})), kReadOnly},
    };
    seed_undo_entry();
    // Taken once for the whole table; since no case may change anything, it also holds for the
    // last one.
    const Before was = before();
    for (const Case& c : cases) {
        EXPECT_EQ(refusal("copy_managed_entries", c.arguments), c.record) << c.what;
        expect_unchanged(was, c.what);
    }
    // Siblings whose names share a beginning go together.
    fs::create_directory(root() / "Projects" / "Plans" / "Draft");
    // The folder was made after the earlier view, so a new one is needed to get its id. `Draft` is
    // the beginning of `Drafts` but does not contain it, so the check for nested selections has to
    // compare whole path parts and not leading characters.
    auto again = view_ids(projects_box, "\"" + plans + "\"");
    EXPECT_EQ(
        answer("copy_managed_entries",
               entries_args(projects_box, selection({{again["Draft"], "directory"}, {again["Drafts"], "directory"}}))),
        "2");
}

// When the third of three copies fails, the two made before it are taken away, the second first.
TEST_F(ManagedCopyTest, AFailedThirdCopyTakesTheEarlierCopiesAway) {
    fs::create_directory(root() / "Projects" / "Linked");
    // Makes the third folder uncopyable, so the command fails after two copies are already in
    // place.
    fs::create_symlink(outside() / "Notes.md", root() / "Projects" / "Linked" / "link.md");
    auto ids = view_ids(projects_box);
    seed_undo_entry();
    const Before was = before();
    // The order of the selection is the order of copying: `Linked` has to come last for the two
    // earlier copies to exist when it is refused.
    EXPECT_EQ(refusal("copy_managed_entries", entries_args(projects_box, selection({{ids["Plans"], "directory"},
                                                                                    {ids["Report.txt"], "file"},
                                                                                    {ids["Linked"], "directory"}}))),
              testing::link_inside("link.md"));
    expect_unchanged(was, "third copy");

    // ... and when an earlier copy cannot be taken away, that is said and it stays.
    ids = view_ids(projects_box);
    {
        // Stops the taking away at its rename. The second copy, `Report (1).txt`, is the first to
        // be taken back, so it is the one that stays.
        platform::ScopedFileFault stuck(platform::FileFault{platform::FileStep::Rename, EIO, "removed-1"});
        EXPECT_EQ(
            refusal("copy_managed_entries", entries_args(projects_box, selection({{ids["Plans"], "directory"},
                                                                                  {ids["Report.txt"], "file"},
                                                                                  {ids["Linked"], "directory"}}))),
            kRestoreFailed);
    }
    EXPECT_TRUE(fs::exists(root() / "Projects" / "Report (1).txt"));
    // The copies never had rows, so even with one left on disk the database is as before.
    EXPECT_EQ(stored(), was.rows);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(ManagedCopyTest, AFolderIsPackedBesideItselfAndTheArchiveExtractsIntoTheWorkspaceFolder) {
    // The archive's name was free, so it gets no number; the second archive of the same folder
    // then does.
    auto zip = ok("create_zip_from_managed_box", box_args(plans_box));
    EXPECT_EQ(zip.root().find("name")->as_string(), "Plans.zip");
    EXPECT_EQ(zip.root().find("sourceKind")->as_string(), "file");
    EXPECT_TRUE(zip.root().find("managed")->as_bool());
    EXPECT_TRUE(fs::is_regular_file(root() / "Projects" / "Plans.zip"));
    EXPECT_EQ(undo_label(), "Create ZIP from managed folder");
    // The archive made first is neither overwritten nor reused: packing again makes another one.
    EXPECT_EQ(ok("create_zip_from_managed_box", box_args(plans_box)).root().find("name")->as_string(), "Plans (1).zip");

    const std::string zip_box(zip.root().find("id")->as_string());
    // Goes into the workspace folder itself and not beside the archive. `Projects/Plans` lies
    // elsewhere, so the name `Plans` is free there.
    auto folder = ok("extract_zip_to_managed_box", box_args(zip_box));
    EXPECT_EQ(folder.root().find("name")->as_string(), "Plans");
    EXPECT_EQ(folder.root().find("sourceKind")->as_string(), "directory");
    EXPECT_EQ(read_file(root() / "Plans" / "a.txt"), "alpha");
    EXPECT_EQ(read_file(root() / "Plans" / "Drafts" / "b.txt"), "beta");
    EXPECT_EQ(undo_label(), "Extract ZIP to managed box");
    // The same archive again finds `Plans` in use and moves on to a number, leaving the first
    // extracted folder as it is.
    EXPECT_EQ(ok("extract_zip_to_managed_box", box_args(zip_box)).root().find("name")->as_string(), "Plans (1)");

    ok("undo_last_action");
    EXPECT_FALSE(fs::exists(root() / "Plans (1)"));
    EXPECT_TRUE(fs::exists(root() / "Plans"));
}

TEST_F(ManagedCopyTest, AnOutsideArchiveOfAnyCaseExtractsAndUndoTakesTheFolderAway) {
    // The extension is in upper case, which has to be recognised as a ZIP and left off the new
    // folder's name: `Backup.ZIP` gives `Backup`.
    write_file(outside() / "Backup.ZIP",
               ::vantarel::testing::RawZipWriter().folder("docs/").file("docs/x.txt", "x").bytes());
    const std::string box = register_box(outside() / "Backup.ZIP", false, records::SourceKind::File);
    // Taken after the archive is written and registered, so both belong to the state that the undo
    // has to restore.
    const Before was = before();
    auto folder = ok("extract_zip_to_managed_box", box_args(box));
    EXPECT_EQ(folder.root().find("name")->as_string(), "Backup");
    // The path inside the archive is kept below the new folder, which puts `docs/x.txt` at
    // `Backup/docs/x.txt`.
    EXPECT_EQ(read_file(root() / "Backup" / "docs" / "x.txt"), "x");
    EXPECT_EQ(folder.root().find("roomId")->as_string(), home);
    ok("undo_last_action");
    EXPECT_EQ(tree(), was.tree);
    EXPECT_EQ(stored(), was.rows);
}

TEST_F(ManagedCopyTest, ArchiveRefusalsComeBeforeAnyFolderOrArchive) {
    // Writes the given bytes outside the workspace and registers them as an unmanaged file, so the
    // cases differ only in name and content.
    const auto archive_box = [&](const std::string& name, const std::string& bytes) {
        write_file(outside() / name, bytes);
        return register_box(outside() / name, false, records::SourceKind::File);
    };
    // A readable archive, so the three files that use it under other extensions, or none, are
    // refused for their names alone.
    const std::string good = ::vantarel::testing::RawZipWriter().file("x.txt", "x").bytes();
    const std::string zipx = archive_box("Backup.zipx", good);
    const std::string seven = archive_box("Backup.7z", good);
    const std::string bare = archive_box("Backup", good);
    // The C++ literal holds one backslash, making the entry name `a\b.txt`.
    const std::string backslash =
        archive_box("Slash.zip", ::vantarel::testing::RawZipWriter().file("a\\b.txt", "x").bytes());
    const std::string twice =
        archive_box("Twice.zip", ::vantarel::testing::RawZipWriter().file("a.txt", "1").file("a.txt", "2").bytes());
    // Names one folder in two spellings, `Docs/` and `docs/`, which would become one folder on a
    // disk that ignores case and two on one that does not.
    const std::string two_cases =
        archive_box("Cases.zip", ::vantarel::testing::RawZipWriter().folder("Docs/").file("docs/a.txt", "a").bytes());
    struct Case {
        const char* what;
        std::string command;
        std::string arguments;
        std::string record;
    };
    // The case with revision 9 uses the archive with the backslash, which has two things wrong.
    // The answer is the revision conflict, so the revision is compared before the archive is
    // judged.
    const std::vector<Case> cases = {
        {"folder box", "extract_zip_to_managed_box", box_args(plans_box), kUnsupportedArchive},
        {".zipx", "extract_zip_to_managed_box", box_args(zipx), kUnsupportedArchive},
        {".7z", "extract_zip_to_managed_box", box_args(seven), kUnsupportedArchive},
        {"no extension", "extract_zip_to_managed_box", box_args(bare), kUnsupportedArchive},
        {"backslash", "extract_zip_to_managed_box", box_args(backslash), kInvalidArchive},
        {"named twice", "extract_zip_to_managed_box", box_args(twice), kInvalidArchive},
        {"one folder in two cases", "extract_zip_to_managed_box", box_args(two_cases), kInvalidArchive},
        {"stale revision", "extract_zip_to_managed_box", box_args(backslash, "9"), kRevisionConflict},
        {"outside folder", "create_zip_from_managed_box", box_args(notes_box), kArchiveSourceRequired},
        {"managed file", "create_zip_from_managed_box", box_args(report_box), kArchiveSourceRequired},
        {"workspace folder", "create_zip_from_managed_box", box_args(root_box), kRootProtected},
        {"stale revision, pack", "create_zip_from_managed_box", box_args(plans_box, "9"), kRevisionConflict},
    };
    seed_undo_entry();
    const Before was = before();
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.command, c.arguments), c.record) << c.what;
        expect_unchanged(was, c.what);
    }
    // Done after the loop, because `expect_unchanged` lists the workspace folder and cannot run
    // without it.
    state->managed_root.reset();
    EXPECT_EQ(refusal("create_zip_from_managed_box", box_args(plans_box)), kRootRequired);
}

TEST_F(ManagedCopyTest, AnInternetWorldRefusesEveryCopyBeforeItsArguments) {
    // None of the five commands gets an argument it could use, so the one shared answer has to be
    // given before arguments are looked at.
    show_internet_world();
    for (const char* command : {"copy_managed_box", "copy_managed_entries", "copy_external_box_to_managed",
                                "extract_zip_to_managed_box", "create_zip_from_managed_box"})
        EXPECT_EQ(refusal(command, "{}"), testing::kLocalAccessBlocked) << command;
}

// Crash consistency: whichever disk step fails, nothing of the command is left.
TEST_F(ManagedCopyTest, AFailedDiskStepLeavesNothingOfAnyCommand) {
    // Each sweep seeds its own undo entry and takes its own starting state, so they can follow one
    // another in a single workspace.
    sweep_disk_steps("copy_managed_box", box_args(plans_box));
    sweep_disk_steps("copy_external_box_to_managed", box_args(notes_box));
    sweep_disk_steps("create_zip_from_managed_box", box_args(plans_box));
    // Written between two sweeps, where it becomes part of the starting state of the next one.
    write_file(root() / "Packed.zip", ::vantarel::testing::RawZipWriter().folder("d/").file("d/x.txt", "x").bytes());
    const std::string packed = register_box(root() / "Packed.zip", true, records::SourceKind::File);
    sweep_disk_steps("extract_zip_to_managed_box", box_args(packed));
    // The fixed arguments stay empty because the function supplies new ones for each round; ids
    // kept from an earlier round would no longer be known after its undo.
    sweep_disk_steps("copy_managed_entries", "", [&] {
        auto ids = view_ids(projects_box);
        return entries_args(projects_box, selection({{ids["Plans"], "directory"}, {ids["Report.txt"], "file"}}));
    });
}

TEST_F(ManagedCopyTest, AFailedDatabaseStepTakesTheNewItemAwayUnlessItChanged) {
    // `made` names the item the command will create, so the test can change it during the command
    // and look for it afterwards.
    struct Case {
        std::string command;
        std::string box;
        std::string made;  // below the workspace folder
    };
    write_file(root() / "Packed.zip", ::vantarel::testing::RawZipWriter().file("x.txt", "x").bytes());
    const std::string packed = register_box(root() / "Packed.zip", true, records::SourceKind::File);
    const std::vector<Case> cases = {
        {"copy_managed_box", plans_box, "Projects/Plans (1)"},
        {"copy_managed_box", report_box, "Projects/Report (1).txt"},
        {"copy_external_box_to_managed", notes_file_box, "Notes (1).md"},
        {"create_zip_from_managed_box", plans_box, "Projects/Plans.zip"},
        {"extract_zip_to_managed_box", packed, "Packed"},
    };
    for (const Case& c : cases) {
        // Seeded for each case, since `expect_unchanged` and the later label checks compare with
        // this entry.
        seed_undo_entry();
        const Before was = before();
        // Refuses new boxes, so the command fails after its item is on disk and has to take it
        // away again. The trigger stays in force through all three attempts on this case.
        exec("CREATE TEMP TRIGGER refuse_box BEFORE INSERT ON main.boxes BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const std::string refused = refusal(c.command, box_args(c.box));
        EXPECT_NE(refused.find(R"("code":"database")"), std::string::npos) << c.command << ": " << refused;
        expect_unchanged(was, c.command + " database step");

        // Changed between its making and its removal: it stays and that is said.
        const fs::path made = root() / c.made;
        {
            // Gives no error and uses the callback instead: when the folder flush for the new item
            // is reached, the item is changed, as another program might do at that moment. A
            // folder gains a file, a file gets other content.
            platform::ScopedFileFault change(
                platform::FileFault{platform::FileStep::FlushFolder, 0, made.filename().string(), 0, true, [&] {
                                        if (fs::is_directory(made))
                                            write_file(made / "added.txt", "meanwhile");
                                        else
                                            write_file(made, "meanwhile");
                                    }});
            EXPECT_EQ(refusal(c.command, box_args(c.box)), kRollbackUnsafe) << c.command;
        }
        EXPECT_TRUE(fs::exists(made)) << c.made;
        // The item stays on disk but has no box, so the rows still match the state from before the
        // first attempt.
        EXPECT_EQ(stored(), was.rows) << c.command;
        EXPECT_EQ(undo_label(), testing::kEarlierChange) << c.command;
        // Frees the name again. Otherwise the next attempt would take another number and `made`
        // would point at the wrong item.
        fs::remove_all(made);

        // Cannot be taken away: the removal's failure is answered and it stays.
        {
            // The item is unchanged this time, but the rename that takes it away fails, so the
            // answer is that disk error and not the database error that started the removal.
            platform::ScopedFileFault stuck(platform::FileFault{platform::FileStep::Rename, EIO, "removed-1"});
            const std::string kept = refusal(c.command, box_args(c.box));
            EXPECT_NE(kept.find(R"("code":"io")"), std::string::npos) << c.command << ": " << kept;
        }
        EXPECT_TRUE(fs::exists(made)) << c.made;
        EXPECT_EQ(stored(), was.rows) << c.command;
        EXPECT_EQ(undo_label(), testing::kEarlierChange) << c.command;
        fs::remove_all(made);
        // The next case creates a trigger of the same name, which SQLite refuses while this one
        // exists.
        exec("DROP TRIGGER refuse_box");
    }
}

// A partial copy that cannot be cleared away is the one failure the disk step itself turns into a refusal
// to pretend nothing happened.
TEST_F(ManagedCopyTest, APartialCopyThatCannotBeClearedIsUndoRestoreFailed) {
    seed_undo_entry();
    const Before was = before();
    {
        // Two faults at once: the first breaks off the copy while it is being written, the second
        // keeps the partial copy from being removed.
        platform::ScopedFileFault write_fails(platform::FileFault{platform::FileStep::WriteFile, EIO, {}, 0, true});
        platform::ScopedFileFault clear_fails(platform::FileFault{platform::FileStep::Remove, EIO});
        EXPECT_EQ(refusal("copy_managed_box", box_args(plans_box)), kRestoreFailed);
    }
    // Checked piece by piece, because `expect_unchanged` also wants an empty staging folder, while
    // here the partial copy could not be cleared. `tree()` skips the metadata folder that holds
    // staging, so the user's own files still have to match.
    EXPECT_EQ(tree(), was.tree);
    EXPECT_EQ(stored(), was.rows);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

}  // namespace
}  // namespace vantarel::commands
