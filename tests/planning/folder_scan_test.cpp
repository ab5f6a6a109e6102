/*
 * Runs the folder scan against real directory trees made in a temporary folder and checks what it
 * keeps, skips, sorts and measures. The fixture builds files and folders below one root, scan
 * returns the resulting tree, and the tests follow indexes from its rooms and file lists into the
 * shared node list. Further tests cover errors of the chosen folder, the entry limit and changes
 * made after a scan. The last two call the rules for file names and folder statistics directly,
 * without touching the disk.
 */
#include "planning/folder_scan.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace vantarel::planning {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty root inside a temporary folder. Things that must lie outside the
// scanned tree, such as a link to the root, go into base_.
class ScanTree : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = temp_.path();
        root_ = base_ / "My Folder";
        fs::create_directory(root_);
    }

    // Creates missing parent folders and sets the length with ftruncate, without writing data, so
    // large sizes stay cheap. A failed ASSERT here leaves only this helper; the test itself goes
    // on.
    void file(const fs::path& relative, std::uint64_t bytes = 0) {
        fs::create_directories((root_ / relative).parent_path());
        const int fd = ::open((root_ / relative).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0);
        ::close(fd);
    }
    void folder(const fs::path& relative) { fs::create_directories(root_ / relative); }

    // A failed scan is recorded as a test failure and gives an empty tree, so callers check list
    // sizes with ASSERT before they index. Tests that expect an error call scan_folder_tree
    // directly.
    ScannedFolderTree scan(bool skip_reserved = false) {
        auto tree = scan_folder_tree(root_.string(), skip_reserved);
        EXPECT_TRUE(tree) << (tree ? "" : std::string(tree.error().name()));
        return tree ? std::move(*tree) : ScannedFolderTree{};
    }
    // Rooms, file lists and child lists hold positions in t.nodes, not the nodes themselves.
    std::string name(const ScannedFolderTree& t, std::size_t i) { return t.nodes[i].source.display_name; }

    vantarel::testing::TempDir temp_;
    fs::path base_, root_;
};

TEST_F(ScanTree, OnlyFilesGiveNoRooms) {
    file("b10.txt");
    file("b9.txt");
    file("Thumbs.db");
    file("movie.crdownload");
    const ScannedFolderTree t = scan();
    EXPECT_EQ(t.world_name, "My Folder");
    EXPECT_TRUE(t.rooms.empty());
    // The order is natural, with numbers compared by value: b9 comes before b10, which plain text
    // order would reverse.
    ASSERT_EQ(t.top_level_files.size(), 2u);
    EXPECT_EQ(name(t, t.top_level_files[0]), "b9.txt");
    EXPECT_EQ(name(t, t.top_level_files[1]), "b10.txt");
    EXPECT_EQ(t.skipped_entries, 2u);
    const ScannedNode& n = t.nodes[t.top_level_files[0]];
    EXPECT_TRUE(n.is_file);
    EXPECT_EQ(n.category, FileCategory::Document);
    // The expected path is built from the canonical root because the temporary folder may itself
    // be reached through a link.
    EXPECT_EQ(n.canonical_path, (fs::canonical(root_) / "b9.txt").string());
    EXPECT_EQ(n.source.platform, "linux");
    EXPECT_EQ(n.source.file_identity_kind, "linux_dev_ino_v1");
    EXPECT_TRUE(n.modified_at.has_value());
}

TEST_F(ScanTree, RoomsCollapsedFoldersAndStatistics) {
    folder("Node_Modules/pkg");
    file("Node_Modules/pkg/index.js");
    folder("Photos/Empty");
    file("Photos/a.png");
    file("Photos/b.jpg");
    file("Photos/c.gif");
    file("Photos/d.txt");
    file("Photos/e.md");
    // A node_modules folder below a room isn't listed as collapsed, and its image still counts for
    // the folders above it. That makes Photos a, b, c and x as images against d and e as
    // documents, 4 of 6.
    file("Photos/deep/node_modules/x.png", 10);
    folder("Empty Room");
    // Skipped, so it adds to skipped_entries but not to the six files behind the dominant
    // category.
    file("Photos/thumbs.db");
    const ScannedFolderTree t = scan();
    ASSERT_EQ(t.collapsed_folders.size(), 1u);
    EXPECT_EQ(name(t, t.collapsed_folders[0]), "Node_Modules");
    ASSERT_EQ(t.rooms.size(), 2u);
    EXPECT_EQ(t.rooms[0].name, "Empty Room");
    EXPECT_TRUE(t.rooms[0].child_nodes.empty());
    EXPECT_EQ(t.rooms[0].dominant_category, FileCategory::Empty);
    EXPECT_TRUE(t.nodes[t.rooms[0].folder_node].modified_at.has_value()) << "an empty folder keeps its own time";

    const ScannedRoom& photos = t.rooms[1];
    // Folders first (deep, Empty), then files in natural order.
    std::vector<std::string> children;
    for (std::size_t i : photos.child_nodes) children.push_back(name(t, i));
    EXPECT_EQ(children, (std::vector<std::string>{"deep", "Empty", "a.png", "b.jpg", "c.gif", "d.txt", "e.md"}));
    EXPECT_EQ(photos.dominant_category, FileCategory::Image) << "4 images of 6 files";
    EXPECT_EQ(t.nodes[photos.child_nodes[1]].category, FileCategory::Empty);
    EXPECT_EQ(t.nodes[photos.child_nodes[0]].category, FileCategory::Image) << "deep holds one image";
    EXPECT_FALSE(t.nodes[photos.child_nodes[0]].is_file);
    EXPECT_EQ(t.skipped_entries, 1u);
    // Nodes: the collapsed folder, then each room's node followed by its children.
    EXPECT_EQ(t.rooms[1].folder_node + 1, t.rooms[1].child_nodes[0]);
}

