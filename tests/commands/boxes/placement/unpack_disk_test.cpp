/*
 * Tests the disk half of unpacking without a database or command: listing a folder's direct
 * entries, moving them into the parent, removing the emptied folder and putting it all back. The
 * list from list_direct_entries is handed to unpack_folder_on_disk, which updates its paths and
 * returns a plan that restore_unpacked_folder can reverse. Failed unpacks must restore the disk
 * themselves, which the tests check by comparing the tree before and after.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "commands/boxes/placement/box_unpack_disk.hpp"
#include "platform/file_faults.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::commands::placement {
namespace {

namespace fs = std::filesystem;

class UnpackDiskTest : public ::testing::Test {
protected:
    // The temporary path is made canonical so that expected paths built from root compare equal to
    // resolved ones, even where the temporary folder is reached through a link.
    UnpackDiskTest() : root(fs::canonical(dir.path())) {}

    static void write(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    static std::vector<std::string> names(const ListedEntries& listed) {
        std::vector<std::string> out;
        for (const DirectEntry& entry : listed.entries) out.push_back(entry.locator.display_name);
        return out;
    }
    static std::set<std::string> tree(const fs::path& folder) {
        std::set<std::string> out;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
            out.insert(fs::relative(it->path(), folder).string());
        return out;
    }
    // Unpacks `folder` and expects the failure, with the disk left exactly as it was.
    void expect_refused_and_restored(const fs::path& folder, ErrorKind kind) {
        auto listed = list_direct_entries(folder);
        ASSERT_TRUE(listed) << listed.error().log_text();
        const auto before = tree(root);
        auto unpacked = unpack_folder_on_disk(root, folder, listed->entries);
        ASSERT_FALSE(unpacked);
        EXPECT_EQ(unpacked.error().kind(), kind);
        EXPECT_EQ(tree(root), before);
    }

    // Declared before root because members are initialised in this order and root is computed from
    // dir.
    testing::TempDir dir;
    fs::path root;
};

// "Alpha" and "alpha" are equal once lower-cased, so their bytes decide and the capital comes
// first. The four skipped entries are the two office lock files and the two links, one to a file
// and one to a folder.
TEST_F(UnpackDiskTest, ListsByLowerCasedNameThenExactBytesAndCountsWhatItLeavesOut) {
    const fs::path folder = root / "F";
    write(folder / "beta");
    write(folder / "alpha");
    write(folder / "Alpha");
    write(folder / "~$owner.docx");
    write(folder / ".~lock.report.odt#");
    ASSERT_EQ(::symlink("beta", (folder / "link").c_str()), 0);
    fs::create_directories(root / "elsewhere");
    ASSERT_EQ(::symlink((root / "elsewhere").c_str(), (folder / "dirlink").c_str()), 0);
    auto listed = list_direct_entries(folder);
    ASSERT_TRUE(listed) << listed.error().log_text();
    EXPECT_EQ(names(*listed), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    EXPECT_EQ(listed->skipped, 4u);
}

TEST_F(UnpackDiskTest, MovesEveryEntryUpAndRemovesTheFolder) {
    const fs::path folder = root / "Outer" / "F";
    write(folder / "a.txt");
    fs::create_directories(folder / "sub" / "deep");
    auto listed = list_direct_entries(folder);
    ASSERT_TRUE(listed);
    auto plan = unpack_folder_on_disk(root, folder, listed->entries);
    ASSERT_TRUE(plan) << plan.error().log_text();
    // The result has two layers: success or error outside, and inside an optional that is empty
    // when there was nothing to move.
    ASSERT_TRUE(plan->has_value());
    EXPECT_TRUE((*plan)->folder_removed);
    // Two moves, not three: "deep" travels inside "sub".
    EXPECT_EQ((*plan)->moves.size(), 2u);
    // The entries passed in are rewritten to their new place, so a caller can register them from
    // the same list after the unpack.
    EXPECT_EQ(listed->entries[0].path, root / "Outer" / "a.txt");
    EXPECT_EQ(listed->entries[0].locator.native_locator, (root / "Outer" / "a.txt").string());
    EXPECT_EQ(tree(root), (std::set<std::string>{"Outer", "Outer/a.txt", "Outer/sub", "Outer/sub/deep"}));

    // Restoring puts the folder and its entries back.
    ASSERT_TRUE(restore_unpacked_folder(**plan));
    EXPECT_EQ(tree(root),
              (std::set<std::string>{"Outer", "Outer/F", "Outer/F/a.txt", "Outer/F/sub", "Outer/F/sub/deep"}));
}

// The root's entries have no parent inside the root to move to. That counts as success with an
// empty plan, not as an error, and the files stay put.
TEST_F(UnpackDiskTest, TheRootItselfHasNoPlan) {
    write(root / "top.txt");
    auto listed = list_direct_entries(root);
    ASSERT_TRUE(listed);
    auto plan = unpack_folder_on_disk(root, root, listed->entries);
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->has_value());
    EXPECT_TRUE(fs::exists(root / "top.txt"));
}

TEST_F(UnpackDiskTest, DropsTheRootsOwnNames) {
    fs::create_directories(root / ".vantarel");
    fs::create_directories(root / "Local-Worlds");
    write(root / "kept.txt");
    auto listed = list_direct_entries(root);
    ASSERT_TRUE(listed);
    // Edits the list in place and returns how many entries it removed. "Local-Worlds" here and
    // "local-worlds" in the next test are both caught, so capitals do not matter.
    EXPECT_EQ(drop_reserved_root_entries(listed->entries), 2u);
    EXPECT_EQ(names(*listed), (std::vector<std::string>{"kept.txt"}));
}

// In each case a.txt sorts first and is moved before the failure, so there is something to put
// back. A copy left in the root would collide with the a.txt of the next case.
TEST_F(UnpackDiskTest, AFailedMovePutsEveryEarlierMoveBack) {
    // An entry named like the folder meets the folder itself in the parent.
    write(root / "F" / "a.txt");
    write(root / "F" / "F");
    expect_refused_and_restored(root / "F", ErrorKind::ManagedDestinationExists);

    // A name that already exists next to the folder.
    write(root / "G" / "a.txt");
    write(root / "G" / "taken.txt");
    write(root / "taken.txt");
    expect_refused_and_restored(root / "G", ErrorKind::ManagedDestinationExists);

    // A folder below the root may not bring one of the root's own names up to it.
    write(root / "H" / "a.txt");
    fs::create_directories(root / "H" / "local-worlds");
    expect_refused_and_restored(root / "H", ErrorKind::ManagedRootMismatch);

    // Anything left behind keeps the folder from being removed.
    write(root / "I" / "a.txt");
    // The listing leaves this lock file out, so after a.txt has moved the folder still holds
    // something.
    write(root / "I" / "~$a.txt");
    expect_refused_and_restored(root / "I", ErrorKind::ManagedRollbackUnsafe);
}

TEST_F(UnpackDiskTest, AnUnreadableEntryFailsTheWholeListing) {
    const fs::path folder = root / "F";
    write(folder / "a.txt");
    fs::create_directories(folder / "closed" / "inner");
    {
        // Makes opening "closed" fail with EACCES for this block only. Unlike permission bits,
        // this also works when the tests run as root. One unreadable subfolder must fail the
        // listing, not merely be skipped.
        platform::ScopedFileFault denied({platform::FileStep::OpenFolder, EACCES, "closed"});
        auto listed = list_direct_entries(folder);
        ASSERT_FALSE(listed);
        EXPECT_EQ(listed.error().kind(), ErrorKind::PermissionDenied);
    }
    auto readable = list_direct_entries(folder);
    ASSERT_TRUE(readable);
    EXPECT_EQ(readable->entries.size(), 2u);
}

}  // namespace
}  // namespace vantarel::commands::placement
