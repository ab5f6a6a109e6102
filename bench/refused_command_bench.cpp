// What a refused command costs against the same command accepted, through the real dispatcher and the
// program's diagnostics log, for a read and for a change: `get_managed_box_properties` of a box of the
// default world, with an argument of the wrong type (refused while its arguments are read) and with a
// box that does not exist (refused by the body); `set_walk_speed` with a speed it stores, with an
// argument of the wrong type and with a speed out of range (refused after the undo image, as every
// preference change is); and a cheap command refused, `cancel_internet_world_load` of a request id
// that is no id, against the cheap read `get_undo_status`. Every refusal writes its error record, so
// the log's cost is in the figure, and the log's bytes per refusal are printed beside it.
// Rounds alternate the kinds of call; the program prints the median time per call of each and its
// ratio to its anchor.
//
// With "writer" first, it measures the log's writer instead (run it on one processor, `taskset -c N`):
// the refusal records and the fault records with backtraces it writes a second with none left out, and,
// after four threads flood it with refusals for a second, how long it stays busy once they stop, what
// it counted as left out and how large the log grew.
//
//   vantarel_bench_refused_command_bench [rounds (7)] [calls per round (400)]
//   vantarel_bench_refused_command_bench writer [records (50000)]
//   (VANTAREL_BENCH_DIR picks the scratch folder's parent)

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/command_table.hpp"
#include "diagnostics/error_record_writer.hpp"
#include "diagnostics/service.hpp"
#include "dispatch/blocking_pool.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/task_pool.hpp"
#include "dispatch/workspace_selections.hpp"
#include "error/error_log.hpp"
#include "internet/internet_sessions.hpp"
#include "storage/database/database.hpp"
#include "support/fake_host.hpp"
#include "support/program_states.hpp"
#include "use_cases/storage_startup.hpp"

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
        auto started = use_cases::run_storage_startup(layout, false);
        if (!started) {
            std::fprintf(stderr, "start-up failed: %s\n", started.error().log_text().c_str());
            std::exit(1);
        }
        state = std::make_shared<storage::LocalState>(std::move(*started));
        testing::register_program_states(states, state);
        states.remote_world = internet::prepare_internet_session_root(data, states.local_access, {});
        log_file = diagnostics::local_sink(data).current;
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

    std::uintmax_t log_size() const {
        diagnostics::flush_error_records();
        std::error_code ignored;
        const auto size = fs::file_size(log_file, ignored);
        return ignored ? 0 : size;
    }

    std::shared_ptr<storage::LocalState> state;
    fs::path log_file;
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
    std::string anchor = {};  // the accepted call it is measured against: the same command's, or this one
    std::vector<double> micros = {};
    std::uintmax_t log_bytes = 0;
    std::uintmax_t logged_calls = 0;
};

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Posts `count` records the way the mapper does, in bursts the queue holds, and waits for the writer;
// records a second, and whether the writer left any out.
void writer_rate(const char* name, ErrorKind kind, int count) {
    const auto dropped_before = diagnostics::error_record_counts().dropped;
    const std::size_t burst = diagnostics::kPendingErrorRecordLimit / 2;
    const auto start = Clock::now();
    const CommandScope named("move_box");
    for (int posted = 0; posted < count;) {
        for (std::size_t i = 0; i < burst && posted < count; ++i, ++posted) (void)CoreError(kind).to_command_error();
        diagnostics::flush_error_records();
    }
    const double elapsed = seconds_since(start);
    const auto dropped = diagnostics::error_record_counts().dropped - dropped_before;
    std::printf("  %-34s %9.0f records a second (%d records, %ju left out)\n", name, count / elapsed, count,
                static_cast<std::uintmax_t>(dropped));
}

