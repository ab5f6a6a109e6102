// Renaming, moving, trashing and restoring entries below the managed root.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "managed_fs/managed_moves.hpp"
#include "managed_tree_support.hpp"
#include "platform/file_faults.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;
using platform::FileStep;
using platform::ScopedFileFault;
using testing::TempDir;
using testing::Tree;
using testing::tree_of;
using testing::write_file;

using testing::kind;

// Runs rename, move, trash and restore against a real folder tree and checks both the returned
// path or error kind and what is left on disk. Each test gets a fresh tree from SetUp, acts on it
// through the managed operations and compares tree_of snapshots, where a folder shows as "folder"
// and a file as "file: " plus its content. Refusals must leave the snapshot unchanged.
// fail_each_step repeats one operation with a later disk change failing each time, and the last
// tests swap a folder for a link in the middle of a move.
class ManagedMoves : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(r / "Work" / "plan.txt", "plan");
        write_file(r / "Work" / "sub" / "deep.txt", "deep");
        // Shares its first four letters with "Work", so an operation that compares paths as text
        // would drag this folder along.
        write_file(r / "Work2" / "other.txt", "other");
        write_file(r / "report.txt", "report");
    }
    TempDir root;
    // Must stay below root: members are initialised in declaration order, and this one reads
    // root.path().
    const fs::path r = root.path();
};

TEST_F(ManagedMoves, RenameInPlace) {
    EXPECT_EQ(*rename_managed_entry_on_disk(r, r / "Work", "Archive"), r / "Archive");
    EXPECT_EQ(tree_of(r / "Archive"),
              (Tree{{"plan.txt", "file: plan"}, {"sub", "folder"}, {"sub/deep.txt", "file: deep"}}));
    // The sibling whose name only begins with the old name stays as it was.
    EXPECT_EQ(tree_of(r / "Work2"), (Tree{{"other.txt", "file: other"}}));
    EXPECT_FALSE(fs::exists(r / "Work"));

    // Renaming to the present name succeeds and returns the same path; the entry must not count as
    // its own occupied destination.
    EXPECT_EQ(*rename_managed_entry_on_disk(r, r / "report.txt", "report.txt"), r / "report.txt");
    const auto before = tree_of(r);
    struct Case {
        const char* name;
        ErrorKind expected;
    };
    // The order of kinds matters to callers: a name no entry may have is InvalidManagedName, a
    // name reserved at the top level is ManagedRootMismatch, and a taken name is
    // ManagedDestinationExists.
    for (const Case& c :
         {Case{"con.txt", ErrorKind::InvalidManagedName}, Case{"trailing.", ErrorKind::InvalidManagedName},
          Case{"local-worlds", ErrorKind::ManagedRootMismatch}, Case{"Work2", ErrorKind::ManagedDestinationExists}})
        EXPECT_EQ(kind(rename_managed_entry_on_disk(r, r / "report.txt", c.name)), c.expected) << c.name;
    EXPECT_EQ(kind(rename_managed_entry_on_disk(r, r, "x")), ErrorKind::ManagedRootMismatch);
    EXPECT_EQ(tree_of(r), before);
    // Only the letter case changes: on this file system that is another name.
    EXPECT_EQ(*rename_managed_entry_on_disk(r, r / "report.txt", "Report.txt"), r / "Report.txt");
}

TEST_F(ManagedMoves, MoveIntoAnotherFolder) {
    // An entry can go neither into itself nor into a folder below itself, while a move into the
    // folder it already lies in succeeds and changes nothing.
    EXPECT_EQ(kind(move_managed_entry_on_disk(r, r / "Work", r / "Work")), ErrorKind::InvalidManagedMove);
    EXPECT_EQ(kind(move_managed_entry_on_disk(r, r / "Work", r / "Work" / "sub")), ErrorKind::InvalidManagedMove);
    EXPECT_EQ(*move_managed_entry_on_disk(r, r / "Work" / "plan.txt", r / "Work"), r / "Work" / "plan.txt");
    // Different content under the same name, so the tree comparison further down would show if the
    // refused move had overwritten it.
    write_file(r / "Work2" / "report.txt", "theirs");
    EXPECT_EQ(kind(move_managed_entry_on_disk(r, r / "report.txt", r / "Work2")), ErrorKind::ManagedDestinationExists);
    EXPECT_EQ(kind(move_managed_entry_on_disk(r, r / "report.txt", r / "Work" / "plan.txt")), ErrorKind::InvalidEntry);
    // "Work2" is not inside "Work": a text prefix is no parent.
    EXPECT_EQ(*move_managed_entry_on_disk(r, r / "Work2", r / "Work"), r / "Work" / "Work2");

    // Planning returns the two paths and touches nothing, which is why the entry is still at its
    // old place until apply_managed_rename runs.
    const auto plan = *plan_managed_rename(r, r / "Work" / "Work2", r / "Back");
    EXPECT_EQ(plan.entry, r / "Work" / "Work2");
    EXPECT_EQ(plan.target, r / "Back");
    EXPECT_TRUE(fs::exists(r / "Work" / "Work2"));
    EXPECT_TRUE(apply_managed_rename(r, r / "Work" / "Work2", r / "Work2"));
    EXPECT_EQ(tree_of(r / "Work2"), (Tree{{"other.txt", "file: other"}, {"report.txt", "file: theirs"}}));
    EXPECT_EQ(kind(apply_managed_rename(r, r / "report.txt", r / "Work2" / "report.txt")),
              ErrorKind::ManagedDestinationExists);
    // A missing target folder is not created on the way; the rename ends with Io.
    EXPECT_EQ(kind(apply_managed_rename(r, r / "report.txt", r / "gone" / "report.txt")), ErrorKind::Io);
}

