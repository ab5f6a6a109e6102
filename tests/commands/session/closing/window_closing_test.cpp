// Closing the main window through the command the interface calls, with the workspace work of closing
// replaced by steps that record what they see and can fail or stall.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "portable/device_presence.hpp"
#include "portable/workspace_documents.hpp"
#include "records/commands/presence.hpp"
#include "storage/startup_test_support.hpp"
#include "support/workspace_session_support.hpp"
#include "util/owned_mutex.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Closes the main window through close_application_window and follows the order of its steps:
// native sessions, publication, synchronisation, checkpoint, backup, presence, window.
// Synchronisation, checkpoint and backup are replaced by functions that write to one shared step
// log, while publication and presence do their real work on disk and are judged by the files they
// leave. Failures of a step are expected in the program log under these contexts, not in the
// answer; a checkpoint failure is logged under the synchronisation context. Tests steer the steps
// through the optional failures, the deadline and the slot of the remote world.
constexpr std::string_view kPublish = "workspace_session.portable_publish_on_close";
constexpr std::string_view kSync = "portable_workspace.application_close_sync_and_checkpoint";
constexpr std::string_view kBackup = "world_backup.application_close";
constexpr std::string_view kPresence = "device_presence.application_close";

class RemoteWorld final : public dispatch::RemoteWorldService {
public:
    std::uint64_t loads_in_progress() const override { return 0; }
    dispatch::InternetSessionSlot session_slot() const override { return slot; }
    // Public and changeable, so a test can switch an internet world on or off after the service
    // has been handed to the states.
    dispatch::InternetSessionSlot slot = dispatch::InternetSessionSlot::Empty;
};

// Asks about the calling thread, so it has to run inside the step itself; asked from the test body
// it would say nothing about the thread that does the closing work.
bool held(const util::OwnedMutex& lock) { return lock.held_by_this_thread(); }

class WindowClosingTest : public SessionTest {
protected:
    WindowClosingTest() {
        // The metadata folders have to exist before a closing, as the snapshot and the presence
        // record are written below them.
        EXPECT_TRUE(portable::prepare_workspace_metadata_layout(layout.managed_root, layout.device_id));
        states.remote_world = remote;
        states.closing = closing;
        closing->synchronize_workspace =
            [this](const storage::LocalState& s) -> Result<records::PortableSyncResultDto> {
            // The entry records the conditions as well as the call: "sync after publication" means
            // both locks were held and the snapshot was on disk, and a missing lock would add "
            // unlocked". Comparing the log thus checks locking and order together.
            steps->add(std::string("sync") +
                       (held(*s.managed_root_lock) && held(*s.portable_sync_lock) ? "" : " unlocked") +
                       (fs::exists(snapshot()) ? " after publication" : ""));
            // Read when the step runs, not when it is installed, so a test can set or clear the
            // failure between two closings.
            if (sync_failure) return Unexpected(CoreError(*sync_failure));
            return records::PortableSyncResultDto{};
        };
        closing->checkpoint_portable_workspace = [this](const storage::LocalState&) -> Result<void> {
            steps->add("checkpoint");
            if (checkpoint_failure) return Unexpected(CoreError(*checkpoint_failure));
            return {};
        };
        closing->world_backup_snapshot = [this](storage::Connection&) -> Result<void> {
            // Would add " after presence" if the device were already marked offline, which catches
            // a backup that runs too late.
            steps->add(std::string("backup") + (presence_offline() ? " after presence" : ""));
            if (backup_failure) return Unexpected(CoreError(*backup_failure));
            return {};
        };
        // Marks a local world as shown, without which closing skips the workspace steps.
        states.world_load->open(world);
    }

    // The publication writes one file per world under the device's own folder; its presence or
    // absence tells whether that step has run.
    fs::path snapshot() const {
        return layout.metadata_root / "device-state" / layout.device_id / "sessions" / (world + ".json");
    }
    // A record that is missing or cannot be read counts as not offline.
    bool presence_offline() const {
        auto record = portable::read_own_presence(layout);
        return record && record->status == records::workspace::PortablePresenceStatus::Offline;
    }
    // Every attached database of the pool's connection but the main one.
    std::string attached() {
        // group_concat over no rows gives NULL, so the text "NULL" means that nothing is left
        // attached.
        return one("SELECT group_concat(name) FROM pragma_database_list WHERE name NOT IN ('main', 'temp')");
    }

