// The one-time workspace step as the program starts: the real set-up steps on a private data folder and
// Documents folder. A new database in a folder without the migration marker publishes a checkpoint and
// then the marker; a new device joining a marked folder only synchronises; a start killed before the
// marker reached its name leaves a state the next start's deferred maintenance completes. And the
// background synchronisation of a started program when the Documents disk is full: reported, retried,
// and carried over a restart.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/background_services.hpp"
#include "app/leftover_temporaries.hpp"
#include "app/setup_step.hpp"
#include "app/startup_wiring.hpp"
#include "managed_fs/managed_text_files.hpp"
#include "platform/durable_files.hpp"
#include "platform/file_faults.hpp"
#include "platform/known_folders_linux.hpp"
#include "platform/space_reserve.hpp"
#include "platform/temporary_notes.hpp"
#include "portable/sync/sync_cycle.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "storage/startup_test_support.hpp"
#include "support/fake_host.hpp"
#include "support/virtual_clock.hpp"

namespace vantarel::app {
namespace {

namespace fs = std::filesystem;
using storage::testing::LogWatch;
using storage::testing::rows;

constexpr std::string_view kStepFailure = "portable_workspace.v157_migration";
constexpr std::string_view kMaintenanceReady = "application_start.deferred_maintenance_ready";
constexpr std::string_view kMaintenanceContext = "application_start.deferred_maintenance";

// The ERROR records of the deferred maintenance (its start record shares the context).
std::vector<std::string> maintenance_failures(const LogWatch& log) {
    std::vector<std::string> out;
    for (auto& record : log.with_context(kMaintenanceContext))
        if (record.level == "ERROR") out.push_back(std::move(record.line));
    return out;
}

// One device: its own data folder, and a Documents folder that may be another device's.
struct Device {
    fs::path data;
    fs::path documents;

    fs::path workspace() const { return documents / "Vantarel"; }
    fs::path marker() const { return workspace() / ".vantarel" / "migrations" / "v157.json"; }
};

// The documents written under their final names in a device's checkpoint folder.
std::vector<fs::path> checkpoints_of(const fs::path& workspace, const std::string& device_id) {
    std::vector<fs::path> out;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(workspace / ".vantarel" / "checkpoints" / device_id, ignored))
        if (entry.path().extension() == ".json" && !entry.path().filename().native().starts_with("."))
            out.push_back(entry.path());
    return out;
}

// A started program's set-up with everything but the window: the state it hands to the wiring, kept.
struct Started {
    storage::WorkspaceLayout layout;
    std::optional<StartupInputs> inputs;
    Expected<void, std::string> outcome;
};

Started start(const Device& device, std::function<void(StartupInputs&)> wire = {}) {
    const auto env = [device](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "VANTAREL_DATA_DIR") return device.data.string();
        if (std::string_view(name) == "VANTAREL_DOCUMENTS_DIR") return device.documents.string();
        return std::nullopt;
    };
    Started started;
    SetupSteps steps = default_setup_steps(std::make_shared<platform::LinuxKnownFolders>(env));
    steps.wire = [&](StartupInputs inputs) {
        started.layout = inputs.layout;
        if (wire) wire(inputs);
        started.inputs = std::move(inputs);
    };
    platform::ScriptedDialogs dialogs;
    started.outcome = setup_application(steps, dialogs);
    return started;
}

