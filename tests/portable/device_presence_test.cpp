// The reported status of other devices at the exact boundaries of staleness and of the future limit.

#include "portable/device_presence.hpp"

#include <gtest/gtest.h>

#include "portable/workspace_documents.hpp"
#include "support/hostile_workspace.hpp"
#include "support/temp_dir.hpp"
#include "util/time.hpp"

namespace vantarel::portable {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;

// Writes one presence record at a time for another device and checks how its age against a fixed
// time turns into a reported status, a stale mark or a skipped file. The second test replaces the
// folder that holds these records with a link and expects the listing to fail. Both build the
// layout by hand and create its folders first, so the paths set in the layout must match the ones
// the preparation step makes. No test reads the clock, which lets the limits be tested to the
// millisecond.
TEST(CollectDevicePresence, StaleAfterNinetySecondsAndNeverFromTheFarFuture) {
    testing::TempDir root;
    ActiveWorkspaceLayout layout;
    layout.managed_root = root.path();
    layout.metadata_root = root / ".vantarel";
    layout.workspace_id = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
    layout.device_id = "0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10";
    ASSERT_TRUE(prepare_workspace_metadata_layout(root.path(), layout.device_id));
    const std::int64_t now = *util::parse_rfc3339_millis("2026-03-01T09:15:00.000Z");
    struct Case {
        // Milliseconds before now; a negative age lies in the future.
        std::int64_t age;
        ws::PortablePresenceStatus status;
        std::optional<ReportedPresence> reported;  // none: skipped
    };
    // At 90,000 ms a status is still reported as written, and at 90,001 ms Active becomes Stale.
    // Offline stays Offline even after a day. A time 300,000 ms ahead is tolerated as clock
    // difference, but one millisecond more drops the record.
    const std::vector<Case> cases = {
        {90'000, ws::PortablePresenceStatus::Active, ReportedPresence::Active},
        {90'000, ws::PortablePresenceStatus::Away, ReportedPresence::Away},
        {90'001, ws::PortablePresenceStatus::Active, ReportedPresence::Stale},
        {86'400'000, ws::PortablePresenceStatus::Offline, ReportedPresence::Offline},
        {-300'000, ws::PortablePresenceStatus::Active, ReportedPresence::Active},
        {-300'001, ws::PortablePresenceStatus::Active, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        // The same id in each pass, so the record is overwritten and the listing never holds
        // results of an earlier case.
        const std::string other = "1b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10";
        fs::create_directories(layout.metadata_root / "device-state" / other);
        const ws::PresenceRecord record{std::string(ws::kPresenceRecordFormat),
                                        1,
                                        layout.workspace_id,
                                        other,
                                        "5d2f8e1a-3c4b-4d6e-9f7a-8b9c0d1e2f3a",
                                        "Laptop",
                                        "0.1.207",
                                        std::nullopt,
                                        0,
                                        0,
                                        0,
                                        c.status,
                                        util::format_rfc3339_millis(now - c.age),
                                        1,
                                        "#DB2777"};
        testing::write_bytes(layout.metadata_root / "device-state" / other / "presence.json",
                             *ws::to_indented_finite(record));
        const PresenceListing listing = *collect_device_presence(layout, now);
        if (c.reported) {
            ASSERT_EQ(listing.devices.size(), 1u);
            EXPECT_EQ(listing.devices[0].status, *c.reported);
            // The time is reported as recorded, even when it lies in the future: for an age of
            // -300,000 it is 09:20:00.000, not now.
            EXPECT_EQ(listing.devices[0].last_seen_at, now - c.age);
            EXPECT_EQ(listing.skipped_invalid_files, 0u);
        } else {
            EXPECT_TRUE(listing.devices.empty());
            // A record from too far ahead is counted as skipped and the listing still succeeds, so
            // one device with a wrong clock doesn't hide the others.
            EXPECT_EQ(listing.skipped_invalid_files, 1u);
        }
    }
}

// A folder that can't be used must give an error, as an empty list would read as "no other
// devices".
TEST(CollectDevicePresence, AnUnusableDeviceStateFolderIsUnavailable) {
    testing::TempDir root;
    ActiveWorkspaceLayout layout;
    layout.managed_root = root.path();
    layout.metadata_root = root / ".vantarel";
    layout.workspace_id = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
    layout.device_id = "0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10";
    ASSERT_TRUE(prepare_workspace_metadata_layout(root.path(), layout.device_id));
    std::uint64_t skipped = 0;
    // The folder is moved and then linked from its old place, so its content can still be reached.
    // The refusal is therefore about the link itself, not about a missing folder.
    fs::rename(layout.metadata_root / "device-state", root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", layout.metadata_root / "device-state");
    auto listed = list_device_folders(layout.metadata_root, false, skipped);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().kind(), ErrorKind::WorkspaceUnavailable);
}

}  // namespace
}  // namespace vantarel::portable
