#include "platform/durable_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/file_faults.hpp"
#include "platform_test_support.hpp"

namespace vantarel::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

unsigned mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the process umask for one test and puts the earlier one back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : earlier_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(earlier_); }

private:
    mode_t earlier_;
};

// Each step of a whole-file write, failed on its own: the error is the one the step met, no temporary
// sibling is left, and the old file (or its absence) is untouched until the rename has happened.
TEST(DurableFiles, AFailedStepLeavesNoTemporaryAndTheOldFileIntact) {
    struct Case {
        FileStep step;
        int error;
        bool renamed;  // the step comes after the new file took the name
    } const cases[] = {
        {FileStep::CreateFile, EACCES, false}, {FileStep::WriteFile, ENOSPC, false}, {FileStep::FlushFile, EIO, false},
        {FileStep::CloseFile, EDQUOT, false},  {FileStep::Rename, EBUSY, false},     {FileStep::FlushFolder, EIO, true},
    };
    for (const Case& c : cases) {
        for (const bool replacing : {true, false}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + (replacing ? " replace" : " create"));
            TempDir dir;
            const fs::path target = dir / "doc.json";
            if (replacing) write_file(target, "old");
            ScopedFileFault fault({c.step, c.error});
            auto written =
                replacing ? replace_file_durably(target, "new", 0600) : create_file_durably(target, "new", 0600);
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().raw_os_error(), c.error);
            EXPECT_EQ(fault.failures(), 1u);
            const bool present = replacing || c.renamed;
            EXPECT_EQ(names_in(dir.path()), present ? std::set<std::string>{"doc.json"} : std::set<std::string>{});
            if (present) {
                EXPECT_EQ(read_file(target), c.renamed ? "new" : "old");
            }
        }
    }
}

TEST(DurableFiles, ReplacementWritesTheWholeFileWithTheModeAsked) {
    const ScopedUmask mask(022);
    TempDir dir;
    const fs::path target = dir / "registry.json";
    write_file(target, std::string(5000, 'o'));
    ::chmod(target.c_str(), 0644);
    const std::string bytes(200000, 'n');
    ASSERT_TRUE(replace_file_durably(target, bytes, 0600));
    EXPECT_EQ(read_file(target), bytes);
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"registry.json"});

    // The umask takes its bits from a mode that offers them, as for any file the program creates.
    ASSERT_TRUE(create_file_durably(dir / "shared.txt", "", 0666));
    EXPECT_EQ(mode_of(dir / "shared.txt"), 0644u);
    EXPECT_EQ(read_file(dir / "shared.txt"), "");
}

TEST(DurableFiles, CreationNeverReplacesWhatIsThere) {
    TempDir dir;
    write_file(dir / "file", "kept");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    for (const char* name : {"file", "folder", "dangling"}) {
        SCOPED_TRACE(name);
        auto written = create_file_durably(dir / name, "new", 0600);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().kind(), IoKind::AlreadyExists);
    }
    EXPECT_EQ(read_file(dir / "file"), "kept");
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"file", "folder", "dangling"}));
}

TEST(DurableFiles, AWriteIntoAMissingFolderFailsWithoutCreatingIt) {
    TempDir dir;
    auto written = replace_file_durably(dir / "absent" / "doc.json", "x", 0600);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), IoKind::NotFound);
    EXPECT_FALSE(fs::exists(dir / "absent"));
}

TEST(DurableFiles, NoReplaceRenameRefusesAnOccupiedTargetAndKeepsBoth) {
    TempDir dir;
    write_file(dir / "a", "a");
    write_file(dir / "b", "b");
    auto moved = rename_no_replace(dir / "a", dir / "b");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().kind(), IoKind::AlreadyExists);
    EXPECT_EQ(read_file(dir / "a"), "a");
    EXPECT_EQ(read_file(dir / "b"), "b");

    ASSERT_TRUE(rename_no_replace(dir / "a", dir / "c"));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"b", "c"}));
    ASSERT_TRUE(rename_replacing(dir / "c", dir / "b"));
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"b"});
    EXPECT_EQ(read_file(dir / "b"), "a");
}

// A file system that has no RENAME_NOREPLACE answers EINVAL; the move still never replaces.
TEST(DurableFiles, NoReplaceRenameWithoutKernelSupportLinksThenUnlinks) {
    TempDir dir;
    write_file(dir / "a", "a");
    write_file(dir / "b", "b");
    write_file(dir / "taken", "taken");
    ScopedFileFault unsupported({FileStep::Rename, EINVAL});
    ASSERT_TRUE(rename_no_replace(dir / "a", dir / "c"));
    auto refused = rename_no_replace(dir / "b", dir / "taken");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), IoKind::AlreadyExists);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"b", "c", "taken"}));
    EXPECT_EQ(read_file(dir / "c"), "a");
    EXPECT_EQ(read_file(dir / "taken"), "taken");
}

TEST(DurableFiles, CopyTakesOnlyARegularFileAndLeavesNoPartialCopy) {
    TempDir dir;
    const std::string bytes(300000, 'c');
    write_file(dir / "source", bytes);
    fs::create_symlink(dir / "source", dir / "link");
    ASSERT_TRUE(copy_file_flushed(dir / "source", dir / "copy", 0600));
    EXPECT_EQ(read_file(dir / "copy"), bytes);
    EXPECT_EQ(mode_of(dir / "copy"), 0600u);

    EXPECT_EQ(copy_file_flushed(dir / "copy", dir / "source", 0600).error().kind(), IoKind::AlreadyExists);
    EXPECT_EQ(copy_file_flushed(dir / "link", dir / "via-link", 0600).error().kind(), IoKind::FilesystemLoop);
    EXPECT_EQ(copy_file_flushed(dir.path(), dir / "of-folder", 0600).error().kind(), IoKind::InvalidInput);
    {
        // The second chunk fails: the first is on the disk already and must not stay behind.
        ScopedFileFault fault({FileStep::WriteFile, ENOSPC, "half", 1});
        EXPECT_EQ(copy_file_flushed(dir / "source", dir / "half", 0600).error().kind(), IoKind::StorageFull);
        EXPECT_EQ(fault.failures(), 1u);
    }
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"source", "link", "copy"}));
}

// A fault armed for one name leaves every other entry alone; one armed once fails a single step.
TEST(DurableFiles, FaultsMatchTheirNameAndCount) {
    TempDir dir;
    ScopedFileFault other({FileStep::Rename, EXDEV, "other.json"});
    ASSERT_TRUE(replace_file_durably(dir / "doc.json", "1", 0600));
    EXPECT_EQ(other.failures(), 0u);
    {
        // The temporary sibling has a name of its own; its steps still answer to the target's.
        ScopedFileFault once({FileStep::FlushFile, EIO, "doc.json", 0, true});
        EXPECT_FALSE(replace_file_durably(dir / "doc.json", "2", 0600));
        ASSERT_TRUE(replace_file_durably(dir / "doc.json", "3", 0600));
        EXPECT_EQ(once.failures(), 1u);
    }
    EXPECT_EQ(read_file(dir / "doc.json"), "3");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"doc.json"});
}

}  // namespace
}  // namespace vantarel::platform