// A host that keeps the workspace synchronisation events, as the interface receives them.
class WorkspaceEventHost final : public dispatch::FakeHost {
public:
    bool emit(std::string_view event, std::string payload_json) override {
        std::lock_guard lock(mutex_);
        if (event == "vantarel:workspace-sync") events_.push_back(std::move(payload_json));
        return true;
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// A started program on virtual time, as the wiring starts it: the interface has its first world state,
// and the deferred maintenance has run.
class RunningProgram {
public:
    explicit RunningProgram(StartupInputs inputs)
        : running_(
              wire_startup(WiringTargets{registry_, host, clock, startup_background_services()}, std::move(inputs))) {
        registry_.world_load->open();
        for (int i = 0; i < 600 && !registry_.world_load->maintenance_finished(); ++i)
            if (!clock->advance(std::chrono::milliseconds(100))) break;
        EXPECT_TRUE(registry_.world_load->maintenance_finished());
    }
    ~RunningProgram() { clock->stop_all(); }
    void advance(std::chrono::milliseconds step) { ASSERT_TRUE(clock->advance(step)); }

    std::shared_ptr<WorkspaceEventHost> host = std::make_shared<WorkspaceEventHost>();
    std::shared_ptr<background::VirtualClock> clock = background::VirtualClock::create();

private:
    dispatch::StateRegistry registry_;
    RunningApplication running_;
};

// The deferred maintenance of a started program, run on virtual time once the interface has its first
// world state.
void run_deferred_maintenance(StartupInputs inputs) { RunningProgram running(std::move(inputs)); }

class WorkspaceStepStartup : public ::testing::Test {
protected:
    Device device(const std::string& name, std::optional<fs::path> documents = std::nullopt) {
        return Device{dir / name / "data", documents.value_or(dir / name / "documents")};
    }

    storage::testing::TempDir dir;
};

TEST_F(WorkspaceStepStartup, ANewDatabaseInAnUnmarkedFolderWritesACheckpointThenTheMarker) {
    LogWatch log;
    const Device first = device("first");
    Started started = start(first);
    ASSERT_TRUE(started.outcome) << started.outcome.error();
    ASSERT_TRUE(started.inputs);
    EXPECT_FALSE(started.inputs->database_existed);
    EXPECT_EQ(log.count(kStepFailure), 0u);

    auto marked = portable::read_v157_migration_marker(started.layout);
    ASSERT_TRUE(marked) << marked.error().log_text();
    EXPECT_TRUE(*marked);
    EXPECT_EQ(checkpoints_of(first.workspace(), started.layout.device_id).size(), 1u);
}

TEST_F(WorkspaceStepStartup, ASecondDeviceJoiningAMarkedFolderOnlySynchronises) {
    const Device first = device("first");
    Started a = start(first);
    ASSERT_TRUE(a.outcome) << a.outcome.error();
    const std::string marker_bytes = storage::testing::read_text(first.marker());
    ASSERT_FALSE(marker_bytes.empty());

    LogWatch log;
    const Device second = device("second", first.documents);
    Started b = start(second);
    ASSERT_TRUE(b.outcome) << b.outcome.error();
    EXPECT_NE(b.layout.device_id, a.layout.device_id);
    EXPECT_EQ(b.layout.workspace_id, a.layout.workspace_id);
    EXPECT_EQ(log.count(kStepFailure), 0u);
    // No checkpoint of its own, the marker untouched, and the first device's worlds in its database.
    EXPECT_TRUE(checkpoints_of(first.workspace(), b.layout.device_id).empty());
    EXPECT_EQ(storage::testing::read_text(first.marker()), marker_bytes);
    const std::string worlds = "SELECT id, name FROM rooms ORDER BY id";
    EXPECT_EQ(rows(*b.inputs->state.database, worlds), rows(*a.inputs->state.database, worlds));
}

// A device that already has its database starts again after another device changed the workspace (as
// after the activation of a folder it used before): the change is applied by the deferred maintenance
// right after the first world state, not at the background loop's first period.
TEST_F(WorkspaceStepStartup, ARestartedDeviceAppliesTheOthersChangesRightAfterTheFirstWorldState) {
    const Device first = device("first");
    Started a = start(first);
    ASSERT_TRUE(a.outcome) << a.outcome.error();
    const Device second = device("second", first.documents);
    {
        Started b = start(second);
        ASSERT_TRUE(b.outcome) << b.outcome.error();
    }
    storage::testing::exec_ok(
        *a.inputs->state.database,
        "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) "
        "VALUES ('7a7a7a7a-0000-4000-8000-00000000007a', 'Later', 9, 8, 8, 1, 1)");
    auto published = portable::sync::apply_incoming_changes(*a.inputs->state.database, a.layout);
    ASSERT_TRUE(published) << published.error().log_text();
    ASSERT_GT(published->published_operations, 0u);

    LogWatch log;
    Started again = start(second);
    ASSERT_TRUE(again.outcome) << again.outcome.error();
    ASSERT_TRUE(again.inputs);
    EXPECT_TRUE(again.inputs->database_existed);
    const storage::PoolHandle pool = again.inputs->state.database;
    const std::string later = "SELECT name FROM rooms WHERE name = 'Later'";
    EXPECT_TRUE(rows(*pool, later).empty()) << "an existing database is not synchronised before the first world state";
    run_deferred_maintenance(std::move(*again.inputs));
    EXPECT_EQ(maintenance_failures(log), std::vector<std::string>{});
    EXPECT_EQ(rows(*pool, later), std::vector<std::string>{"Later"});
}

// The first start is killed just before the marker's rename: the checkpoint is in the folder, the marker
// is not. The next start finds its database and leaves the step to the deferred maintenance, which
// completes it.
TEST_F(WorkspaceStepStartup, AStartKilledBeforeTheMarkerIsCompletedByTheNextStartsMaintenance) {
    const Device first = device("first");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::ScopedFileFault crash({platform::FileStep::Rename, 0, "v157.json", 0, false, [] { ::_exit(7); }});
        (void)start(first);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7) << "the child did not reach the marker's rename";
    EXPECT_FALSE(fs::exists(first.marker()));

    LogWatch log;
    Started again = start(first);
    ASSERT_TRUE(again.outcome) << again.outcome.error();
    ASSERT_TRUE(again.inputs);
    EXPECT_TRUE(again.inputs->database_existed);
    ASSERT_EQ(checkpoints_of(first.workspace(), again.layout.device_id).size(), 1u);
    EXPECT_FALSE(fs::exists(first.marker())) << "the set-up step runs the step only for a new database";

    run_deferred_maintenance(std::move(*again.inputs));
    EXPECT_EQ(maintenance_failures(log), std::vector<std::string>{});
    EXPECT_EQ(log.count(kMaintenanceReady), 1u);
    auto marked = portable::read_v157_migration_marker(again.layout);
    ASSERT_TRUE(marked) << marked.error().log_text();
    EXPECT_TRUE(*marked);
    // The completed step wrote a forced checkpoint of its own beside the killed start's.
    EXPECT_EQ(checkpoints_of(first.workspace(), again.layout.device_id).size(), 2u);
}

// A failing step is recorded and the start goes on; the next start's maintenance runs it again.
TEST_F(WorkspaceStepStartup, AFailedStepIsLoggedTheStartGoesOnAndTheNextStartsMaintenanceRunsIt) {
    const Device first = device("first");
    {
        LogWatch log;
        platform::ScopedFileFault refused({platform::FileStep::Rename, EIO, "v157.json", 0, false});
        Started started = start(first);
        ASSERT_TRUE(started.outcome) << started.outcome.error();
        EXPECT_EQ(log.count(kStepFailure), 1u);
        EXPECT_EQ(checkpoints_of(first.workspace(), started.layout.device_id).size(), 1u);
    }
    EXPECT_FALSE(fs::exists(first.marker()));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(first.marker().parent_path()))
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << "a temporary marker was left: " << left.front();