int writer_bench(int records) {
    const fs::path dir = scratch();
    const fs::path data = dir / "home" / "user" / ".local" / "share" / "vantarel";
    diagnostics::set_process_diagnostics(std::make_shared<diagnostics::DiagnosticsService>(data, std::nullopt));
    const fs::path log = diagnostics::local_sink(data).current;
    const fs::path previous = diagnostics::local_sink(data).previous;
    std::printf("the log's writer, on the processors this program may use\n");
    writer_rate("refusals (short records)", ErrorKind::EntryMissing, records);
    writer_rate("faults (records with a backtrace)", ErrorKind::CorruptData, std::max(1, records / 10));

    // A flood: four threads refusing as fast as they can for a second.
    const auto counts_before = diagnostics::error_record_counts();
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> posted{0};
    std::vector<std::thread> flooders;
    for (int t = 0; t < 4; ++t) {
        flooders.emplace_back([&] {
            const CommandScope named("get_folder_entries");
            std::uint64_t mine = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                (void)CoreError(ErrorKind::EntryMissing).to_command_error();
                ++mine;
            }
            posted += mine;
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    for (auto& f : flooders) f.join();
    const auto stopped = Clock::now();
    diagnostics::flush_error_records();
    const double busy = seconds_since(stopped);
    const auto counts = diagnostics::error_record_counts();
    const auto written = counts.written - counts_before.written;
    const auto dropped = counts.dropped - counts_before.dropped;
    std::error_code ignored;
    const auto size = fs::file_size(log, ignored) + fs::file_size(previous, ignored);
    std::printf(
        "  flood of %ju refusals in 1 s: writer busy %.0f ms after it stopped (goal <= 1000); %ju written, "
        "%ju counted as left out (%s); log files %ju bytes (bound %ju)\n",
        static_cast<std::uintmax_t>(posted.load()), busy * 1000, static_cast<std::uintmax_t>(written),
        static_cast<std::uintmax_t>(dropped), written + dropped == posted.load() ? "all counted" : "LOST",
        static_cast<std::uintmax_t>(size), static_cast<std::uintmax_t>(2 * diagnostics::kLocalSizeLimit));
    fs::remove_all(dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "writer")
        return writer_bench(argc > 2 ? std::max(1, std::atoi(argv[2])) : 50000);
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
            {"get_undo_status", "accepted (a cheap read)", "{}", true},
            {"cancel_internet_world_load", "refused by the body: no request id", R"({"requestId":"not-an-id"})", false,
             "get_undo_status"},
        };
        // A first call of each kind outside the figures: the log's file and the first trace are made once.
        for (auto& kind : kinds) program.call(kind.command, kind.arguments, kind.accepted);
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                auto& kind = kinds[(k + static_cast<std::size_t>(round)) % kinds.size()];
                // The changes write durably and cost milliseconds: fewer of them.
                const int count = kind.command == "set_walk_speed" ? std::max(1, calls / 20) : calls;
                const auto log_before = program.log_size();
                const auto start = Clock::now();
                for (int i = 0; i < count; ++i) program.call(kind.command, kind.arguments, kind.accepted);
                const double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
                kind.micros.push_back(elapsed / count);
                const auto log_after = program.log_size();
                // A rotation in the round leaves its bytes out.
                if (log_after >= log_before) {
                    kind.log_bytes += log_after - log_before;
                    kind.logged_calls += static_cast<std::uintmax_t>(count);
                }
            }
        }
        std::printf("through the dispatcher, median of %d rounds (%d calls a round, a twentieth for the change)\n",
                    rounds, calls);
        for (const auto& kind : kinds) {
            const double each = median(kind.micros);
            const std::string& anchor_command = kind.anchor.empty() ? kind.command : kind.anchor;
            double anchor = each;
            for (const auto& other : kinds)
                if (other.accepted && other.command == anchor_command) anchor = median(other.micros);
            const double bytes = kind.logged_calls ? static_cast<double>(kind.log_bytes) / kind.logged_calls : 0;
            std::printf("  %-27s %-38s %9.1f us a call  %6.2f x %s%s", kind.command.c_str(), kind.name.c_str(), each,
                        each / anchor, anchor_command.c_str(),
                        kind.accepted ? "" : (kind.anchor.empty() ? "  (goal <= 1.50)" : "  (goal <= 2.00)"));
            if (!kind.accepted) std::printf("  %5.0f log bytes a call (goal <= 300)", bytes);
            std::printf("\n");
        }
        std::printf("  diagnostics log after the run: %ju bytes\n", program.log_size());
    }
    fs::remove_all(dir);
    return 0;
}
