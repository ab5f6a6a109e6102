/*
 * Runs the application's set-up with scripted step functions, dialogs and process end, then checks
 * the order of the steps, the dialog a fatal failure shows and the status and text it ends with.
 * The scripted steps append their names to one list, so a test can tell where a start stopped. The
 * later tests leave the script and call the real wiring on a virtual clock, with a temporary data
 * folder. The last of them sends commands through a dispatcher and moves the clock by hand to see
 * when memory is released.
 */
#include "app/setup_step.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/background_services.hpp"
#include "app/startup_wiring.hpp"
#include "commands/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/task_pool.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"
#include "support/virtual_clock.hpp"

namespace vantarel::app {
namespace {

namespace fs = std::filesystem;

// The points where a test can make a start fail for good. The one-time workspace step has no value
// here because its failure is not fatal; `migration_fails` switches that one.
enum class FailAt { Nothing, LocateData, CreateData, LocateDocuments, Workspace, Storage, DropBridge };

// Step functions that record the order they ran in and fail where the test asks.
struct ScriptedSetup {
    explicit ScriptedSetup(fs::path root) : root(std::move(root)) {}

    // The returned functions capture `this`, so the ScriptedSetup must stay in place and outlive
    // them. `fail_at` is copied into them, while the two bool members are read only when a step
    // runs.
    SetupSteps steps(FailAt fail_at) {
        SetupSteps s;
        s.locate_local_data_dir = [this, fail_at]() -> platform::FolderResult<fs::path> {
            // The name is recorded before the failure check, here and in the other steps that can
            // fail, so a failing step is still the last entry in `ran`. The fatal cases compare
            // that entry with `last_step`.
            ran.push_back("locate data");
            if (fail_at == FailAt::LocateData)
                return Unexpected(platform::KnownFolderError{platform::KnownFolderFailure::CouldNotLocate, "", {}});
            return root / "data";
        };
        // Only records the call and creates no folder, so anything found under `data` afterwards
        // was written by another step.
        s.create_local_data_dir = [this, fail_at](const fs::path&) -> Expected<void, IoError> {
            ran.push_back("create data");
            if (fail_at == FailAt::CreateData) return Unexpected(IoError::from_errno(EACCES));
            return {};
        };
        s.locate_documents_dir = [this, fail_at]() -> platform::FolderResult<fs::path> {
            ran.push_back("locate documents");
            if (fail_at == FailAt::LocateDocuments)
                return Unexpected(platform::KnownFolderError{platform::KnownFolderFailure::CouldNotLocate, "", {}});
            return root / "docs";
        };
        s.open_workspace = [this, fail_at](const fs::path&, const fs::path&) -> Result<storage::WorkspaceLayout> {
            ran.push_back("open workspace");
            if (fail_at == FailAt::Workspace) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
            // A made-up layout: nothing is created at these paths here, and the scripted storage
            // step never opens the database path.
            storage::WorkspaceLayout opened;
            opened.managed_root = root / "docs" / "Vantarel";
            opened.metadata_root = opened.managed_root / ".vantarel";
            opened.database_path = root / "data" / "db";
            opened.workspace_id = "0190a8b2-3c4d-7e5f-8a9b-0c1d2e3f4a5b";
            opened.device_id = "device";
            return opened;
        };
        s.start_diagnostics = [this](const fs::path& data, const storage::WorkspaceLayout&) {
            ran.push_back("diagnostics");
            // Kept in a member as well as returned: a null `log` tells a test that this step was
            // never reached, and the shared pointer keeps the service alive after the set-up has
            // returned.
            log = std::make_shared<diagnostics::DiagnosticsService>(data, std::nullopt);
            return log;
        };
        // Leaves no entry in `ran`, so the expected step lists do not mention this question; its
        // answer shows in the name the storage step records.
        s.database_exists = [this](const fs::path&) { return database_exists; };
        s.start_storage = [this, fail_at](const storage::WorkspaceLayout&,
                                          bool existed) -> Result<storage::LocalState> {
            // The flag goes into the recorded name, which lets a test see that the answer of
            // `database_exists` was passed on to this step.
            ran.push_back(existed ? "storage existing" : "storage new");
            if (fail_at == FailAt::Storage) return Unexpected(CoreError(ErrorKind::Migration));
            return storage::LocalState{};
        };
        s.migrate_new_workspace = [this](const storage::LocalState&) -> Result<void> {
            ran.push_back("one-time workspace step");
            if (migration_fails) return Unexpected(CoreError(ErrorKind::WorkspaceUnavailable));
            return {};
        };
        // Drops the inputs, so no background task is started by the scripted set-up.
        s.wire = [this](StartupInputs) { ran.push_back("wire"); };
        s.install_native_drop_bridge = [this, fail_at]() -> Expected<void, std::string> {
            ran.push_back("drop bridge");
            if (fail_at == FailAt::DropBridge) return Unexpected(std::string("window refused the request"));
            return {};
        };
        return s;
    }