    LogWatch log;
    Started again = start(first);
    ASSERT_TRUE(again.outcome) << again.outcome.error();
    run_deferred_maintenance(std::move(*again.inputs));
    EXPECT_EQ(log.count(kStepFailure), 0u);
    EXPECT_EQ(maintenance_failures(log), std::vector<std::string>{});
    auto marked = portable::read_v157_migration_marker(again.layout);
    ASSERT_TRUE(marked) << marked.error().log_text();
    EXPECT_TRUE(*marked);
}

// A run killed while it saved a document and wrote a package leaves their temporaries, and temporaries
// in the workspace's own folders, the workspace folder's write probe and the room a new world held back;
// the next start removes exactly the program's own (plain files of their writers' name forms, in the
// places those write them) and logs each, and leaves everything else.
TEST_F(WorkspaceStepStartup, TheNextStartRemovesTheTemporariesAKilledRunLeft) {
    const Device first = device("first");
    Started started = start(first);
    ASSERT_TRUE(started.outcome) << started.outcome.error();
    const storage::WorkspaceLayout& layout = started.layout;
    const std::string uuid = "0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10";
    const fs::path docs = layout.managed_root / "Docs";
    const fs::path elsewhere = dir / "Exports";
    const fs::path unnoted = layout.managed_root / "Other";
    const fs::path guide = layout.managed_root / "Guide";
    for (const fs::path& folder : {docs, elsewhere, unnoted, guide}) fs::create_directories(folder);
    storage::testing::write_text(docs / "notes.txt", "before");
    const fs::path temporary = portable::device_temporary_dir(layout.managed_root, layout.device_id);
    const fs::path migrations = layout.metadata_root / "migrations";
    const fs::path other_device = portable::device_temporary_dir(layout.managed_root, uuid);
    fs::create_directories(other_device);
    fs::create_directories(migrations);
    const std::vector<fs::path> leftovers = {temporary / (uuid + ".partial"),
                                             temporary / ("asset-" + uuid + ".partial"),
                                             migrations / (".vantarel-" + uuid + ".partial"),
                                             elsewhere / (".Garden.vantarel." + uuid + ".partial"),
                                             layout.managed_root / (".vantarel-write-probe-" + uuid),
                                             platform::space_reserve_beside(layout.database_path)};
    const std::vector<fs::path> kept = {temporary / "notes.partial",
                                        temporary / (uuid + ".json"),
                                        other_device / (uuid + ".partial"),
                                        migrations / ".vantarel-v157.partial",
                                        elsewhere / ".Garden.vantarel.partial",
                                        docs / ".vantarel-edit-Ab12c.tmp",
                                        unnoted / ".vantarel-edit-Ab12cD.tmp",
                                        layout.managed_root / ".vantarel-write-probe-notes",
                                        docs / (".vantarel-write-probe-" + uuid),
                                        guide / ".Welcome.md-draft.partial",
                                        layout.database_path.parent_path() / "other.sqlite3-space-reserve"};
    for (const fs::path& path : leftovers) storage::testing::write_text(path, "left");
    for (const fs::path& path : kept) storage::testing::write_text(path, "kept");
    // A link and a folder of the program's name forms are no temporaries of its own.
    const fs::path link = temporary / ("asset-1" + uuid.substr(1) + ".partial");
    fs::create_symlink(docs / "notes.txt", link);
    fs::create_directory(temporary / ("2" + uuid.substr(1) + ".partial"));

    // The killed run: the package's folder noted as the export notes it, and a save stopped right before
    // its temporary takes the document's place.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::set_temporary_notes_folder(temporary_notes_folder(layout.local_data_dir));
        const platform::TemporaryNote package_note(elsewhere);
        platform::ScopedFileFault kill({platform::FileStep::Rename, 0, "notes.txt", 0, false, [] { ::_exit(7); }});
        (void)managed_fs::replace_file_contents_atomically(layout.managed_root, docs / "notes.txt", "after",
                                                           util::sha256(std::string_view("before")));
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7) << "the save did not reach its rename";
    std::vector<fs::path> edits;
    for (const auto& entry : fs::directory_iterator(docs))
        if (entry.path().filename().string().size() == 25 &&
            entry.path().filename().string().starts_with(".vantarel-edit-"))
            edits.push_back(entry.path());
    ASSERT_EQ(edits.size(), 1u) << "the killed save left its temporary";

    // Another killed run: a welcome file's whole-file write stopped right before its rename.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        platform::set_temporary_notes_folder(temporary_notes_folder(layout.local_data_dir));
        platform::ScopedFileFault kill({platform::FileStep::Rename, 0, "Welcome.md", 0, false, [] { ::_exit(7); }});
        (void)platform::create_file_durably(guide / "Welcome.md", "# Welcome", 0666);
        ::_exit(3);
    }
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7) << "the write did not reach its rename";
    std::vector<fs::path> siblings;
    for (const auto& entry : fs::directory_iterator(guide)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".Welcome.md-") && name.size() == 12 + 36 + 8) siblings.push_back(entry.path());
    }
    ASSERT_EQ(siblings.size(), 1u) << "the killed write left its temporary";

    LogWatch log;
    Started again = start(first);
    ASSERT_TRUE(again.outcome) << again.outcome.error();
    std::vector<fs::path> removed = leftovers;
    removed.push_back(edits.front());
    removed.push_back(siblings.front());
    for (const fs::path& path : removed) EXPECT_FALSE(fs::exists(path)) << path;
    for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(storage::testing::read_text(docs / "notes.txt"), "before");
    std::vector<std::string> logged;
    for (const auto& record : log.with_context("application_start.leftover_removed")) logged.push_back(record.line);
    EXPECT_EQ(logged.size(), removed.size());
    for (const fs::path& path : removed)
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
            return line.find(path.string()) != std::string::npos;
        })) << path;
    EXPECT_TRUE(fs::is_empty(temporary_notes_folder(layout.local_data_dir)));
}

