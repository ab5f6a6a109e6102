#pragma once
// The program as the command benchmarks drive it: its state objects started on a scratch workspace, the
// real command table and dispatcher, and a host that records answers.

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "commands/command_table.hpp"
#include "diagnostics/service.hpp"
#include "dispatch/blocking_pool.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/task_pool.hpp"
#include "support/fake_host.hpp"
#include "support/program_states.hpp"
#include "support/session_registries.hpp"
#include "support/storage_bench_support.hpp"
#include "use_cases/storage_startup.hpp"

namespace vantarel::bench {

template <class T>
T must_have(Result<T> result, const char* what) {
    if (!result) {
        std::fprintf(stderr, "%s failed: %s\n", what, result.error().log_text().c_str());
        std::exit(1);
    }
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// A new folder named from `prefix` below VANTAREL_BENCH_DIR (the temporary folder without it).
inline std::filesystem::path new_scratch_folder(const char* prefix) {
    const char* parent = std::getenv("VANTAREL_BENCH_DIR");
    std::string pattern =
        ((parent ? std::filesystem::path(parent) : std::filesystem::temp_directory_path()) / prefix).string() +
        "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::exit(1);
    return pattern;
}

struct CommandProgram {
    // `before_start` sees the workspace before the storage starts up in it.
    explicit CommandProgram(const std::filesystem::path& dir, std::size_t task_threads = 2,
                            const std::function<void(const storage::WorkspaceLayout&)>& before_start = {})
        : layout(workspace_layout_in(dir)), pool(task_threads) {
        diagnostics::set_process_diagnostics(
            std::make_shared<diagnostics::DiagnosticsService>(dir / "log", std::nullopt));
        if (before_start) before_start(layout);
        state =
            std::make_shared<storage::LocalState>(must_have(use_cases::run_storage_startup(layout, false), "start-up"));
        testing::register_program_states(states, state);
        sessions = testing::record_sessions(states);
    }
    ~CommandProgram() { pool.join(); }
    CommandProgram(const CommandProgram&) = delete;
    CommandProgram& operator=(const CommandProgram&) = delete;

    // The command's answer; a refusal ends the benchmark.
    std::string call(const std::string& command, const std::string& arguments) {
        auto reply = host.call(dispatcher, command, arguments, std::chrono::seconds(120));
        if (!reply || !reply->resolved) {
            std::fprintf(stderr, "%s failed: %s\n", command.c_str(), reply ? reply->json.c_str() : "no answer");
            std::exit(1);
        }
        return std::move(reply->json);
    }

    storage::WorkspaceLayout layout;
    std::shared_ptr<storage::LocalState> state;
    dispatch::StateRegistry states;
    std::shared_ptr<testing::SessionLog> sessions;
    dispatch::FakeHost host;
    dispatch::TaskPool pool;
    dispatch::Dispatcher dispatcher{states, host, pool, &commands::find_command};
};

}  // namespace vantarel::bench