    std::shared_ptr<RemoteWorld> remote = std::make_shared<RemoteWorld>();
    std::shared_ptr<dispatch::WindowClosingServices> closing = std::make_shared<dispatch::WindowClosingServices>();
    std::shared_ptr<SessionLog> steps = std::make_shared<SessionLog>();
    std::optional<ErrorKind> sync_failure, checkpoint_failure, backup_failure;
};

TEST_F(WindowClosingTest, AClosingAfterAWorldWasShownRunsEveryStepInOrder) {
    storage::testing::LogWatch log;
    create(ItemInput{});
    // Empties the session log, so what was recorded before the closing does not count.
    native_sessions->take();
    EXPECT_EQ(answer("close_application_window", "{}"), "null");
    EXPECT_EQ(native_sessions->entries(), (std::vector<std::string>{"terminals every world", "portals every world"}));
    EXPECT_EQ(steps->entries(), (std::vector<std::string>{"sync after publication", "checkpoint", "backup"}));
    EXPECT_TRUE(presence_offline());
    EXPECT_EQ(host.destroyed(), 1);
    EXPECT_EQ(attached(), "NULL");
    for (std::string_view context : {kPublish, kSync, kBackup, kPresence}) EXPECT_EQ(log.count(context), 0u) << context;
    // The permit went back before the presence step.
    EXPECT_EQ(states.local_access->shared_holders(), 0u);
}

TEST_F(WindowClosingTest, WithoutAShownLocalWorldOnlyTheSessionsThePresenceAndTheWindowAreTouched) {
    struct Case {
        // Names the arrangement in failure messages, since all cases share one loop.
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"no world shown yet", [this] { states.world_load = std::make_shared<dispatch::WorldLoadGate>(); }},
        {"an internet world shown", [this] { remote->slot = dispatch::InternetSessionSlot::Open; }},
    };
    for (const Case& c : cases) {
        c.arrange();
        native_sessions->take();
        EXPECT_EQ(answer("close_application_window", "{}"), "null") << c.name;
        // The terminals and the portals are still stopped, one entry for each.
        EXPECT_EQ(native_sessions->entries().size(), 2u) << c.name;
        EXPECT_TRUE(steps->entries().empty()) << c.name;
        EXPECT_FALSE(fs::exists(snapshot())) << c.name;
        EXPECT_TRUE(presence_offline()) << c.name;
        // Removes the record so that the next round has to write its own; a leftover would already
        // read as offline.
        fs::remove(layout.metadata_root / "device-state" / layout.device_id / portable::kPresenceFileName);
    }
    // Trusted maintenance holds local access: closing does not wait for it.
    remote->slot = dispatch::InternetSessionSlot::Empty;
    // Both earlier arrangements are undone, which leaves the held local access as the reason for
    // skipping the steps.
    states.world_load->open(world);
    auto exclusive = states.local_access->exclusive();
    EXPECT_EQ(answer("close_application_window", "{}"), "null");
    EXPECT_TRUE(steps->entries().empty());
    // Two cases and the closing under held access, each ending with the window destroyed.
    EXPECT_EQ(host.destroyed(), 3);
}

