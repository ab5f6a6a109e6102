// The properties measurement on disk: the two walks, their limits, and the record's names and times.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "managed_fs/managed_entry_properties.hpp"
#include "managed_tree_support.hpp"
#include "platform/file_faults.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A file of `bytes` bytes.
void write_sized(const fs::path& path, std::size_t bytes) { testing::write_file(path, std::string(bytes, 'x')); }

// `count` empty files in `folder`.
void fill(const fs::path& folder, std::size_t count) {
    // Creates missing parents as well, so a caller can name a folder whose parent does not exist
    // yet.
    fs::create_directories(folder);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = (folder / std::to_string(i)).string();
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        // A failed ASSERT returns from this helper only. The calling test goes on, and its own
        // count checks then fail.
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

ErrorKind kind_of(const Result<records::EntryPropertiesDto>& r) { return r ? ErrorKind::Io : r.error().kind(); }

TEST(EntryProperties, WalkLimitIsInclusive) {
    TempDir dir;
    const fs::path top = dir / "tree";
    fill(top / "a", 99'999);  // with the folder "a": 100,000 entries below the top
    auto measured = measure_managed_tree(top);
    ASSERT_TRUE(measured) << measured.error().log_text();
    // The top folder is not counted, only what lies below it: 99,999 files and the one folder "a".
    EXPECT_EQ(measured->files, 99'999u);
    EXPECT_EQ(measured->folders, 1u);
    auto lenient = collect_entry_properties(top, false, "External source", false, TreeWalk::Lenient);
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->file_count + lenient->folder_count, 100'000u);

    // Entry number 100,001. An empty file is enough, because the limit is on entries and not on
    // bytes, and it applies to both walks.
    write_sized(top / "one-more", 0);
    EXPECT_EQ(measure_managed_tree(top).error().kind(), ErrorKind::ManagedOperationTooLarge);
    EXPECT_EQ(kind_of(collect_entry_properties(top, false, "x", false, TreeWalk::Lenient)),
              ErrorKind::ManagedOperationTooLarge);
}

TEST(EntryProperties, StrictWalkRefusesLinksTheLenientOneSkipsThem) {
    TempDir dir;
    const fs::path top = dir / "tree";
    // The real files add up to 3 + 4 = 7 bytes. The 1000-byte file can only be reached through the
    // links, so a walk that followed one would show in the size.
    write_sized(top / "a.txt", 3);
    write_sized(top / "deep" / "b.txt", 4);
    write_sized(dir / "elsewhere" / "big", 1000);
    fs::create_directory_symlink(dir / "elsewhere", top / "deep" / "junction");
    fs::create_symlink(dir / "elsewhere" / "big", top / "file-link");

    auto strict = measure_managed_tree(top);
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().kind(), ErrorKind::ManagedLinkInside);
    // The detail is the link's path relative to the measured top. There are two links, so this
    // also fixes which one is met first: deep/junction comes before file-link.
    EXPECT_EQ(*strict.error().detail(), "deep/junction");
    auto lenient = collect_entry_properties(top, false, "External source", false, TreeWalk::Lenient);
    ASSERT_TRUE(lenient) << lenient.error().log_text();
    EXPECT_EQ(lenient->size_bytes, 7u);
    EXPECT_EQ(lenient->file_count, 2u);
    EXPECT_EQ(lenient->folder_count, 1u);
    // The measured item itself is never a link, in either walk.
    EXPECT_EQ(kind_of(collect_entry_properties(top / "file-link", true, "x", false, TreeWalk::Lenient)),
              ErrorKind::ManagedLinkBlocked);
}

TEST(EntryProperties, UnreadableFolderIsSkippedOnlyBelowTheTopOutsideTheRoot) {
    TempDir dir;
    const fs::path top = dir / "tree";
    write_sized(top / "a.txt", 3);
    write_sized(top / "closed" / "b.txt", 4);
    // Makes opening "closed" fail through the fault hook. Removing permission bits would not do
    // the same in a test run as root, who may open the folder anyway.
    platform::ScopedFileFault denied({platform::FileStep::OpenFolder, EACCES, "closed"});
    auto lenient = collect_entry_properties(top, false, "x", false, TreeWalk::Lenient);
    ASSERT_TRUE(lenient);
    // The 4 bytes of b.txt are missing from the size, but "closed" itself is still counted,
    // because it was listed before it had to be opened.
    EXPECT_EQ(lenient->size_bytes, 3u);
    EXPECT_EQ(lenient->folder_count, 1u);
    auto strict = measure_managed_tree(top);
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().kind(), ErrorKind::Io);
    // One failure for each walk, which shows that both really tried to open the folder and that
    // the strict error came from this fault.
    EXPECT_EQ(denied.failures(), 2u);
}

TEST(EntryProperties, KindMismatchAndOtherItemsAreInvalidEntries) {
    TempDir dir;
    write_sized(dir / "f.txt", 1);
    fs::create_directory(dir / "d");
    // A pipe is neither a regular file nor a folder, so it is refused even when the caller asks
    // for a file.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // The second argument is the kind the caller expects. An existing item of the other kind is an
    // error, and the kind is not corrected to what is on disk.
    EXPECT_EQ(kind_of(collect_entry_properties(dir / "f.txt", false, "x", false, TreeWalk::Strict)),
              ErrorKind::InvalidEntry);
    EXPECT_EQ(kind_of(collect_entry_properties(dir / "d", true, "x", false, TreeWalk::Strict)),
              ErrorKind::InvalidEntry);
    EXPECT_EQ(kind_of(collect_entry_properties(dir / "pipe", true, "x", false, TreeWalk::Strict)),
              ErrorKind::InvalidEntry);
    EXPECT_EQ(kind_of(collect_entry_properties(dir / "absent", true, "x", false, TreeWalk::Strict)), ErrorKind::Io);
}

TEST(EntryProperties, NamesAreCutAndCleanedAndOldTimesAreNull) {
    TempDir dir;
    // 250 characters still fit the usual 255-byte limit for a name on Linux, but exceed the 240
    // that the record keeps.
    const std::string long_name(250, 'n');
    write_sized(dir / long_name, 1);
    auto cut = collect_entry_properties(dir / long_name, true, "x", false, TreeWalk::Strict);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->name, std::string(240, 'n'));

    // The literal is split because a hex escape takes in every hex digit that follows: "\x01b"
    // would be the single character 0x1B and not 0x01 followed by b.
    write_sized(dir /
                    "a\x01"
                    "b.txt",
                1);
    auto cleaned = collect_entry_properties(dir /
                                                "a\x01"
                                                "b.txt",
                                            true, "x", false, TreeWalk::Strict);
    ASSERT_TRUE(cleaned);
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, which takes the place of
    // the control character. The split is needed here too, since b is a hex digit.
    EXPECT_EQ(cleaned->name,
              "a\xEF\xBF\xBD"
              "b.txt");

    // The first entry is the access time and the second the modification time. Times before 1970
    // are reported as absent, not as negative numbers.
    const timespec times[2] = {{-86'400, 0}, {-86'400, 0}};  // a day before 1970
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / long_name).c_str(), times, 0), 0);
    auto old = collect_entry_properties(dir / long_name, true, "x", false, TreeWalk::Strict);
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->modified_at);
    EXPECT_FALSE(old->accessed_at);
}

