// Copying and removing trees below the managed root: copy names, links, the copy of a selection that
// succeeds whole or leaves nothing, and the tree fingerprint the copies carry.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "managed_fs/managed_fingerprints.hpp"
#include "managed_fs/managed_trees.hpp"
#include "managed_tree_test_support.hpp"
#include "util/hex.hpp"

namespace vantarel::managed_fs {
namespace {

using namespace testing;
using vantarel::testing::TempDir;

// Pins the digest of a fixed tree by the first and last eight of its 64 hex digits. A change to
// what the fingerprint covers or how it is encoded fails here, even where copy and source would
// still agree with each other.
TEST(ManagedTrees, FingerprintOfAKnownTree) {
    TempDir root;
    write_file(root / "top/b/c.txt", "abc");
    const std::string hex = util::hex_lower(managed_tree_digest(root / "top").value());
    EXPECT_EQ(hex.substr(0, 8), "c8c9f6d9");
    EXPECT_EQ(hex.substr(56), "fe3b7bc0");
    // The target "b" lies inside the same tree and is still refused. The detail names the link
    // relative to the folder being digested.
    fs::create_symlink("b", root / "top/l");
    EXPECT_EQ(outcome(managed_tree_digest(root / "top")), "ManagedLinkInside: l");
}

TEST(ManagedTrees, CopiesInPlaceTakeTheNextFreeCopyName) {
    TempDir root;
    write_file(root / "a.txt", "a");
    write_file(root / "Work/inner/x.md", "x");
    fs::create_directories(root / "Empty");
    write_file(root / "NewFile(3).md");
    write_file(root / "NewFile(5).txt");
    ::chmod((root / "a.txt").c_str(), 0640);
    // The rows run in order on one root, so each sees the copies made before it. Copying "a
    // (1).txt" continues the series of a.txt with 3 instead of nesting a second number.
    // NewFile(3).md keeps its own style without a space and goes to 4, unaffected by the 5 that
    // belongs to a .txt file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.txt", "a (1).txt"}, {"a.txt", "a (2).txt"}, {"a (1).txt", "a (3).txt"},
        {"Work", "Work (1)"},   {"Empty", "Empty (1)"}, {"NewFile(3).md", "NewFile(4).md"},
    };
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source);
        auto copy = copy_managed_entry_in_place(root.path(), root / source);
        ASSERT_TRUE(copy) << copy.error().log_text();
        EXPECT_EQ(copy->path, root / expected);
        // Source and copy have different names yet equal digests, so the top entry's own name must
        // stay out of the fingerprint.
        EXPECT_EQ(copy->fingerprint, managed_tree_digest(root / source).value());
    }
    EXPECT_EQ(read_file(root / "Work (1)/inner/x.md"), "x");
    // An empty folder has no content to carry it along, so it is checked by itself.
    EXPECT_TRUE(fs::is_empty(root / "Empty (1)"));
    struct stat st {};
    ::stat((root / "a (1).txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(staging_leftovers(root.path()), 0u);
}

TEST(ManagedTrees, LinksAndTheRootAreRefusedBeforeAnythingIsCreated) {
    TempDir root, outside;
    write_file(root / "Deep/a/b/c.txt", "c");
    // The link sits three levels down, so a copy that looked for links only while creating entries
    // would already have made folders by the time it met this one.
    fs::create_symlink(outside.path(), root / "Deep/a/b/z-link");
    fs::create_symlink(root / "Deep", root / "Shortcut");
    const TreeSnapshot before = snapshot(root.path());
    // The detail path is relative to the entry being copied, not to the root.
    EXPECT_EQ(outcome(copy_managed_entry_in_place(root.path(), root / "Deep")), "ManagedLinkInside: a/b/z-link");
    EXPECT_EQ(outcome(copy_managed_entry_in_place(root.path(), root / "Shortcut")), "ManagedLinkBlocked");
    EXPECT_EQ(outcome(copy_managed_entry_in_place(root.path(), root.path())), "ManagedRootMismatch");
    // This call accepts sources from outside the root, and still refuses a source that is itself a
    // link.
    EXPECT_EQ(outcome(copy_managed_entry_on_disk(root.path(), root / "Shortcut")), "ManagedLinkBlocked");
    EXPECT_EQ(snapshot(root.path()), before);
    EXPECT_EQ(staging_leftovers(root.path()), 0u);
}

TEST(ManagedTrees, AnEntryFromAnywhereIsCopiedToTheTopOfTheRoot) {
    TempDir root, outside;
    write_file(outside / "Report/page.txt", "page");
    // Occupies the name at the top of the root, so the incoming folder has to take the next free
    // one.
    fs::create_directories(root / "Report");
    auto copy = copy_managed_entry_on_disk(root.path(), outside / "Report");
    ASSERT_TRUE(copy) << copy.error().log_text();
    EXPECT_EQ(copy->path, root / "Report (1)");
    EXPECT_EQ(read_file(root / "Report (1)/page.txt"), "page");
}

TEST(ManagedTrees, StagedRemovalStopsAtALinkBeforeAnythingMoves) {
    TempDir root, outside;
    write_file(outside / "precious.txt", "keep");
    write_file(root / "Tree/a.txt", "a");
    // Placed by name between a.txt and c.txt, so a removal that deleted entries in name order
    // would have lost a.txt before stopping. The link leads outside the root, where precious.txt
    // would show any removal that followed it.
    fs::create_symlink(outside.path(), root / "Tree/b-link");
    write_file(root / "Tree/c.txt", "c");
    EXPECT_EQ(outcome(remove_managed_tree_staged(root.path(), root / "Tree")), "ManagedLinkInside: b-link");
    EXPECT_TRUE(fs::exists(root / "Tree/a.txt"));
    EXPECT_TRUE(fs::is_symlink(root / "Tree/b-link"));
    EXPECT_TRUE(fs::exists(root / "Tree/c.txt"));
    EXPECT_EQ(read_file(outside / "precious.txt"), "keep");
    // The same call succeeds once the link is gone, which shows that nothing else had stood in the
    // way.
    fs::remove(root / "Tree/b-link");
    EXPECT_EQ(outcome(remove_managed_tree_staged(root.path(), root / "Tree")), "ok");
    EXPECT_FALSE(fs::exists(root / "Tree"));
    EXPECT_EQ(staging_leftovers(root.path()), 0u);
}

TEST(ManagedTrees, ASelectionIsCopiedWholeOrNotAtAll) {
    TempDir root;
    write_file(root / "one.txt", "1");
    write_file(root / "Two/x.txt", "2");
    write_file(root / "Three/y.txt", "3");
    const TreeSnapshot before = snapshot(root.path());
    // The link is in the last entry selected. Copying one by one without checking them all first
    // would leave copies of one.txt and Two behind.
    fs::create_symlink("/etc", root / "Three/z-link");
    const TreeSnapshot with_link = snapshot(root.path());
    EXPECT_EQ(outcome(copy_managed_entries_on_disk(root.path(), {root / "one.txt", root / "Two", root / "Three"})),
              "ManagedLinkInside: z-link");
    EXPECT_EQ(snapshot(root.path()), with_link);
    fs::remove(root / "Three/z-link");

    auto copies = copy_managed_entries_on_disk(root.path(), {root / "one.txt", root / "Two", root / "Three"});
    ASSERT_TRUE(copies) << copies.error().log_text();
    ASSERT_EQ(copies->size(), 3u);
    // Results come in the order of the selection, so a caller can match each copy to its source by
    // index.
    EXPECT_EQ((*copies)[0].path, root / "one (1).txt");
    EXPECT_EQ((*copies)[1].path, root / "Two (1)");
    EXPECT_EQ((*copies)[2].path, root / "Three (1)");
    // Five new entries: "one (1).txt", then two folders with one file each.
    EXPECT_EQ(snapshot(root.path()).size(), before.size() + 5);
}

}  // namespace
}  // namespace vantarel::managed_fs