TEST_F(ManagedMoves, TrashAndRestore) {
    const TrashedEntry first = *move_managed_entry_to_trash(r, r / "report.txt");
    EXPECT_EQ(first.source_path, r / "report.txt");
    EXPECT_EQ(first.trashed_path, r / "Trash" / "report.txt");
    // The same source path is filled again so that the second trashing meets a taken name; the
    // number goes before the extension, giving "report (1).txt".
    write_file(r / "report.txt", "again");
    const TrashedEntry second = *move_managed_entry_to_trash(r, r / "report.txt");
    EXPECT_EQ(second.trashed_path, r / "Trash" / "report (1).txt");
    EXPECT_EQ(tree_of(r / "Trash"), (Tree{{"report.txt", "file: report"}, {"report (1).txt", "file: again"}}));

    EXPECT_EQ(kind(move_managed_entry_to_trash(r, r)), ErrorKind::ManagedRootProtected);
    // The trash folder and what already lies in it cannot be trashed again, so no entry gets a
    // second record with a source inside the trash.
    EXPECT_EQ(kind(move_managed_entry_to_trash(r, r / "Trash")), ErrorKind::ManagedRootProtected);
    EXPECT_EQ(kind(move_managed_entry_to_trash(r, r / "Trash" / "report.txt")), ErrorKind::ManagedRootProtected);
    EXPECT_EQ(kind(trash_managed_entries(r, {r})), ErrorKind::ManagedRootMismatch);

    // The later entry goes back first and takes the shared source path, so restoring the earlier
    // one must be refused instead of replacing it.
    EXPECT_TRUE(restore_trashed_entry(r, second));
    EXPECT_EQ(tree_of(r)["report.txt"], "file: again");
    EXPECT_EQ(kind(restore_trashed_entry(r, first)), ErrorKind::ManagedDestinationExists);
    const TrashedEntry deep = *move_managed_entry_to_trash(r, r / "Work" / "sub" / "deep.txt");
    // Restoring does not rebuild a lost parent folder; the entry has to remain in the trash when
    // this fails.
    fs::remove_all(r / "Work" / "sub");
    EXPECT_EQ(kind(restore_trashed_entry(r, deep)), ErrorKind::Io);
    EXPECT_TRUE(fs::exists(r / "Trash" / "deep.txt"));
}

TEST_F(ManagedMoves, TrashFolderThatIsNoFolder) {
    write_file(r / "Trash", "a file");
    EXPECT_EQ(kind(move_managed_entry_to_trash(r, r / "report.txt")), ErrorKind::InvalidEntry);
    fs::remove(r / "Trash");
    // The link leads to a real folder inside the root and is still refused, for the single and the
    // batch call alike.
    fs::create_directory_symlink(r / "Work2", r / "Trash");
    EXPECT_EQ(kind(move_managed_entry_to_trash(r, r / "report.txt")), ErrorKind::ManagedLinkBlocked);
    EXPECT_EQ(kind(trash_managed_entries(r, {r / "report.txt"})), ErrorKind::ManagedLinkBlocked);
    EXPECT_TRUE(fs::exists(r / "report.txt"));
}

TEST_F(ManagedMoves, SelectionsThatOverlapMoveNothing) {
    const auto before = tree_of(r);
    // A folder selected together with its own content, or the same entry twice, is refused before
    // anything moves; otherwise the second move would look for an entry already gone.
    EXPECT_EQ(kind(trash_managed_entries(r, {r / "Work", r / "Work" / "plan.txt"})),
              ErrorKind::InvalidManagedSelection);
    EXPECT_EQ(kind(trash_managed_entries(r, {r / "report.txt", r / "report.txt"})), ErrorKind::InvalidManagedSelection);
    EXPECT_EQ(tree_of(r), before);
    // "Work" and "Work2" do not overlap.
    EXPECT_EQ(trash_managed_entries(r, {r / "Work", r / "Work2"})->size(), 2u);
}

