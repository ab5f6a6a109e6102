/*
 * Covers how a path becomes a stored locator and back: which file names count as transient, which
 * platform and path pairs decode, what display name is shown, and what resolving a real path
 * checks. Most cases are tables of input and expected result; the last test builds real folders, a
 * link and a FIFO in a temporary folder.
 */
#include "platform/source_locators.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/hostile_workspace.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::platform {
namespace {

namespace fs = std::filesystem;
using ::vantarel::testing::TempDir;

TEST(TransientEditorFiles, AreRecognisedExactly) {
    // The match is case-sensitive and needs both ends of a pattern: ".~lock." without the closing
    // "#" is an ordinary name, and so is ".tmp" without its prefix.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"~$report.docx", true},
        {".~lock.sheet.ods#", true},
        {".vantarel-edit-1234.tmp", true},
        {"~", false},
        {".~LOCK.sheet.ods#", false},
        {".vantarel-edit-1234.TMP", false},
        {"~report.docx", false},
        {".~lock.sheet.ods", false},
        {"report.tmp", false},
    };
    for (const auto& [name, transient] : cases) EXPECT_EQ(is_transient_editor_file_name(name), transient) << name;
}

TEST(NativeLocator, DecodesOnlyThisPlatformsPaths) {
    EXPECT_EQ(*decode_native_locator("linux", "/home/a b"), fs::path("/home/a b"));
    // The platform name must match exactly, and the path may be neither empty nor hold a NUL, at
    // which system calls would cut it short.
    for (const auto& [platform, locator] : std::vector<std::pair<std::string, std::string>>{
             {"windows", "/a"}, {"Linux", "/a"}, {"linux", ""}, {"linux", std::string("/a\0b", 4)}}) {
        auto decoded = decode_native_locator(platform, locator);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().kind(), ErrorKind::CorruptPath);
    }
}

// The name shown for a walked or registered item, at the edges of the plain-name case and past them.
TEST(LocatorOfCanonicalPath, ShowsTheLastNameCutCleanedAndTrimmed) {
    // Control characters and bytes that are not valid UTF-8 become U+FFFD (EF BF BD), while valid
    // multi-byte text stays. 81 characters are cut to 80, and a name of spaces trims to nothing
    // and takes the fallback.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"Report 2024.txt", "Report 2024.txt"},
        {std::string(80, 'n'), std::string(80, 'n')},
        {std::string(81, 'n'), std::string(80, 'n')},
        {" padded ", "padded"},
        {"~$x", "~$x"},
        {"del\x7F", "del\xEF\xBF\xBD"},
        {"tab\tname", "tab\xEF\xBF\xBDname"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {"   ", "Selected file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(locator_of_canonical_path("/root/" + c.name, true, 1, 2).display_name, c.shown);
    }
}

TEST(ResolveSourceLocator, FollowsLinksChecksTheKindAndNamesTheItem) {
    TempDir dir;
    fs::create_directory(dir / "target");
    fs::create_directory_symlink(dir / "target", dir / "link");
    ::vantarel::testing::write_bytes(dir / "file.txt", "x");
    ::mkfifo((dir / "pipe").c_str(), 0600);
    const std::string long_name(100, 'n');
    fs::create_directory(dir / long_name);
    // Only spaces: a legal name on disk, yet nothing is left to show after trimming.
    fs::create_directory(dir / "   ");

    auto linked = resolve_source_locator(dir / "link", false, true);
    ASSERT_TRUE(linked);
    // The locator stores the link's target, so the display name also comes from the target.
    EXPECT_EQ(linked->native_locator, (dir / "target").native());
    EXPECT_EQ(linked->display_name, "target");
    EXPECT_EQ(linked->identity_kind, "linux_dev_ino_v1");
    // Eight bytes of device number and eight of inode number.
    EXPECT_EQ(linked->identity_value.size(), 16u);
    EXPECT_EQ(resolve_source_locator(dir / long_name, false)->display_name, std::string(80, 'n'));
    EXPECT_EQ(resolve_source_locator(dir / "   ", false)->display_name, "Selected folder");
    // The root has no last name, so it takes the same fallback.
    EXPECT_EQ(resolve_source_locator("/", false)->display_name, "Selected folder");

    // The error follows the kind asked for, not what is found: "missing" gives InvalidFile or
    // InvalidFolder by the flag. The FIFO exists but is no regular file, and a plain blocking open
    // of it for reading would wait for a writer.
    const std::vector<std::tuple<fs::path, bool, ErrorKind>> refused = {
        {dir / "target", true, ErrorKind::InvalidFile},  {dir / "file.txt", false, ErrorKind::InvalidFolder},
        {dir / "missing", true, ErrorKind::InvalidFile}, {dir / "missing", false, ErrorKind::InvalidFolder},
        {dir / "pipe", true, ErrorKind::InvalidFile},    {"", false, ErrorKind::InvalidFolder},
    };
    for (const auto& [path, is_file, kind] : refused) {
        SCOPED_TRACE(path.string());
        auto resolved = resolve_source_locator(path, is_file, true);
        ASSERT_FALSE(resolved);
        EXPECT_EQ(resolved.error().kind(), kind);
    }
}

}  // namespace
}  // namespace vantarel::platform