TEST_F(WindowClosingTest, EachFailureIsLoggedOnceUnderItsStepAndTheNextStepStillRuns) {
    storage::testing::LogWatch log;
    // The publication cannot write; the synchronisation fails; the presence record cannot be written.
    const fs::path sessions = snapshot().parent_path();
    fs::remove_all(sessions);
    // A plain file where the sessions folder belongs makes writing the snapshot below it fail.
    std::ofstream(sessions) << "not a folder";
    sync_failure = ErrorKind::Io;
    const fs::path presence = layout.metadata_root / "device-state" / layout.device_id / portable::kPresenceFileName;
    // A folder at the path of the presence file makes that write fail as well.
    fs::create_directories(presence);
    EXPECT_EQ(answer("close_application_window", "{}"), "null");
    // The entry is a bare "sync" because no snapshot was published.
    EXPECT_EQ(steps->take(), (std::vector<std::string>{"sync", "backup"}));  // no checkpoint after a failed sync
    for (std::string_view context : {kPublish, kSync, kPresence}) EXPECT_EQ(log.count(context), 1u) << context;
    EXPECT_EQ(log.count(kBackup), 0u);
    EXPECT_EQ(host.destroyed(), 1);

    // A checkpoint failure after a good synchronisation, and a failing snapshot, which still detaches.
    storage::testing::LogWatch again;
    sync_failure.reset();
    checkpoint_failure = ErrorKind::Io;
    backup_failure = ErrorKind::Database;
    EXPECT_EQ(answer("close_application_window", "{}"), "null");
    EXPECT_EQ(steps->take(), (std::vector<std::string>{"sync", "checkpoint", "backup"}));
    // The synchronisation itself succeeded here; the one record under its context comes from the
    // checkpoint.
    EXPECT_EQ(again.count(kSync), 1u);
    EXPECT_EQ(again.count(kBackup), 1u);
    EXPECT_EQ(attached(), "NULL");

    // No workspace folder open: the publication does nothing and the presence step says so.
    storage::testing::LogWatch without;
    state->workspace_layout.reset();
    checkpoint_failure.reset();
    backup_failure.reset();
    EXPECT_EQ(answer("close_application_window", "{}"), "null");
    EXPECT_EQ(without.count(kPublish), 0u);
    // Has to stop the test when it fails, because the next line takes the first record by index.
    ASSERT_EQ(without.count(kPresence), 1u);
    EXPECT_NE(without.with_context(kPresence)[0].line.find("WorkspaceUnavailable"), std::string::npos)
        << without.with_context(kPresence)[0].line;
}

TEST_F(WindowClosingTest, AStalledStepMeetsTheDeadlineAndTheWindowStillCloses) {
    storage::testing::LogWatch log;
    closing->deadline = 300ms;
    std::promise<void> release;
    // Shared, so the step keeps its own copy to wait on while the test holds the promise.
    std::shared_future<void> released = release.get_future().share();
    closing->synchronize_workspace = [this,
                                      released](const storage::LocalState&) -> Result<records::PortableSyncResultDto> {
        steps->add("sync");
        released.wait();
        return records::PortableSyncResultDto{};
    };
    // The answer comes while the synchronisation still hangs.
    EXPECT_EQ(answer("close_application_window", "{}"), "null");
    EXPECT_EQ(steps->entries(), std::vector<std::string>{"sync"});
    ASSERT_EQ(log.count(kSync), 1u);
    EXPECT_NE(log.with_context(kSync)[0].line.find("deadline_ms=300"), std::string::npos)
        << log.with_context(kSync)[0].line;
    EXPECT_TRUE(presence_offline());
    EXPECT_EQ(host.destroyed(), 1);

    // Let go, the stalled step ends without a second record and nothing after it runs.
    release.set_value();
    // Waits up to ten seconds (1000 times 10 ms) for the stalled step to give its permit back. The
    // step uses members of this fixture, so it must have ended before the test does.
    for (int i = 0; i < 1000 && states.local_access->shared_holders() != 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(states.local_access->shared_holders(), 0u);
    EXPECT_EQ(steps->entries(), std::vector<std::string>{"sync"});
    EXPECT_EQ(log.count(kSync), 1u);
}

TEST_F(WindowClosingTest, AWindowThatCannotBeDestroyedIsTheOnlyFailureAnswered) {
    // Failures of the workspace steps are just logged, but this one reaches the caller, as a JSON
    // string with the host's text.
    host.destroy_failure = "The window is already gone.";
    EXPECT_EQ(refusal("close_application_window", "{}"), "\"The window is already gone.\"");
    // The presence was written before the window was tried, so it holds although the closing
    // failed.
    EXPECT_TRUE(presence_offline());
}

}  // namespace
}  // namespace vantarel::testing
