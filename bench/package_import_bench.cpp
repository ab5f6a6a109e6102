// The file side of a package import against the system tools doing the same work in the same run:
// staging and publishing the content of a package-shaped archive (world.json and about 100 MB in about
// 1,200 files, version 5) against `unzip -q` of it followed by `sync -f`. Prints both times and their
// ratio; the goal is at most 3. Then the whole import command on a started workspace, whose time is how
// long it holds the storage write gate (read, validation, staging, the database import and the switch).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "commands/command_table.hpp"
#include "diagnostics/service.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/task_pool.hpp"
#include "package/import_staging.hpp"
#include "package/package_reader.hpp"
#include "platform/dialogs.hpp"
#include "support/fake_host.hpp"
#include "support/package_bench_support.hpp"
#include "support/session_registries.hpp"
#include "support/storage_bench_support.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/storage_startup.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// The import command through the dispatcher on a workspace started in `dir`, the file dialog choosing
// the package; the seconds it took.
double import_command(const fs::path& dir, const fs::path& package_path) {
    diagnostics::set_process_diagnostics(std::make_shared<diagnostics::DiagnosticsService>(dir / "log", std::nullopt));
    const storage::WorkspaceLayout layout = bench::workspace_layout_in(dir);
    auto started = use_cases::run_storage_startup(layout, false);
    bench::must(started, "start-up");
    dispatch::StateRegistry states;
    states.local_state = std::make_shared<storage::LocalState>(std::move(*started));
    states.folder_views = use_cases::attach_folder_views(*states.local_state);
    states.world_load = std::make_shared<dispatch::WorldLoadGate>();
    states.local_access = dispatch::LocalAccessGate::create();
    auto dialogs = std::make_shared<platform::ScriptedDialogs>();
    dialogs->answer_file(package_path);
    auto app = std::make_shared<dispatch::ApplicationServices>();
    app->dialogs = dialogs;
    states.app = app;
    (void)testing::record_sessions(states);
    dispatch::FakeHost host;
    dispatch::TaskPool pool{2};
    dispatch::Dispatcher dispatcher{states, host, pool, &commands::find_command};
    std::optional<dispatch::Reply> reply;
    const double took = seconds([&] { reply = host.call(dispatcher, "choose_and_import_world_package", "{}"); });
    if (!reply || !reply->resolved) {
        std::fprintf(stderr, "import failed: %s\n", reply ? reply->json.c_str() : "no answer");
        std::exit(1);
    }
    pool.join();
    return took;
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("vantarel-import-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path package_path = dir / "package.vantarel";
    bench::write_package(package_path, 1200, 83'000);
    auto package = package::load_and_validate_world_package(package_path);
    bench::must(package, "package read");

    // Best of three each, alternating, so that both sides meet the same load of a shared machine.
    double ours = 1e300, anchor = 1e300;
    for (int i = 0; i < 3; ++i) {
        const fs::path root = dir / ("root" + std::to_string(i));
        fs::create_directories(root);
        const auto folders = managed_fs::import_folders_for(root, std::nullopt);
        ours = std::min(ours, seconds([&] {
                            bench::must(package::import_world_package_files(package_path, *package, folders,
                                                                            "0190a1b2-0000-7000-8000-00000000beef"),
                                        "import");
                        }));
        fs::remove_all(root);
        const fs::path out = dir / ("unzip" + std::to_string(i));
        anchor = std::min(anchor, seconds([&] {
                              run("unzip -q '" + package_path.string() + "' -d '" + out.string() + "' && sync -f '" +
                                  out.string() + "'");
                          }));
        fs::remove_all(out);
    }
    std::printf("| %-58s | %8.3f s | %8.3f s | %5.2f |\n", "import staging and publication vs unzip -q + sync -f", ours,
                anchor, ours / anchor);
    double hold = 1e300;
    for (int i = 0; i < 3; ++i) {
        const fs::path run_dir = dir / ("command" + std::to_string(i));
        hold = std::min(hold, import_command(run_dir, package_path));
        fs::remove_all(run_dir);
    }
    std::printf("| %-58s | %8.3f s |\n", "import command: write-gate hold", hold);
    fs::remove_all(dir);
    return 0;
}