TEST_F(ScanTree, LinksFifosAndAWorkspacesOwnFoldersAreLeftOut) {
    folder("real");
    file("real/x.txt");
    fs::create_directory_symlink(root_ / "real", root_ / "link to real");
    fs::create_symlink(root_ / "real/x.txt", root_ / "file link.txt");
    fs::create_directory_symlink(root_ / "real", root_ / "real/loop");
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((root_ / "real/pipe").c_str(), 0644), 0);
    folder("Local-Worlds");
    folder("trash");
    // Without the metadata folder these are folders like any other.
    const ScannedFolderTree plain = scan(false);
    EXPECT_EQ(plain.skipped_entries, 5u);  // two links and a FIFO at the top, a link and a FIFO in the room
    EXPECT_EQ(plain.rooms.size(), 3u);
    // With it the folder is a workspace, chosen as such or not: its own folders are never content.
    folder(".vantarel");
    // The five entries from before plus .vantarel, Local-Worlds and trash make 8. The flag makes
    // no difference once the metadata folder exists.
    for (const bool workspace : {false, true}) {
        const ScannedFolderTree t = scan(workspace);
        EXPECT_EQ(t.skipped_entries, 8u);
        EXPECT_TRUE(t.collapsed_folders.empty());
        ASSERT_EQ(t.rooms.size(), 1u);
        EXPECT_EQ(t.rooms[0].name, "real");
        EXPECT_EQ(t.rooms[0].child_nodes.size(), 1u);
    }
    // A room that is a workspace shows the user's items only.
    folder("real/.vantarel");
    // The capitals differ from those used at the top level, yet the result is the same: these
    // names are matched without regard to case, and only x.txt remains.
    folder("real/local-worlds");
    folder("real/Trash");
    const ScannedFolderTree inside = scan(false);
    ASSERT_EQ(inside.rooms.size(), 1u);
    EXPECT_EQ(inside.rooms[0].child_nodes.size(), 1u);
}

// Covers both sides of a limit: exactly 1 MiB is still Normal and one byte more is Wide.
TEST_F(ScanTree, SizeClasses) {
    file("exact.bin", 1024 * 1024);
    file("over.bin", 1024 * 1024 + 1);
    folder("many");
    // 250 files of 1 KiB come to 256,000 bytes, well below 1 MiB, so it is the number of files
    // that makes this folder Large.
    for (int i = 0; i < 250; ++i) file("many/f" + std::to_string(i) + ".txt", 1024);
    folder("heavy");
    // The division rounds down, so one byte is added per file: 2,097,152 / 9 gives 233,016, and
    // nine files of 233,017 bytes total 2,097,153, just over 2 MiB.
    for (int i = 0; i < 9; ++i) file("heavy/f" + std::to_string(i) + ".txt", 2 * 1024 * 1024 / 9 + 1);
    const ScannedFolderTree t = scan();
    ASSERT_EQ(t.top_level_files.size(), 2u);
    EXPECT_EQ(t.nodes[t.top_level_files[0]].size, BoxSize::Normal);
    EXPECT_EQ(t.nodes[t.top_level_files[1]].size, BoxSize::Wide);
    ASSERT_EQ(t.rooms.size(), 2u);
    EXPECT_EQ(t.nodes[t.rooms[0].folder_node].size, BoxSize::Wide) << "heavy: 9 files, 2 MiB";
    EXPECT_EQ(t.nodes[t.rooms[1].folder_node].size, BoxSize::Large) << "many: 250 files";
}

TEST_F(ScanTree, ErrorsOfTheChosenFolder) {
    EXPECT_EQ(scan_folder_tree((root_ / "missing").string(), false).error().kind(), ErrorKind::InvalidFolder);
    file("plain.txt");
    EXPECT_EQ(scan_folder_tree((root_ / "plain.txt").string(), false).error().kind(), ErrorKind::InvalidFolder);
    // The target is a valid folder, so the refusal is due to the link itself.
    fs::create_directory_symlink(root_, base_ / "link");
    EXPECT_EQ(scan_folder_tree((base_ / "link").string(), false).error().kind(), ErrorKind::InvalidFolder);
    // The folder's name becomes the world's name, so a name of 81 characters fails although the
    // folder can be read.
    fs::create_directory(base_ / std::string(81, 'n'));
    EXPECT_EQ(scan_folder_tree((base_ / std::string(81, 'n')).string(), false).error().kind(),
              ErrorKind::InvalidWorldName);
}