TEST(EntryProperties, ManagedLocationsFollowTheParentBelowTheRoot) {
    TempDir dir;
    fs::create_directory(dir / "root");
    // The root is made canonical so that a link somewhere in the temporary folder's own path does
    // not get in the way of the root checks.
    const fs::path root = fs::canonical(dir / "root");
    write_sized(root / "Projects" / "2024" / "plan.txt", 2);
    auto nested = managed_entry_properties(root, root / "Projects" / "2024" / "plan.txt", true);
    ASSERT_TRUE(nested) << nested.error().log_text();
    // The location names the parent folder and not the item, starts with a display name in place
    // of the real path, and is joined with backslashes even on Linux.
    EXPECT_EQ(nested->relative_location, "Vantarel workspace\\Projects\\2024");
    EXPECT_FALSE(nested->managed_root);
    auto whole = managed_entry_properties(root, root, false);
    ASSERT_TRUE(whole);
    // The root has no parent inside the managed tree, so it gets a fixed location of its own.
    EXPECT_EQ(whole->relative_location, "Documents");
    EXPECT_TRUE(whole->managed_root);
    EXPECT_EQ(whole->file_count, 1u);
    EXPECT_EQ(whole->folder_count, 2u);
    write_sized(dir / "outside-root.txt", 1);
    // The path begins with the root's text but leads out of it through "..", so comparing prefixes
    // would let it pass. The file exists, so the refusal is not about a missing item.
    EXPECT_EQ(managed_entry_properties(root, root / ".." / "outside-root.txt", true).error().kind(),
              ErrorKind::ManagedRootMismatch);
}

