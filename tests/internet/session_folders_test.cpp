// Session folders: made with their marker in the private folder, and at start-up only real, marked
// folders a day old or older are removed, never through a link.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "internet/internet_sessions.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::internet {
namespace {

namespace fs = std::filesystem;

// Sets access and modification time of the entry itself, not of a link's target. A negative value
// gives a time in the future. The ASSERT ends only this helper, while the calling test runs on
// with the failure recorded.
void age(const fs::path& path, std::int64_t seconds_ago) {
    const std::time_t when = std::time(nullptr) - seconds_ago;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Builds a session folder as an earlier run would leave it, with a package file inside; an empty
// marker writes no marker file at all.
fs::path leftover(const fs::path& root, const std::string& name, std::string_view marker, std::int64_t seconds_ago) {
    const fs::path folder = root / name;
    fs::create_directories(folder / "package");
    std::ofstream(folder / "package" / "a.txt") << "a";
    if (!marker.empty()) std::ofstream(folder / std::string(kInternetSessionMarkerName), std::ios::binary) << marker;
    // Must come last, because creating the package folder or the marker inside sets the folder's
    // modification time to now.
    age(folder, seconds_ago);
    return folder;
}

TEST(SessionFolders, StartUpRemovesOnlyMarkedFoldersADayOld) {
    testing::TempDir data;
    const fs::path root = data / kInternetSessionsFolder;
    fs::create_directories(root);
    const std::string marker(kInternetSessionMarker);
    // Exactly a day when it is made, so at least a day old by the time of the clean-up, which must
    // include that limit.
    const fs::path old = leftover(root, "vantarel-internet-a1b2c3", marker, 86'400);
    // Ten minutes short of a day: one second short became a day old while a loaded machine set up the rest.
    const fs::path recent = leftover(root, "vantarel-internet-d4e5f6", marker, 86'400 - 600);
    const fs::path future = leftover(root, "vantarel-internet-g7h8i9", marker, -3600);
    // From here on the leftovers are 90,000 seconds old, past the limit, so age cannot be what
    // saves them: this one has a marker that is not the exact text, the next has none, and the
    // third lacks the name prefix.
    const fs::path crlf = leftover(root, "vantarel-internet-j1k2l3", "vantarel-internet-session-v1\r\n", 90'000);
    const fs::path unmarked = leftover(root, "vantarel-internet-m4n5o6", "", 90'000);
    const fs::path other = leftover(root, "other-p7q8r9", marker, 90'000);
    std::ofstream(root / "vantarel-internet-file01") << marker;
    // A link named like a session folder whose target looks like one: neither is entered.
    testing::TempDir outside;
    // Marked, rightly named and old enough to be removed if it lay in the root, so a clean-up that
    // followed the link would lose a.txt.
    const fs::path target = leftover(outside.path(), "vantarel-internet-s1t2u3", marker, 90'000);
    fs::create_directory_symlink(target, root / "vantarel-internet-link01");

    // The clean-up happens within this call, so the leftovers have to be in place before it and
    // can be checked right after.
    const auto service = prepare_internet_session_root(data.path(), util::LocalAccessGate::create(), MediaSite{});
    EXPECT_FALSE(fs::exists(old));
    for (const fs::path& kept : {recent, future, crlf, unmarked, other, root / "vantarel-internet-file01"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    // is_symlink looks at the link itself, so this shows that the link was left, and the next
    // check that its target was.
    EXPECT_TRUE(fs::is_symlink(root / "vantarel-internet-link01"));
    EXPECT_TRUE(fs::exists(target / "package" / "a.txt"));
    EXPECT_EQ(service->loads_in_progress(), 0u);
    EXPECT_EQ(service->session_slot(), InternetSessionSlot::Empty);
}

TEST(SessionFolders, ANewFolderIsPrivateCarriesTheMarkerAndGoesWithItsOwner) {
    testing::TempDir data;
    const auto service = prepare_internet_session_root(data.path(), util::LocalAccessGate::create(), MediaSite{});
    const fs::path root = data.path() / kInternetSessionsFolder;
    struct stat root_info {};
    ASSERT_EQ(::stat(root.c_str(), &root_info), 0);
    EXPECT_EQ(root_info.st_mode & 0777, 0700u);
    // Declared outside the block, so that the path can still be checked once the folder object has
    // been destroyed at its end.
    fs::path path;
    {
        auto folder = service->create_session_folder();
        ASSERT_TRUE(folder);
        path = folder->path();
        EXPECT_EQ(path.parent_path(), root);
        const std::string name = path.filename().string();
        // Six characters follow the prefix. ASSERT stops the test on a name of another length
        // before its contents are read.
        ASSERT_EQ(name.size(), kInternetSessionPrefix.size() + 6);
        EXPECT_TRUE(name.starts_with(kInternetSessionPrefix));
        std::ifstream in(path / std::string(kInternetSessionMarkerName), std::ios::binary);
        const std::string marker((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(marker, kInternetSessionMarker);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(SessionFolders, AFolderThatCannotBeMadeIsANetworkFailure) {
    testing::TempDir data;
    const auto service = prepare_internet_session_root(data.path(), util::LocalAccessGate::create(), MediaSite{});
    const fs::path root = data.path() / kInternetSessionsFolder;
    // Works because no session was made yet: remove deletes only an empty directory. A plain file
    // then takes its place, so creating a folder below it fails whatever rights the user has.
    fs::remove(root);
    std::ofstream(root) << "not a folder";
    const auto folder = service->create_session_folder();
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind(), ErrorKind::InternetWorldNetwork);
}

}  // namespace
}  // namespace vantarel::internet