// ---- A full Documents disk ---------------------------------------------------------------------------

constexpr std::string_view kBackgroundContext = "portable_workspace.background";
constexpr const char* kLaterWorld =
    "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) "
    "VALUES ('7a7a7a7a-0000-4000-8000-00000000007a', 'Later', 9, 8, 8, 1, 1)";
constexpr const char* kWaitingRows =
    "SELECT (SELECT count(*) FROM portable_workspace_outbox) + (SELECT count(*) FROM portable_pending_publication)";

// Every write of a file fails as on a full disk while it lives (the database is on another disk).
platform::FileFault full_disk() { return {platform::FileStep::WriteFile, ENOSPC, "", 0, false}; }

TEST_F(WorkspaceStepStartup, AFullDocumentsDiskIsReportedOnceAndThePublicationGoesOutWhenSpaceComesBack) {
    const Device first = device("first");
    Started started = start(first);
    ASSERT_TRUE(started.outcome) << started.outcome.error();
    const storage::PoolHandle pool = started.inputs->state.database;
    RunningProgram program(std::move(*started.inputs));

    LogWatch log;
    std::optional<platform::ScopedFileFault> full(std::in_place, full_disk());
    storage::testing::exec_ok(*pool, kLaterWorld);
    program.advance(std::chrono::seconds(61));
    // The status says the publication failed, with the full disk's message; the failure is logged.
    auto events = program.host->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find(R"("status":"publishing_changes")"), std::string::npos) << events[0];
    EXPECT_NE(events[0].find(R"("failure":{"code":"io","message":"There is not enough free disk space to finish )"
                             R"(this operation.","retryable":false})"),
              std::string::npos)
        << events[0];
    EXPECT_EQ(log.count(kBackgroundContext), 1u);
    EXPECT_NE(rows(*pool, kWaitingRows), std::vector<std::string>{"0"});

    // The timer tries again every minute; the same cause is neither logged nor told again.
    program.advance(std::chrono::seconds(121));
    EXPECT_EQ(program.host->events().size(), 1u);
    EXPECT_EQ(log.count(kBackgroundContext), 1u);

    // Space comes back: the next expiry publishes what waited, and the status is up to date again.
    full.reset();
    program.advance(std::chrono::seconds(61));
    events = program.host->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[1].find(R"("status":"up_to_date")"), std::string::npos) << events[1];
    EXPECT_EQ(events[1].find("failure"), std::string::npos) << events[1];
    EXPECT_EQ(rows(*pool, kWaitingRows), std::vector<std::string>{"0"});
    EXPECT_EQ(log.count(kBackgroundContext), 1u);

    // Another device on the folder finds the world.
    Started second = start(device("second", first.documents));
    ASSERT_TRUE(second.outcome) << second.outcome.error();
    EXPECT_EQ(rows(*second.inputs->state.database, "SELECT name FROM rooms WHERE name = 'Later'"),
              std::vector<std::string>{"Later"});
}

