// What a refused command costs against the same command accepted, through the real dispatcher and the
// program's diagnostics log, for a read and for a change: `get_managed_box_properties` of a box of the
// default world, with an argument of the wrong type (refused while its arguments are read) and with a
// box that does not exist (refused by the body); `set_walk_speed` with a speed it stores, with an
// argument of the wrong type and with a speed out of range (refused after the undo image, as every
// preference change is). Every refusal writes its error record, so the log's cost is in the figure.
// Rounds alternate the kinds of call; the program prints the median time per call of each and its
// ratio to the same command accepted.
//
//   vantarel_bench_refused_command_bench [rounds (7)] [calls per round (400)]
//   (VANTAREL_BENCH_DIR picks the scratch folder's parent)

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "diagnostics/service.hpp"
#include "dispatch/blocking_pool.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/task_pool.hpp"
#include "dispatch/workspace_selections.hpp"
#include "storage/database/database.hpp"
#include "storage/startup/bootstrap.hpp"
#include "support/fake_host.hpp"
#include "support/program_states.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
using Clock = std::chrono::steady_clock;

fs::path scratch() {
    const char* parent = std::getenv("VANTAREL_BENCH_DIR");
    std::string pattern = ((parent ? fs::path(parent) : fs::temp_directory_path()) / "refusals-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::exit(1);
    return pattern;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program's state objects and command table, with its diagnostics log in the data folder as the
// program places it (a few folders deep, like a user's data directory).
struct Program {
    explicit Program(const fs::path& dir) {
        const fs::path data = dir / "home" / "user" / ".local" / "share" / "vantarel";
        diagnostics::set_process_diagnostics(std::make_shared<diagnostics::DiagnosticsService>(data, std::nullopt));
        storage::WorkspaceLayout layout;
        layout.managed_root = dir / "workspace";
        layout.metadata_root = layout.managed_root / storage::kMetadataFolderName;
        layout.database_path = data / "vantarel.sqlite3";
        layout.workspace_id = "0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a5c";
        layout.device_id = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
        fs::create_directories(layout.managed_root);
        fs::create_directories(data);
        auto started = storage::run_storage_startup(layout, false);
        if (!started) {
            std::fprintf(stderr, "start-up failed: %s\n", started.error().log_text().c_str());
            std::exit(1);
        }
        state = std::make_shared<storage::LocalState>(std::move(*started));
        testing::register_program_states(states, state);
    }
    ~Program() { pool.join(); }

    // One call; exits when the answer is not the expected kind (accepted or refused).
    void call(const std::string& command, const std::string& arguments, bool accepted) {
        auto reply = host.call(dispatcher, command, arguments);
        if (!reply || reply->resolved != accepted) {
            std::fprintf(stderr, "%s %s: unexpected answer %s\n", command.c_str(), arguments.c_str(),
                         reply ? reply->json.c_str() : "(none)");
            std::exit(1);
        }
    }

    // A managed box of the default world, the first by its id.
    std::string managed_box_id() {
        auto id = state->database->run([](storage::Connection& c) -> storage::SqlResult<std::string> {
            auto statement = c.prepare("SELECT id FROM boxes ORDER BY id LIMIT 1");
            if (!statement) return Unexpected(std::move(statement).error());
            auto row = statement->step();
            if (!row) return Unexpected(std::move(row).error());
            return *row ? statement->column_text(0) : std::string();
        });
        if (!id || id->empty()) {
            std::fprintf(stderr, "no box in the default world\n");
            std::exit(1);
        }
        return *id;
    }

    std::shared_ptr<storage::LocalState> state;
    dispatch::StateRegistry states;
    dispatch::FakeHost host;
    dispatch::TaskPool pool{2};
    dispatch::Dispatcher dispatcher{states, host, pool, &commands::find_command};
};

struct CallKind {
    std::string command;
    std::string name;
    std::string arguments;
    bool accepted;
    std::vector<double> micros = {};
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int calls = argc > 2 ? std::max(1, std::atoi(argv[2])) : 400;
    const fs::path dir = scratch();
    {
        Program program(dir);
        const std::string box = R"({"boxId":")" + program.managed_box_id() + R"("})";
        std::vector<CallKind> kinds{
            {"get_managed_box_properties", "accepted (a box of the world)", box, true},
            {"get_managed_box_properties", "refused: argument of the wrong type", R"({"boxId":5})", false},
            {"get_managed_box_properties", "refused by the body: no such box", R"({"boxId":"missing"})", false},
            {"set_walk_speed", "accepted (a speed it stores)", R"({"walkSpeed":7.5})", true},
            {"set_walk_speed", "refused: argument of the wrong type", R"({"walkSpeed":"fast"})", false},
            {"set_walk_speed", "refused by the body: out of range", R"({"walkSpeed":1000.0})", false},
        };
        // A first call of each kind outside the figures: the log's file and the first trace are made once.
        for (auto& kind : kinds) program.call(kind.command, kind.arguments, kind.accepted);
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                auto& kind = kinds[(k + static_cast<std::size_t>(round)) % kinds.size()];
                // The changes write durably and cost milliseconds: fewer of them.
                const int count = kind.command == "set_walk_speed" ? std::max(1, calls / 20) : calls;
                const auto start = Clock::now();
                for (int i = 0; i < count; ++i) program.call(kind.command, kind.arguments, kind.accepted);
                const double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
                kind.micros.push_back(elapsed / count);
            }
        }
        diagnostics::flush_error_records();
        std::printf("through the dispatcher, median of %d rounds (%d calls a round, a twentieth for the change)\n",
                    rounds, calls);
        double accepted = 0;
        for (const auto& kind : kinds) {
            const double each = median(kind.micros);
            if (kind.accepted) accepted = each;
            std::printf("  %-27s %-38s %9.1f us a call  %6.2f x accepted%s\n", kind.command.c_str(), kind.name.c_str(),
                        each, each / accepted, kind.accepted ? "" : "  (goal <= 2.00)");
        }
        std::error_code ignored;
        const auto log_size = fs::file_size(
            diagnostics::local_sink(dir / "home" / "user" / ".local" / "share" / "vantarel").current, ignored);
        std::printf("  diagnostics log after the run: %ju bytes\n", static_cast<std::uintmax_t>(log_size));
    }
    fs::remove_all(dir);
    return 0;
}
