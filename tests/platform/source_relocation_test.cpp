// The search that finds a renamed item again, and the open that proves a chosen folder readable.

#include "platform/source_relocation.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "platform/file_faults.hpp"
#include "platform/source_locators.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::platform {
namespace {

namespace fs = std::filesystem;
using ::vantarel::testing::TempDir;

// The identity is taken before the rename, and the search gets the old path, which no longer
// exists. The device and inode survive a rename within one file system, so the folder can be
// recognised under its new name in the same parent.
TEST(SourceRelocation, ARenamedFolderIsFoundBesideWhereItWas) {
    TempDir dir;
    const fs::path before = dir / "Photos";
    fs::create_directory(before);
    const auto locator = resolve_source_locator(before, false);
    ASSERT_TRUE(locator);
    const std::vector<std::uint8_t> identity(locator->identity_value.begin(), locator->identity_value.end());
    fs::rename(before, dir / "Pictures");

    const RelocationQuery query{before, false, locator->identity_kind, identity};
    const auto found = locate_source_by_identity(query);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->native_locator, (dir / "Pictures").string());

    // Another kind, an unknown identity kind or a stored value of the wrong size finds nothing.
    EXPECT_FALSE(locate_source_by_identity(RelocationQuery{before, true, locator->identity_kind, identity}));
    // The bytes are the right ones, but they mean nothing under another identity kind.
    EXPECT_FALSE(locate_source_by_identity(RelocationQuery{before, false, "windows_volume_file_id_v1", identity}));
    // One byte short, 15 instead of 16: a partial identity must not match by its beginning.
    EXPECT_FALSE(locate_source_by_identity(RelocationQuery{
        before, false, locator->identity_kind, std::vector<std::uint8_t>(identity.begin(), identity.end() - 1)}));
}

TEST(SourceRelocation, AFileWithASecondNameIsNotFollowed) {
    TempDir dir;
    const fs::path before = dir / "a.txt";
    std::ofstream(before) << "x";
    const auto locator = resolve_source_locator(before, true);
    ASSERT_TRUE(locator);
    const std::vector<std::uint8_t> identity(locator->identity_value.begin(), locator->identity_value.end());
    fs::rename(before, dir / "b.txt");
    // With a single name left the file is found, which shows that the refusal below comes from the
    // second link alone.
    ASSERT_TRUE(locate_source_by_identity(RelocationQuery{before, true, locator->identity_kind, identity}));
    // Both names now share one inode, so the identity can no longer tell which of them is the
    // renamed file.
    fs::create_hard_link(dir / "b.txt", dir / "c.txt");
    EXPECT_FALSE(locate_source_by_identity(RelocationQuery{before, true, locator->identity_kind, identity}));
}

// Resolving without the third argument only looks at the folder; passing true also opens it. The
// same fault is active for both calls, so the first succeeds because it never reaches the failing
// step.
TEST(SourceLocatorOpenTest, AnUnreadableFolderIsRefusedOnlyWhenOpened) {
    TempDir dir;
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    ScopedFileFault denied({FileStep::OpenFolder, EACCES, "locked"});
    EXPECT_TRUE(resolve_source_locator(locked, false));
    auto opened = resolve_source_locator(locked, false, true);
    ASSERT_FALSE(opened);
    // The reason is kept: an unreadable folder is not reported as InvalidFolder.
    EXPECT_EQ(opened.error().kind(), ErrorKind::PermissionDenied);
}

}  // namespace
}  // namespace vantarel::platform