    // Flushes first, so that records still waiting to be written are in the file before it is
    // read. If the file does not exist the result is an empty string.
    std::string local_log() const {
        diagnostics::flush_error_records();
        std::ifstream in(root / "data" / "diagnostics" / "vantarel-errors.jsonl");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path root;
    std::vector<std::string> ran;
    // With these defaults a start finds an existing database and skips the one-time workspace
    // step.
    bool database_exists = true;
    bool migration_fails = false;
    std::shared_ptr<diagnostics::DiagnosticsService> log;
};

// `calls` is needed beside `status`, because a status of 0 alone would not tell an end with 0 from
// no end at all.
struct Ended {
    int status = 0;
    std::string text;
    int calls = 0;
};

// Stands in for ending the process: it records and returns, so the test goes on to its checks. It
// holds a reference, so `ended` must outlive the returned function.
ProcessEnd recording_end(Ended& ended) {
    return [&ended](int status, const std::string& text) {
        ended.status = status;
        ended.text = text;
        ++ended.calls;
    };
}

TEST(SetupStep, SuccessfulStartRunsEveryStepInOrderAndEndsNothing) {
    testing::TempDir dir;
    ScriptedSetup setup(dir.path());
    platform::ScriptedDialogs dialogs;
    Ended ended;
    run_setup_or_end(setup.steps(FailAt::Nothing), dialogs, recording_end(ended));

    EXPECT_EQ(setup.ran, (std::vector<std::string>{"locate data", "create data", "locate documents", "open workspace",
                                                   "diagnostics", "storage existing", "wire", "drop bridge"}));
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(ended.calls, 0);
    EXPECT_NE(setup.local_log().find(
                  "\"context\":\"application_start\",\"message\":\"Vantarel diagnostic session started.\""),
              std::string::npos);
}

TEST(SetupStep, NewDatabaseRunsTheOneTimeWorkspaceStepAndItsFailureIsNotFatal) {
    testing::TempDir dir;
    ScriptedSetup setup(dir.path());
    setup.database_exists = false;
    setup.migration_fails = true;
    platform::ScriptedDialogs dialogs;
    Ended ended;
    run_setup_or_end(setup.steps(FailAt::Nothing), dialogs, recording_end(ended));

    // The failed one-time step is followed by "wire" and "drop bridge", which shows that the start
    // went on past it.
    EXPECT_EQ(setup.ran, (std::vector<std::string>{"locate data", "create data", "locate documents", "open workspace",
                                                   "diagnostics", "storage new", "one-time workspace step", "wire",
                                                   "drop bridge"}));
    EXPECT_EQ(ended.calls, 0);
    EXPECT_TRUE(dialogs.shown().empty());
}

// `message` is a view and must point at text that lives as long as the test run, such as a string
// literal. `error_text` owns its characters because some cases build it from an error value at run
// time.
struct FatalCase {
    FailAt fail_at;
    std::string_view message;
    std::string last_step;
    std::string error_text;
};

class FatalSetupStep : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalSetupStep, ShowsItsDialogEndsWith101AndRunsNothingAfter) {
    const FatalCase& c = GetParam();
    testing::TempDir dir;
    ScriptedSetup setup(dir.path());
    platform::ScriptedDialogs dialogs;
    Ended ended;
    run_setup_or_end(setup.steps(c.fail_at), dialogs, recording_end(ended));

