/*
 * Checks the status a stored source gets when its path is looked up again. Each test builds a
 * request from a real item, then changes either the request or the disk and probes. Available
 * needs the right platform, the right kind and, where an identity is stored, the same device and
 * inode; a folder that cannot be opened gives PermissionDenied instead of Missing.
 */
#include "platform/source_probe.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_faults.hpp"
#include "platform_test_support.hpp"

namespace vantarel::platform {
namespace {

namespace fs = std::filesystem;
using records::SourceStatus;
using testing::TempDir;

// Builds the expected identity independently of the probe: device, then inode, each as eight bytes
// with the lowest first. Inode 0x0102 becomes 02 01 followed by six zeros. stat follows links, so
// a link yields its target's identity.
std::vector<std::uint8_t> identity_of(const fs::path& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t v : {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)})
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return bytes;
}

// With an identity, the path must exist at the time of the call, because it is read from disk
// here. Tests therefore build the request first and move or replace the item afterwards.
SourceProbeRequest request_for(const fs::path& path, bool is_folder, bool with_identity = true) {
    SourceProbeRequest r{"source-1", is_folder, "linux", path.string(), std::nullopt, std::nullopt};
    if (with_identity) {
        r.identity_kind = kLinuxIdentityKind;
        r.identity_value = identity_of(path);
    }
    return r;
}

TEST(SourceProbe, StatusesByWhatIsOnDisk) {
    TempDir dir;
    const fs::path file = dir.path() / "notes.txt";
    const fs::path folder = dir.path() / "photos";
    testing::write_file(file, "x");
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);

    EXPECT_EQ(probe_source_status(request_for(file, false)).status, SourceStatus::Available);
    EXPECT_EQ(probe_source_status(request_for(folder, true)).status, SourceStatus::Available);
    // No stored identity: available whenever the item is there with the right kind, and the identity
    // found is handed back so the caller can store it.
    const auto without = probe_source_status(request_for(file, false, false));
    EXPECT_EQ(without.status, SourceStatus::Available);
    EXPECT_EQ(without.observed_identity, identity_of(file));

    struct Case {
        const char* name;
        SourceProbeRequest request;
        SourceStatus expected;
    };
    // The identity is the folder's own, so only the wrong kind can make this Missing.
    auto folder_as_file = request_for(folder, false);
    auto file_as_folder = request_for(file, true);
    auto gone = request_for(file, false);
    // Built from the existing file and pointed elsewhere afterwards, since a missing path has no
    // identity to read.
    gone.native_locator = (dir.path() / "gone.txt").string();
    auto other_platform = request_for(file, false);
    // Path and identity still fit the file; the platform name alone decides.
    other_platform.platform = "windows";
    // Without a stored identity, the refusal must come from the item's kind and not from a
    // mismatch.
    auto fifo = request_for(file, false, false);
    fifo.native_locator = (dir.path() / "pipe").string();
    auto through_file = request_for(file, false, false);
    // A path that goes on below a regular file fails with ENOTDIR rather than ENOENT, and must
    // count as Missing too.
    through_file.native_locator = (file / "inner").string();
    const Case cases[] = {
        {"folder registered as a file", folder_as_file, SourceStatus::Missing},
        {"file registered as a folder", file_as_folder, SourceStatus::Missing},
        {"deleted", gone, SourceStatus::Missing},
        {"locator of another platform", other_platform, SourceStatus::Missing},
        {"a FIFO is never a file", fifo, SourceStatus::Missing},
        {"path through a file", through_file, SourceStatus::Missing},
    };
    for (const auto& c : cases) EXPECT_EQ(probe_source_status(c.request).status, c.expected) << c.name;
}

TEST(SourceProbe, ReplacedItemIsNotTheSameSource) {
    TempDir dir;
    const fs::path folder = dir.path() / "work";
    fs::create_directory(folder);
    // Holds the first folder's identity; the probe below finds the same path and kind but another
    // inode.
    const auto request = request_for(folder, true);
    // Keep the old inode alive so the new folder cannot reuse its number.
    fs::rename(folder, dir.path() / "old");
    fs::create_directory(folder);
    EXPECT_EQ(probe_source_status(request).status, SourceStatus::Missing);

    // A link to the same file is followed and stays available; a link to another file does not match.
    const fs::path file = dir.path() / "a.txt";
    testing::write_file(file, "a");
    const auto file_request = request_for(file, false);
    const fs::path link = dir.path() / "link";
    fs::create_symlink(file, link);
    auto via_link = file_request;
    // Only the path changes: the stored identity is still that of a.txt, which the link leads to
    // until it is pointed at b.txt.
    via_link.native_locator = link.string();
    EXPECT_EQ(probe_source_status(via_link).status, SourceStatus::Available);
    testing::write_file(dir.path() / "b.txt", "b");
    fs::remove(link);
    fs::create_symlink(dir.path() / "b.txt", link);
    EXPECT_EQ(probe_source_status(via_link).status, SourceStatus::Missing);
}

TEST(SourceProbe, UnreadableFolderIsPermissionDenied) {
    TempDir dir;
    const fs::path folder = dir.path() / "locked";
    fs::create_directory(folder);
    const auto request = request_for(folder, true);
    {
        // Permission bits would not stop a test run as root, so the open itself is made to fail
        // with EACCES.
        ScopedFileFault denied({FileStep::OpenFolder, EACCES, "locked"});
        EXPECT_EQ(probe_source_status(request).status, SourceStatus::PermissionDenied);
        // One failure counted shows that the probe really tried to open the folder.
        EXPECT_EQ(denied.failures(), 1u);
    }
    // The same request succeeds once the fault is out of scope, so nothing else caused the denial.
    EXPECT_EQ(probe_source_status(request).status, SourceStatus::Available);
}

}  // namespace
}  // namespace vantarel::platform
