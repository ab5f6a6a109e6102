// What an import that ends abruptly leaves: a child process runs the command on the workspace and ends
// at one step (the n-th disk change, or the first step of the clean-up after a failed last insert or
// activation); the next start-up then runs. Whatever step was reached, no staging folder, publication
// sibling or recovery record remains, and every imported world folder belongs to a stored world and
// every stored imported world has its folder.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "commands/worlds/import/import_test_support.hpp"
#include "platform/file_faults.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/storage_startup.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using platform::FileFault;
using platform::FileStep;
using platform::ScopedFileFault;

constexpr int kImported = 0, kFailed = 1, kEnded = 3;

// The command as a freshly started program runs it on `layout`, the file dialog choosing `package`.
// `prepare` runs on the child's own database before the call; `arm` arms the fault that ends it.
[[noreturn]] void import_in_this_process(const storage::WorkspaceLayout& layout, const fs::path& package,
                                         const std::function<void(storage::DatabasePool&)>& prepare,
                                         const FileFault& ending) {
    auto started = use_cases::run_storage_startup(layout, false);
    if (!started) ::_exit(kFailed);
    auto state = std::make_shared<storage::LocalState>(std::move(*started));
    dispatch::StateRegistry states;
    states.local_state = state;
    states.folder_views = use_cases::attach_folder_views(*state);
    states.world_load = std::make_shared<dispatch::WorldLoadGate>();
    states.local_access = dispatch::LocalAccessGate::create();
    auto dialogs = std::make_shared<platform::ScriptedDialogs>();
    dialogs->answer_file(package);
    auto app = std::make_shared<dispatch::ApplicationServices>();
    app->dialogs = dialogs;
    states.app = app;
    (void)vantarel::testing::record_sessions(states);
    if (prepare) prepare(*state->database);
    dispatch::FakeHost host;
    dispatch::TaskPool pool{2};
    dispatch::Dispatcher dispatcher{states, host, pool, &commands::find_command};
    ScopedFileFault fault(ending);
    auto reply = host.call(dispatcher, "choose_and_import_world_package", "{}");
    ::_exit(reply && reply->resolved ? kImported : kFailed);
}

FileFault end_at(FileStep step, unsigned pass_first = 0) {
    return FileFault{step, 0, "", pass_first, true, [] { ::_exit(kEnded); }};
}

class ImportCrash : public testing::PackageImportTest {
protected:
    void SetUp() override {
        testing::PackageImportTest::SetUp();
        std::filesystem::create_directories(package_path.parent_path());
        testing::every_record_kind(home).writer().write(package_path);
    }

    // Runs the child and answers how it ended.
    int run_child(const std::function<void(storage::DatabasePool&)>& prepare, const FileFault& ending) {
        const pid_t child = ::fork();
        if (child == 0) import_in_this_process(layout, package_path, prepare, ending);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // After the next start-up: nothing half-imported. Returns the number of imported worlds.
    std::size_t expect_consistent_after_startup(const std::string& when) {
        auto started = use_cases::run_storage_startup(layout, true);
        EXPECT_TRUE(started) << started.error().log_text();
        if (!started) return 0;
        storage::DatabasePool& pool = *started->database;
        std::set<std::string> on_disk, of_worlds;
        for (const auto& name : import_leftovers()) {
            EXPECT_TRUE(name.starts_with("Imported world - ")) << when << ": left " << name;
            on_disk.insert(name);
        }
        const std::string root = layout.managed_root.string() + "/";
        for (const auto& locator : storage::testing::rows(
                 pool,
                 "SELECT CAST(f.locator_native AS TEXT) FROM folder_sources f JOIN boxes b ON b.folder_source_id "
                 "= f.id JOIN rooms r ON r.id = b.room_id WHERE r.name LIKE 'Garden room (imported%' AND "
                 "f.managed = 1")) {
            EXPECT_TRUE(locator.starts_with(root)) << when << ": " << locator;
            of_worlds.insert(locator.substr(root.size(), locator.find('/', root.size()) - root.size()));
        }
        EXPECT_EQ(on_disk, of_worlds) << when << ": every imported folder has its world and every world its folder";
        return of_worlds.size();
    }
};

TEST_F(ImportCrash, AnEndAtAnyDiskChangeLeavesNothingHalfImported) {
    bool completed = false;
    std::size_t worlds = 0;
    unsigned step = 0;
    for (; !completed && step < 300; ++step) {
        const int ended = run_child(nullptr, end_at(FileStep::AnyChange, step));
        ASSERT_NE(ended, kFailed) << "the import failed by itself at step " << step;
        completed = ended == kImported;
        worlds = expect_consistent_after_startup("step " + std::to_string(step));
    }
    EXPECT_TRUE(completed) << "the import never ran to its end";
    EXPECT_GT(step, 10u) << "the import made too few disk changes to have been tested";
    EXPECT_GE(worlds, 1u);
}

TEST_F(ImportCrash, AnEndWhileAFailedImportCleansUpLeavesItsFolderToTheStartUp) {
    struct Case {
        std::string name;
        std::function<void(storage::DatabasePool&)> prepare;
    };
    const std::vector<Case> cases = {
        {"the last insert fails",
         [](storage::DatabasePool& pool) {
             storage::testing::exec_ok(
                 pool,
                 "CREATE TEMP TRIGGER refuse_last BEFORE INSERT ON main.world_standard_identities WHEN "
                 "NEW.entity_kind = 'wall_poster' AND (SELECT COUNT(*) FROM main.world_standard_identities WHERE "
                 "entity_kind = 'wall_poster' AND world_id = NEW.world_id) = 3 BEGIN SELECT RAISE(ABORT, "
                 "'refused'); END");
         }},
        {"the activation fails",
         [](storage::DatabasePool& pool) {
             storage::testing::exec_ok(
                 pool,
                 "CREATE TEMP TRIGGER refuse_activation BEFORE UPDATE OF active_room_id ON main.app_preferences "
                 "WHEN (SELECT name FROM main.rooms WHERE id = NEW.active_room_id) LIKE 'Garden room (imported%' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_child(c.prepare, end_at(FileStep::Remove)), kEnded);
        EXPECT_EQ(import_leftovers().size(), 2u) << "the folder and the record that names it";
        EXPECT_EQ(expect_consistent_after_startup(c.name), 0u);
        EXPECT_TRUE(import_leftovers().empty());
    }
}

}  // namespace
}  // namespace vantarel::commands