    // Fatal on purpose: the next checks index the first dialog, which must exist. The check that
    // `ran` is not empty guards `back()` in the same way.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, platform::DialogKind::Message);
    EXPECT_EQ(dialogs.shown()[0].title, "Vantarel could not start");
    EXPECT_EQ(dialogs.shown()[0].text, c.message);
    EXPECT_EQ(ended.calls, 1);
    EXPECT_EQ(ended.status, 101);
    EXPECT_EQ(ended.text, "Failed to setup app: error encountered during setup hook: " + c.error_text);
    ASSERT_FALSE(setup.ran.empty());
    EXPECT_EQ(setup.ran.back(), c.last_step);
}

// One case for each FailAt value except Nothing. Where the error text is computed, it comes from
// the same error value the scripted step returns, so a change of that error's wording does not
// break the case.
INSTANTIATE_TEST_SUITE_P(
    EachFatalStep, FatalSetupStep,
    ::testing::Values(
        FatalCase{FailAt::LocateData, "Vantarel could not locate its local data directory. The application will close.",
                  "locate data", "unknown path"},
        FatalCase{FailAt::CreateData,
                  "Vantarel could not prepare its local data directory. The application will close.", "create data",
                  IoError::from_errno(EACCES).display()},
        FatalCase{FailAt::LocateDocuments,
                  "Vantarel could not locate your Documents directory. The application will close.", "locate documents",
                  "unknown path"},
        FatalCase{FailAt::Workspace,
                  "Vantarel could not open or migrate its workspace. Existing files and the previous database were "
                  "left intact.",
                  "open workspace", CoreError(ErrorKind::InvalidWorkspaceMetadata).log_text()},
        FatalCase{FailAt::Storage,
                  "Vantarel could not open its local database. The application will close; your existing files were "
                  "not changed.",
                  "storage existing", CoreError(ErrorKind::Migration).log_text()},
        FatalCase{FailAt::DropBridge, "Vantarel could not start its desktop integration. The application will close.",
                  "drop bridge", "window refused the request"}));

TEST(SetupStep, FailuresBeforeTheLogExistsWriteNoLog) {
    for (FailAt fail_at : {FailAt::LocateData, FailAt::CreateData, FailAt::LocateDocuments, FailAt::Workspace}) {
        // A fresh folder for each round, so a diagnostics folder left by one failure point cannot
        // affect the next.
        testing::TempDir dir;
        ScriptedSetup setup(dir.path());
        platform::ScriptedDialogs dialogs;
        Ended ended;
        run_setup_or_end(setup.steps(fail_at), dialogs, recording_end(ended));
        EXPECT_FALSE(setup.log);
        EXPECT_FALSE(fs::exists(dir.path() / "data" / "diagnostics"));
    }
}

TEST(SetupStep, ClosingTheDialogInsteadOfPressingOkEndsTheSameWay) {
    testing::TempDir dir;
    ScriptedSetup setup(dir.path());
    platform::ScriptedDialogs dialogs;
    dialogs.answer_message(platform::DialogAnswer::Cancelled);
    Ended ended;
    run_setup_or_end(setup.steps(FailAt::Workspace), dialogs, recording_end(ended));
    EXPECT_EQ(ended.calls, 1);
    EXPECT_EQ(ended.status, 101);
}

// The real end: the unrecoverable failure ends the process with 101 after the dialog.
TEST(SetupStepDeathTest, UnrecoverableEndExitsWith101) {
    // In this style the child runs the test program anew up to the death test instead of
    // continuing from a bare fork, so threads already running in the parent do not matter. No end
    // function is passed below, so the default one is used.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing::TempDir dir;
            ScriptedSetup setup(dir.path());
            platform::ScriptedDialogs dialogs;
            run_setup_or_end(setup.steps(FailAt::LocateDocuments), dialogs);
        },
        ::testing::ExitedWithCode(101), "Failed to setup app: error encountered during setup hook: unknown path");
}

// The wiring of a program without a workspace, on virtual time, its data folder in `dir`.
struct WiredProgram {
    explicit WiredProgram(background::BackgroundServices services = startup_background_services()) {
        StartupInputs inputs;
        inputs.diagnostics = std::make_shared<diagnostics::DiagnosticsService>(dir.path(), std::nullopt);
        inputs.local_data_dir = dir.path();
        running = wire_startup(WiringTargets{registry, host, clock, std::move(services)}, std::move(inputs));
    }

    // Declared first and so destroyed last: the folder outlives the objects wired to use it.
    testing::TempDir dir;
    dispatch::StateRegistry registry;
    std::shared_ptr<dispatch::FakeHost> host = std::make_shared<dispatch::FakeHost>();
    std::shared_ptr<background::VirtualClock> clock = background::VirtualClock::create();
    RunningApplication running;
};

