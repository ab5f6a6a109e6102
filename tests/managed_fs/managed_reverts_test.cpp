// Taking recorded disk changes back: each kind while the disk still matches its record, a refusal that
// leaves everything in place when it does not, a batch checked whole and reverted last to first, and
// every failing disk step of a revert leaving the workspace as it was.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_moves.hpp"
#include "managed_fs/managed_reverts.hpp"
#include "managed_fs/managed_trees.hpp"
#include "managed_tree_test_support.hpp"
#include "platform/file_faults.hpp"
#include "util/sha.hpp"

namespace vantarel::managed_fs {
namespace {

using namespace testing;
using platform::FileFault;
using platform::FileStep;
using platform::ScopedFileFault;
using vantarel::testing::TempDir;

// A managed command's disk effect made on a fresh root, with the record it keeps.
using Made = std::function<ManagedDiskChange(const fs::path& root)>;

// Unwraps a set-up step's result so that helpers can chain disk operations in one expression. A
// failure is recorded without stopping the test, and a default-constructed T is handed back, so
// later expectations may fail as a consequence. The void form, used when a batch step is reverted,
// has no value to move out and must not instantiate the dereference.
template <class T>
T ok(Result<T> result) {
    EXPECT_TRUE(result) << result.error().log_text();
    if constexpr (!std::is_void_v<T>) return result ? std::move(*result) : T{};
}

// Starting point for the makers below. note.md, New, b.txt and any copy of Two must be absent
// here, because the cases rely on the names a fresh root gives, such as "Two (1)" and
// "NewFile(1).md".
void prepare_revert_tree(const fs::path& root) {
    write_file(root / "a.txt", "a");
    write_file(root / "Two/x.txt", "2");
    write_file(root / "Two/sub/y.txt", "y");
    write_file(root / "Dest/keep.txt", "k");
}

ManagedDiskChange created_folder(const fs::path& root) {
    return {CreatedFolderChange{ok(create_managed_folder_on_disk(root, root, "New"))}};
}
// The record pairs the path with the hash of the content written, so the literal passed to the
// disk call and the one hashed have to stay the same.
ManagedDiskChange created_file(const fs::path& root) {
    return {CreatedFileChange{ok(create_managed_file_on_disk(root, root, "note.md", "hello")), util::sha256("hello")}};
}
ManagedDiskChange created_empty_file(const fs::path& root) {
    return {CreatedFileChange{ok(create_numbered_managed_file(root, root, "NewFile", "md")), util::sha256("")}};
}
// The record holds the present path first and the previous one second; a revert goes from the
// first back to the second.
ManagedDiskChange renamed(const fs::path& root) {
    return {RenameChange{ok(rename_managed_entry_on_disk(root, root / "a.txt", "b.txt")), root / "a.txt"}};
}
// The copy lands beside its source as "Two (1)", and its fingerprint is what a later revert
// compares the tree with.
ManagedDiskChange copied(const fs::path& root) {
    const CreatedTree copy = ok(copy_managed_entry_in_place(root, root / "Two"));
    return {CopiedTreeChange{copy.path, copy.fingerprint}};
}
// A folder moved into another, then a file inside it given a new name.
ManagedDiskChange moved_then_renamed(const fs::path& root) {
    // The second step builds on the path returned by the first. Its record therefore names
    // Dest/Two/x.txt as the previous path, which exists only while the folder is still in Dest, so
    // the two can be undone only in reverse.
    const fs::path moved = ok(move_managed_entry_on_disk(root, root / "Two", root / "Dest"));
    const fs::path file = ok(rename_managed_entry_on_disk(root, moved / "x.txt", "z.txt"));
    return {BatchChange{{{RenameChange{moved, root / "Two"}}, {RenameChange{file, moved / "x.txt"}}}}};
}
// One of each kind.
ManagedDiskChange mixed_batch(const fs::path& root) {
    // A braced list is evaluated left to right, so the disk effects happen in the order in which
    // the batch lists them. The four steps touch separate names and none depends on another.
    return {BatchChange{{renamed(root), copied(root), created_file(root), created_folder(root)}}};
}

struct RevertCase {
    const char* what;
    Made make;
    std::function<void(const fs::path& root)> meanwhile;  // what another program did since
    const char* outcome;                                  // of the check and of the revert
};

// Each row makes a change, lets another program interfere, then expects the same answer from the
// check and from the revert. The answer also selects the final state: "ok" demands the tree from
// before the change, anything else the tree as the interference left it.
TEST(ManagedReverts, EachKindIsTakenBackOnlyWhileTheDiskMatchesItsRecord) {
    const auto nothing = [](const fs::path&) {};
    // "hellO" has the same length as "hello", so that row is caught by content and not by size.
    // The grown file is one byte over 262,144 (256 KiB).
    const std::vector<RevertCase> cases = {
        {"created folder", created_folder, nothing, "ok"},
        {"created folder, filled since", created_folder,
         [](const fs::path& root) { write_file(root / "New/later.txt", "l"); }, "ManagedRollbackUnsafe"},
        {"created folder, replaced by a file", created_folder,
         [](const fs::path& root) {
             // The folder must go first: opening a directory as an output stream fails quietly,
             // and the row would then test an untouched folder.
             fs::remove(root / "New");
             write_file(root / "New", "f");
         },
         "InvalidEntry"},
        {"created file", created_file, nothing, "ok"},
        {"created file, edited since", created_file,
         [](const fs::path& root) { write_file(root / "note.md", "hellO"); }, "ManagedRollbackUnsafe"},
        {"created file, grown past a new file's size", created_file,
         [](const fs::path& root) { write_file(root / "note.md", std::string(262'145, 'h')); },
         "ManagedRollbackUnsafe"},
        {"created file, now a folder", created_file,
         [](const fs::path& root) {
             fs::remove(root / "note.md");
             fs::create_directory(root / "note.md");
         },
         "ManagedRollbackUnsafe"},
        {"created file, now a link", created_file,
         [](const fs::path& root) {
             fs::remove(root / "note.md");
             // The link leads to an existing regular file, so the refusal comes from the link
             // itself and not from a dangling target.
             fs::create_symlink(root / "a.txt", root / "note.md");
         },
         "ManagedLinkBlocked"},
        {"created file, gone", created_file, [](const fs::path& root) { fs::remove(root / "note.md"); }, "Io"},
        {"new empty file", created_empty_file, nothing, "ok"},
        {"new empty file, written since", created_empty_file,
         [](const fs::path& root) { write_file(root / "NewFile(1).md", "x"); }, "ManagedRollbackUnsafe"},
        {"rename", renamed, nothing, "ok"},
        {"rename, previous name taken", renamed, [](const fs::path& root) { write_file(root / "a.txt", "new"); },
         "ManagedDestinationExists"},
        {"rename, previous folder gone", moved_then_renamed,
         [](const fs::path& root) { fs::rename(root / "Dest", root / "Elsewhere"); }, "Io"},
        {"copied tree", copied, nothing, "ok"},
        {"copied tree, only a time touched", copied,
         [](const fs::path& root) {
             // Five hours back is certain to differ from the time the copy was made. The row
             // expects "ok", so the fingerprint must not depend on modification times.
             fs::last_write_time(root / "Two (1)/x.txt", fs::file_time_type::clock::now() - std::chrono::hours(5));
         },
         "ok"},
        {"copied tree, a byte changed", copied,
         [](const fs::path& root) { write_file(root / "Two (1)/sub/y.txt", "Y"); }, "ManagedRollbackUnsafe"},
        {"copied tree, a file renamed", copied,
         [](const fs::path& root) { fs::rename(root / "Two (1)/x.txt", root / "Two (1)/w.txt"); },
         "ManagedRollbackUnsafe"},
        {"copied tree, a link placed inside", copied,
         [](const fs::path& root) { fs::create_symlink(root / "a.txt", root / "Two (1)/sub/l"); },
         "ManagedLinkInside: sub/l"},
        {"batch, moved then renamed", moved_then_renamed, nothing, "ok"},
        {"batch of each kind", mixed_batch, nothing, "ok"},
        {"batch of each kind, its copy changed", mixed_batch,
         [](const fs::path& root) { write_file(root / "Two (1)/x.txt", "changed"); }, "ManagedRollbackUnsafe"},
        {"empty batch", [](const fs::path&) { return ManagedDiskChange{BatchChange{}}; }, nothing, "ok"},
    };
    for (const RevertCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path root = dir.path();
        prepare_revert_tree(root);
        // Taken before the change is made, while the second snapshot follows the interference.
        // Swapping either with its neighbour would compare the revert with the wrong state.
        const TreeSnapshot before = snapshot(root);
        const ManagedDiskChange change = c.make(root);
        c.meanwhile(root);
        const TreeSnapshot changed = snapshot(root);

        // The check runs first and the snapshot after it proves that the revert starts from the
        // same disk state. Both calls must give the same text, including any detail such as
        // "sub/l".
        EXPECT_EQ(outcome(check_managed_operation_revertible(root, change)), c.outcome);
        EXPECT_EQ(snapshot(root), changed) << "a check changes nothing";
        EXPECT_EQ(outcome(revert_managed_operation(root, change)), c.outcome);
        // For a refusal the other program's work has to survive as well: with the previous name
        // taken, a.txt keeps "new" and b.txt keeps "a".
        EXPECT_EQ(snapshot(root), std::string(c.outcome) == "ok" ? before : changed);
        // Snapshots skip the ".vantarel" folder, so leftovers in staging would go unnoticed
        // without this count.
        EXPECT_EQ(staging_leftovers(root), 0u);
    }
}

TEST(ManagedReverts, ABatchThatCannotBeTakenBackWholeIsLeftAsItIs) {
    TempDir dir;
    const fs::path root = dir.path();
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) write_file(root / name, name);
    fs::create_directory(root / "Box");
    BatchChange batch;
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        batch.changes.push_back(
            {RenameChange{ok(move_managed_entry_on_disk(root, root / name, root / "Box")), root / name}});
    // Only the middle step is blocked. A revert without a prior check of the whole batch would
    // bring three.txt back before meeting this file, and the snapshot comparison would show it.
    write_file(root / "two.txt", "someone else's");
    const TreeSnapshot changed = snapshot(root);

    EXPECT_EQ(outcome(revert_managed_operation(root, {batch})), "ManagedDestinationExists");
    EXPECT_EQ(snapshot(root), changed);
}

TEST(ManagedReverts, ABatchIsRevertedFromItsLastStepToItsFirst) {
    TempDir dir;
    const fs::path root = dir.path();
    prepare_revert_tree(root);
    const ManagedDiskChange change = moved_then_renamed(root);
    // A failure at the second revert (the folder's move back) shows that the file was renamed first.
    {
        // The fault is tied to the name "Two", so the rename of z.txt back to x.txt gets through
        // and the folder's move fails.
        ScopedFileFault fault(FileFault{FileStep::Rename, EIO, "Two", 0, true});
        EXPECT_EQ(outcome(revert_managed_operation(root, change)), "Io");
    }
    // In the opposite order the folder's move would fail at once and z.txt would still be there.
    EXPECT_EQ(snapshot(root).count("Dest/Two/x.txt"), 1u);
    EXPECT_EQ(snapshot(root).count("Dest/Two/z.txt"), 0u);
}

// The states a revert may leave when a step fails: the change untouched, or (for a batch) its last steps
// taken back; a revert that reports UndoRestoreFailed is exempt.
std::vector<TreeSnapshot> partial_states(const Made& make) {
    TempDir dir;
    prepare_revert_tree(dir.path());
    // Made in a separate root; snapshots use relative paths, so these states can be compared with
    // those of other temporary roots.
    const ManagedDiskChange change = make(dir.path());
    // The loop below stops before the batch's first step, since a batch taken back entirely is no
    // partial state. The four-step batch gives four states: untouched, then without New, without
    // note.md, and without the copy. A batch passed here needs at least one step, because the loop
    // looks one past rbegin().
    std::vector<TreeSnapshot> states{snapshot(dir.path())};
    if (const auto* batch = std::get_if<BatchChange>(&change.change))
        for (auto step = batch->changes.rbegin(); step + 1 != batch->changes.rend(); ++step) {
            ok(revert_managed_operation(dir.path(), *step));
            states.push_back(snapshot(dir.path()));
        }
    return states;
}

TEST(ManagedReverts, EveryFailedStepOfARevertLeavesTheWorkspaceWhole) {
    const std::vector<std::pair<const char*, Made>> changes = {
        {"created folder", created_folder},
        {"created file", created_file},
        {"rename", renamed},
        {"copied tree", copied},
        {"moved then renamed", moved_then_renamed},
        {"batch", mixed_batch},
    };
    for (const auto& [what, make] : changes) {
        const std::vector<TreeSnapshot> allowed = partial_states(make);
        unsigned refused = 0;
        // Each pass rebuilds the root and lets one more disk step succeed before the failure,
        // until a pass ends with no failure at all.
        for (unsigned pass = 0;; ++pass) {
            SCOPED_TRACE(std::string(what) + ", failing step " + std::to_string(pass + 1));
            // Bounds the loop in case the fault is hit on every pass.
            ASSERT_LT(pass, 100u);
            TempDir dir;
            const fs::path root = dir.path();
            prepare_revert_tree(root);
            const TreeSnapshot before = snapshot(root);
            const ManagedDiskChange change = make(root);
            std::string result;
            unsigned failures = 0;
            {
                // Set up after the change is made, so only the revert's own steps are counted.
                // Pass 0 fails the first step, pass 3 the fourth.
                ScopedFileFault fault(FileFault{FileStep::AnyChange, EIO, {}, pass, true});
                result = outcome(revert_managed_operation(root, change));
                failures = fault.failures();
            }
            // The revert finished in fewer steps than this pass would let through, so each of its
            // steps has already failed once.
            if (failures == 0) {
                EXPECT_EQ(result, "ok");
                EXPECT_EQ(snapshot(root), before);
                break;
            }
            if (result == "ok") {
                // Only a failed clean-up flush may go unnoticed; the revert itself happened.
                EXPECT_EQ(snapshot(root), before);
                continue;
            }
            if (result == "UndoRestoreFailed") continue;
            ++refused;
            const TreeSnapshot now = snapshot(root);
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), now), allowed.end()) << result;
            EXPECT_EQ(staging_leftovers(root), 0u) << result;
        }
        // Guards against a loop that proves nothing: at least one pass must have been refused and
        // had its state compared.
        EXPECT_GT(refused, 0u) << what;
    }
}

}  // namespace
}  // namespace vantarel::managed_fs