// Each mutating step of an operation failed in turn, until the operation needs no more steps than
// were let through: every failed run leaves the tree exactly as it was, with nothing half-moved.
void fail_each_step(const fs::path& root, const std::function<bool()>& run) {
    // Taken once for all passes: a failed pass has to restore the tree, so the next one starts
    // from the same state without a new fixture.
    const Tree before = tree_of(root);
    for (unsigned step = 0;; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step + 1));
        // Ends the loop if the injected fault keeps being met and the operation never completes.
        ASSERT_LT(step, 40u);
        bool done = false;
        unsigned failed = 0;
        {
            // step is the number of changes let through before the failing one. An operation of
            // three changes fails at step 0, 1 and 2 and completes at 3.
            ScopedFileFault fault({FileStep::AnyChange, EIO, "", step, true});
            done = run();
            failed = fault.failures();
        }
        if (failed == 0) {
            EXPECT_TRUE(done);
            // Guards against a run that reports success without having changed anything.
            EXPECT_NE(tree_of(root), before);
            return;
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(tree_of(root), before);
    }
}

TEST_F(ManagedMoves, RenameFailedAtEveryStep) {
    fail_each_step(r, [&] { return rename_managed_entry_on_disk(r, r / "Work", "Archive").has_value(); });
    EXPECT_TRUE(fs::exists(r / "Archive" / "sub" / "deep.txt"));
}

TEST_F(ManagedMoves, MoveFailedAtEveryStep) {
    fail_each_step(r, [&] { return move_managed_entry_on_disk(r, r / "report.txt", r / "Work" / "sub").has_value(); });
    EXPECT_TRUE(fs::exists(r / "Work" / "sub" / "report.txt"));
}

TEST_F(ManagedMoves, TrashOfThreeFailedAtEveryStep) {
    // A failure on a later entry must bring back the earlier ones and also remove the Trash folder
    // made for this run, since an empty folder would show in the snapshot.
    fail_each_step(r, [&] {
        return trash_managed_entries(r, {r / "report.txt", r / "Work" / "sub", r / "Work2"}).has_value();
    });
    EXPECT_EQ(tree_of(r / "Trash"), (Tree{{"report.txt", "file: report"},
                                          {"sub", "folder"},
                                          {"sub/deep.txt", "file: deep"},
                                          {"Work2", "folder"},
                                          {"Work2/other.txt", "file: other"}}));
}

// A move whose result the gate refuses at its new place goes back where it was.
TEST_F(ManagedMoves, RefusedResultMovesBack) {
    TempDir outside;
    const auto swap = [&] {
        fs::rename(r / "Work2", r / "Work2-real");
        fs::create_directory_symlink(outside.path(), r / "Work2");
    };
    {
        // Error 0 lets the rename go ahead after swap has run, so the file lands in the real
        // folder while its path now leads through a link.
        ScopedFileFault hook({FileStep::Rename, 0, "report.txt", 0, true, swap});
        EXPECT_EQ(kind(move_managed_entry_on_disk(r, r / "report.txt", r / "Work2")), ErrorKind::ManagedLinkBlocked);
    }
    EXPECT_TRUE(fs::exists(r / "report.txt"));
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_EQ(tree_of(r / "Work2-real"), (Tree{{"other.txt", "file: other"}}));
}

// The step that would put a refused trash move back fails too: the entry stays in the trash.
TEST_F(ManagedMoves, TrashMoveThatCannotGoBack) {
    fs::create_directory(r / "Trash");
    TempDir outside;
    ScopedFileFault hook({FileStep::Rename, 0, "report.txt", 0, true, [&] {
                              fs::rename(r / "Trash", r / "Trash-real");
                              fs::create_directory_symlink(outside.path(), r / "Trash");
                          }});
    // Both faults wait for a rename of the same name: the first serves the move into the trash,
    // this one the move back.
    ScopedFileFault back({FileStep::Rename, EIO, "report.txt", 0, true});
    EXPECT_EQ(kind(move_managed_entry_to_trash(r, r / "report.txt")), ErrorKind::UndoRestoreFailed);
    // The entry is not lost: it lies in the folder that was the trash when the move began, now
    // under its other name.
    EXPECT_TRUE(fs::exists(r / "Trash-real" / "report.txt"));
}

}  // namespace
}  // namespace vantarel::managed_fs