TEST_F(ScanTree, TooManyEntriesAtAnyDepth) {
    folder("a/b");
    // The folders a and b count too: 99,998 files and 2 folders make 100,000, which still passes.
    // One more file crosses the limit.
    for (int i = 0; i < 99'998; ++i) file("a/b/" + std::to_string(i));
    EXPECT_TRUE(scan_folder_tree(root_.string(), false)) << "100,000 entries seen";
    file("a/b/one more");
    EXPECT_EQ(scan_folder_tree(root_.string(), false).error().kind(), ErrorKind::FolderWorldTooLarge);
}

TEST_F(ScanTree, VerifyUnchangedAndListedEntries) {
    file("keep.txt");
    file("outside.txt");
    const ScannedFolderTree t = scan();
    const ScannedNode& node = t.nodes[t.top_level_files[0]];
    EXPECT_TRUE(verify_scanned_entry_unchanged(node));
    fs::remove(root_ / "keep.txt");
    // The path exists again and leads to a regular file, so the check must look at the link and
    // not follow it.
    fs::create_symlink(root_ / "outside.txt", root_ / "keep.txt");
    EXPECT_EQ(verify_scanned_entry_unchanged(node).error().kind(), ErrorKind::FolderWorldChanged);

    fs::create_directory(base_ / "managed");
    // An entry inside the scanned root keeps its place in the result but has no node, while one
    // outside gets a node marked as a managed reference. Results match the input by position and
    // carry its value along.
    auto listed = scan_listed_entries(
        {{"Inside", (root_ / "outside.txt").string(), 7}, {"Elsewhere", base_.string() + "/managed", 9}},
        root_.string());
    ASSERT_TRUE(listed);
    EXPECT_FALSE((*listed)[0].node.has_value());
    ASSERT_TRUE((*listed)[1].node.has_value());
    EXPECT_EQ((*listed)[1].node->label, "Elsewhere");
    EXPECT_TRUE((*listed)[1].node->managed_reference);
    EXPECT_EQ((*listed)[1].item.value, 9u);
    // A listed path that no longer exists fails the whole call; it isn't returned as an entry
    // without a node.
    EXPECT_EQ(scan_listed_entries({{"Gone", (base_ / "gone").string(), 0}}, root_.string()).error().kind(),
              ErrorKind::FolderWorldChanged);
}

// A leading dot or a trailing one gives no extension, and case is ignored. An extension may have
// up to 6 bytes: zap17 has 5, while sldprtx has 7 and falls back to Other.
TEST(FileRules, Categories) {
    EXPECT_EQ(file_category_of("backup.tar.gz"), FileCategory::Archive);
    EXPECT_EQ(file_category_of(".bashrc"), FileCategory::Other);
    EXPECT_EQ(file_category_of("Makefile"), FileCategory::Other);
    EXPECT_EQ(file_category_of("MAIN.C"), FileCategory::Code);
    EXPECT_EQ(file_category_of("plant.zap17"), FileCategory::Engineering);
    EXPECT_EQ(file_category_of("x.sldprtx"), FileCategory::Other) << "longer than 6 bytes";
    EXPECT_EQ(file_category_of("trailing."), FileCategory::Other);
    EXPECT_TRUE(is_ignored_file_name("~$report.docx"));
    EXPECT_TRUE(is_ignored_file_name(".~lock.notes.odt#"));
    EXPECT_TRUE(is_ignored_file_name("Report.TMP"));
    EXPECT_FALSE(is_ignored_file_name("report.txt"));
}

TEST(FileRules, DominantCategory) {
    FolderStats s;
    EXPECT_EQ(dominant_category(s), FileCategory::Empty);
    add_file_to_folder_stats(s, FileCategory::Image, 1, std::nullopt);
    add_file_to_folder_stats(s, FileCategory::Document, 1, 5);
    // One image and one document are a tie, and no category wins with half of the files. A second
    // image makes 2 of 3, which is enough.
    EXPECT_EQ(dominant_category(s), FileCategory::Other);
    add_file_to_folder_stats(s, FileCategory::Image, 1, 3);
    EXPECT_EQ(dominant_category(s), FileCategory::Image);
    // Keeps the latest time seen: the file without a time is passed over, and the later 3 doesn't
    // replace 5.
    EXPECT_EQ(s.latest_modified_at, 5);
    FolderStats parent;
    merge_folder_stats(parent, s);
    EXPECT_EQ(parent.item_count, 4u) << "the child folder itself counts";
    s.total_bytes = std::numeric_limits<std::uint64_t>::max();
    // The parent already holds bytes from the first merge, so a plain addition would wrap round to
    // a tiny total. The sum stops at the maximum instead.
    merge_folder_stats(parent, s);
    EXPECT_EQ(parent.total_bytes, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace vantarel::planning