TEST_F(WorkspaceStepStartup, ChangesLeftUnpublishedAtAStopGoOutRightAfterTheNextStart) {
    const Device first = device("first");
    {
        Started created = start(first);
        ASSERT_TRUE(created.outcome) << created.outcome.error();
    }
    // The first restart's maintenance completes the one-time repair (and synchronises); from then on
    // the background loop alone publishes.
    {
        Started started = start(first);
        ASSERT_TRUE(started.outcome) << started.outcome.error();
        const storage::PoolHandle pool = started.inputs->state.database;
        RunningProgram program(std::move(*started.inputs));
        platform::ScopedFileFault full(full_disk());
        storage::testing::exec_ok(*pool, kLaterWorld);
        program.advance(std::chrono::seconds(61));
        EXPECT_NE(rows(*pool, kWaitingRows), std::vector<std::string>{"0"});
    }

    Started again = start(first);
    ASSERT_TRUE(again.outcome) << again.outcome.error();
    ASSERT_TRUE(again.inputs->database_existed);
    const storage::PoolHandle pool = again.inputs->state.database;
    EXPECT_NE(rows(*pool, kWaitingRows), std::vector<std::string>{"0"});
    RunningProgram program(std::move(*again.inputs));
    // Well before the timer's first minute.
    program.advance(std::chrono::seconds(2));
    EXPECT_EQ(rows(*pool, kWaitingRows), std::vector<std::string>{"0"});
    const auto events = program.host->events();
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().find(R"("status":"up_to_date")"), std::string::npos) << events.back();
}

}  // namespace
}  // namespace vantarel::app