TEST(EntryProperties, TheRootAndTopLevelFilesBelowTheGate) {
    TempDir dir;
    fs::create_directory(dir / "root");
    const fs::path root = fs::canonical(dir / "root");
    write_sized(root / "notes.md", 5);
    write_sized(root / ".gitignore", 1);
    write_sized(root / "README", 2);
    write_sized(root / ".vantarel" / "state.json", 3);
    write_sized(root / "Trash" / "old.txt", 4);

    auto whole = managed_entry_properties(root, root, false);
    ASSERT_TRUE(whole) << whole.error().log_text();
    EXPECT_EQ(whole->name, "root");
    EXPECT_EQ(whole->type_name, "File folder");
    EXPECT_FALSE(whole->extension);
    // 5 + 1 + 2 + 3 + 4 = 15 bytes in five files. The contents of .vantarel and Trash count
    // towards the root like any other folder.
    EXPECT_EQ(whole->size_bytes, 15u);
    EXPECT_EQ(whole->file_count, 5u);
    EXPECT_EQ(whole->folder_count, 2u);

    // The extension is optional, so that a file without one is told apart from a file with an
    // empty one.
    struct Case {
        const char* name;
        const char* type_name;
        std::optional<std::string> extension;
    };
    // The type name is built from the extension in capitals. The leading dot of .gitignore does
    // not start an extension, so it is a plain "File" just like README.
    const Case cases[] = {
        {"notes.md", "MD file", ".md"}, {".gitignore", "File", std::nullopt}, {"README", "File", std::nullopt}};
    for (const Case& c : cases) {
        auto file = managed_entry_properties(root, root / c.name, true);
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(file->relative_location, "Vantarel workspace") << c.name;
        EXPECT_EQ(file->type_name, c.type_name) << c.name;
        EXPECT_EQ(file->extension, c.extension) << c.name;
        EXPECT_EQ(file->file_count + file->folder_count, 0u) << c.name;
    }
    // The kind check holds for managed items too, in both directions: a file asked for as a folder
    // and a folder asked for as a file.
    EXPECT_EQ(kind_of(managed_entry_properties(root, root / "notes.md", false)), ErrorKind::InvalidEntry);
    EXPECT_EQ(kind_of(managed_entry_properties(root, root / "Trash", true)), ErrorKind::InvalidEntry);
}

// The item measured is the one the gate opened: a link on the way is refused, and so is a pipe inside.
TEST(EntryProperties, ManagedItemsAreReachedThroughNoLinkOrSpecialFile) {
    TempDir dir;
    fs::create_directory(dir / "root");
    const fs::path root = fs::canonical(dir / "root");
    write_sized(dir / "elsewhere" / "secret.txt", 6);
    fs::create_directory_symlink(dir / "elsewhere", root / "shortcut");
    // Here the link is in the middle of the path and the file behind it is an ordinary one. The
    // next check has the link as the item itself, with the same refusal.
    EXPECT_EQ(kind_of(managed_entry_properties(root, root / "shortcut" / "secret.txt", true)),
              ErrorKind::ManagedLinkBlocked);
    EXPECT_EQ(kind_of(managed_entry_properties(root, root / "shortcut", false)), ErrorKind::ManagedLinkBlocked);

    write_sized(root / "Box" / "a.txt", 1);
    ASSERT_EQ(::mkfifo((root / "Box" / "pipe").c_str(), 0600), 0);
    // The managed measurement refuses the whole folder because of the pipe, with the same error
    // kind as for a link. The lenient walk below skips the pipe and counts only a.txt.
    EXPECT_EQ(kind_of(managed_entry_properties(root, root / "Box", false)), ErrorKind::ManagedLinkBlocked);
    auto lenient = collect_entry_properties(root / "Box", false, "External source", false, TreeWalk::Lenient);
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->file_count, 1u);
}

}  // namespace
}  // namespace vantarel::managed_fs
