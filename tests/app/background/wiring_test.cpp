/*
 * Checks the background channels and tasks wired together as a whole, with a real filesystem
 * watcher where the root exists. Wiring comes first and yields the watcher and two receivers;
 * starting the tasks then takes over that wiring. Watcher results arrive in real time and are
 * polled for, while the tasks run on the virtual clock.
 */
#include <thread>

#include "background_test_support.hpp"

namespace vantarel::app::background::testing {
namespace {

namespace fs = std::filesystem;

// Polls up to 2500 times with 2 ms between, so it gives up after at least 5 seconds. It returns at
// the first success, and `ready` may therefore have side effects such as taking a batch.
template <class F>
bool eventually(F ready) {
    for (int i = 0; i < 2500; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

class WiringTest : public BackgroundTest {
protected:
    // Must be called before wiring; root and layout have to be set together so that both describe
    // the same folder.
    void use_root(const fs::path& root) {
        state.managed_root = root;
        state.workspace_layout = test_layout(root);
    }
    TempDir dir;
};

// The folder is never created, so no watcher exists and both senders are gone. The receivers must
// report this as closed instead of waiting for changes that cannot come.
TEST_F(WiringTest, AnUnwatchableRootIsLoggedOnceAndClosesBothChannels) {
    use_root(dir / "missing");
    LogWatch log;
    auto wiring = wire_background_channels(state, diagnostics::process_diagnostics());
    EXPECT_EQ(wiring.watcher, nullptr);
    auto records = log.with_context("managed_sync.watcher_start");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, "ERROR");
    EXPECT_EQ(records[0].message,
              "The managed-root filesystem watcher could not be started; periodic scans remain active.");
    ASSERT_TRUE(records[0].details);
    EXPECT_TRUE(records[0].details->starts_with("watcher_error="));
    EXPECT_EQ(wiring.workspace_changes.check(), WorkspaceChangeReceiver::Check::Closed);
    EXPECT_TRUE(wiring.managed_paths.queue().drained_and_closed());
}

TEST_F(WiringTest, ChangesBelowTheRootReachTheRightChannel) {
    // The folders exist before the watcher starts, so the later write only adds a file inside
    // them.
    fs::create_directories(dir / ".vantarel" / "changes" / "device");
    use_root(dir.path());
    LogWatch log;
    auto wiring = wire_background_channels(state, diagnostics::process_diagnostics());
    ASSERT_NE(wiring.watcher, nullptr);
    auto ready = log.with_context("managed_sync.watcher_ready");
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].message, "The managed-root filesystem watcher is active.");

    std::ofstream(dir / "notes.txt") << "x";
    std::optional<ManagedPathBatch> batch;
    ASSERT_TRUE(eventually([&] { return (batch = wiring.managed_paths.queue().try_take()).has_value(); }));
    EXPECT_FALSE(batch->rescan);
    // Only the first path is compared, since one write can be reported more than once.
    EXPECT_EQ(batch->paths.front(), dir / "notes.txt");
    EXPECT_EQ(wiring.workspace_changes.check(), WorkspaceChangeReceiver::Check::Unchanged);

    std::ofstream(dir / ".vantarel" / "changes" / "device" / "00000000000000000001-op.json") << "{}";
    ASSERT_TRUE(
        eventually([&] { return wiring.workspace_changes.check() == WorkspaceChangeReceiver::Check::Changed; }));
    wiring.watcher->stop();
}

// The missing root leaves no watcher, yet all four tasks start. No scan runs until a world is
// opened; then the maintenance task ends, three tasks remain, and the full scan is recorded at 0
// because the virtual clock was never advanced.
TEST_F(WiringTest, StartsAllFourTasksAndReleasesTheSynchronisationAfterMaintenance) {
    use_root(dir / "missing");
    auto wiring = wire_background_channels(state, diagnostics::process_diagnostics());
    CallLog full_scans;
    BackgroundServices services;
    services.managed.scan_managed_root = [&](const storage::LocalState&,
                                             bool) -> Result<records::ManagedSyncResultDto> {
        full_scans.add(clock->now());
        return records::ManagedSyncResultDto{};
    };
    auto tasks = start_background_tasks(
        clock, std::move(wiring), BackgroundStart{host, state, world_load, gate, false, false, services, nullptr});
    settle();
    EXPECT_EQ(clock->running_tasks(), 4u);
    EXPECT_EQ(full_scans.count(), 0u);
    world_load->open("world-1");
    settle();
    EXPECT_TRUE(clock->finished(*tasks.maintenance));
    EXPECT_EQ(clock->running_tasks(), 3u);
    EXPECT_EQ(full_scans.times(), (std::vector<std::int64_t>{0}));
}

}  // namespace
}  // namespace vantarel::app::background::testing