TEST(StartupWiring, RegistersAllElevenStateObjects) {
    WiredProgram program;
    // Binds the members in their order of declaration, so adding or reordering a member of
    // WiredProgram means changing this line too.
    const auto& [dir, registry, host, clock, running] = program;

    EXPECT_TRUE(registry.diagnostics);
    EXPECT_TRUE(registry.local_state);
    EXPECT_TRUE(registry.preferences);
    EXPECT_TRUE(registry.world_load);
    EXPECT_TRUE(registry.local_access);
    EXPECT_TRUE(registry.media);
    EXPECT_TRUE(registry.remote_world);
    EXPECT_TRUE(registry.broker);
    EXPECT_TRUE(registry.terminals);
    EXPECT_TRUE(registry.native_app_portals);
    EXPECT_TRUE(registry.selections);
    // A document a command saves reaches the managed-root mirror through the synchronisation's refresh.
    EXPECT_TRUE(registry.managed_mirror && registry.managed_mirror->apply_path_changes);
    EXPECT_FALSE(dispatch::internet_world_active(*registry.remote_world));
    EXPECT_TRUE(running.tasks.maintenance && running.tasks.world_backup && running.tasks.workspace_sync &&
                running.tasks.managed_sync && running.tasks.idle_memory_release);
    EXPECT_TRUE(fs::is_directory(dir.path() / "internet-sessions"));
    for (auto& task : {running.tasks.maintenance, running.tasks.world_backup, running.tasks.workspace_sync,
                       running.tasks.managed_sync, running.tasks.idle_memory_release})
        if (task) clock->stop(*task);
}

// Calls through the program's dispatcher and command table, on virtual time: the memory is handed back
// once a burst of calls is over, while the page's poll (a call every 5 s) goes on, once for each burst;
// the poll alone never releases anything.
TEST(StartupWiring, TheMemoryOfABurstOfCallsIsHandedBackOnceOnlyThePagesPollGoesOn) {
    using namespace std::chrono_literals;
    auto services = startup_background_services();
    // Declared before `program`, so it outlives the callback that refers to it. It is atomic
    // because the callback may run on a thread other than the one reading the count.
    std::atomic<int> releases{0};
    services.release_memory = [&releases](const storage::LocalState&) { ++releases; };
    WiredProgram program(std::move(services));
    auto& clock = program.clock;
    auto& running = program.running;
    // Only the release runs on: the other tasks would work on a workspace this test has not made.
    for (auto& task : {running.tasks.maintenance, running.tasks.world_backup, running.tasks.workspace_sync,
                       running.tasks.managed_sync})
        if (task) clock->stop(*task);
    // The release task must exist, or the checks for zero releases would pass without testing
    // anything.
    ASSERT_TRUE(running.tasks.idle_memory_release);

    dispatch::TaskPool pool{4};
    dispatch::Dispatcher dispatcher{program.registry, *program.host, pool, &commands::find_command};
    // This test starts no world load, so the request has nothing to cancel and serves only as a
    // call that counts as activity.
    const auto calls = [&](int count) {
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(program.host->call(dispatcher, "cancel_internet_world_load", R"({"requestId":"none"})"));
    };
    // Calls first and then advances: 20 s makes four calls, at 0, 5, 10 and 15 s. A failed ASSERT
    // leaves only this lambda, and the test itself goes on.
    const auto poll_for = [&](std::chrono::seconds span) {
        for (auto elapsed = 0s; elapsed < span; elapsed += 5s) {
            calls(1);
            ASSERT_TRUE(clock->advance(5s));
        }
    };
    // Eighty calls in 30 s of virtual time. A stretch of 20 s within it holds at least six rounds,
    // or 48 calls, against four from the poll.
    const auto burst = [&] {
        for (int round = 0; round < 10; ++round) {  // eight calls every 3 s for half a minute
            calls(8);
            ASSERT_TRUE(clock->advance(3s));
        }
    };

    // Sixty polling calls with no burst before them: quiet alone must not cause a release.
    poll_for(5min);
    EXPECT_EQ(releases, 0);
    burst();
    EXPECT_EQ(releases, 0);
    poll_for(20s);  // the first window after the burst with only the poll in it
    EXPECT_EQ(releases, 1);
    // Another 360 polling calls leave the count at one, so a release is not repeated until a new
    // burst has come.
    poll_for(30min);
    EXPECT_EQ(releases, 1);

    burst();
    ASSERT_TRUE(clock->advance(20s));  // no page at all
    EXPECT_EQ(releases, 2);
    ASSERT_TRUE(clock->advance(30min));
    EXPECT_EQ(releases, 2);
    // Waits for the pool's work before the clock's tasks are stopped, so no dispatched call is
    // still running when the locals are destroyed.
    pool.join();
    clock->stop_all();
}

}  // namespace
}  // namespace vantarel::app
