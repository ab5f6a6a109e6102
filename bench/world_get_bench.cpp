// Opening a large world through the real dispatcher: `get_world` of a 200 x 200 world with 79,480 walls,
// its wall time, the size of its answer and the process's resident memory before the call, at its peak
// (VmHWM, started over before each call) and 200 ms after the answer is dropped (counted page by page). The anchor, in
// the same run, is the sqlite3 shell writing the same wall rows as JSON (`.mode json`), timed as a child process with
// its own peak memory.
//
//   vantarel_bench_world_get_bench [rounds]   (VANTAREL_BENCH_DIR picks the scratch folder's parent)

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dispatch/workspace_selections.hpp"
#include "support/command_program.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vantarel;

constexpr const char* kWorldId = "0190a1b2-c3d4-7e5f-8a9b-00000000b001";
constexpr int kWalls = 79'480;
constexpr int kGrid = 200;

// A figure of /proc/self/status (VmHWM), in MB (10^6 bytes).
double status_mb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) * 1024.0 / 1e6;
    return 0;
}

// The resident size counted page by page: VmRSS sums counters the kernel folds in lazily, which can
// lag by tens of megabytes just after another thread unmapped memory.
double exact_rss_mb() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.rfind("Rss:", 0) == 0) return std::stod(line.substr(4)) * 1024.0 / 1e6;
    return 0;
}

// Starts the peak over from the current resident size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program, and the world's rows written straight into its database.
struct Program : bench::CommandProgram {
    using CommandProgram::CommandProgram;

    void exec(const std::string& sql) {
        if (!state->database->run([&](storage::Connection& c) { return c.execute(sql); })) {
            std::fprintf(stderr, "filling the world failed\n");
            std::exit(1);
        }
    }
};

// Every inner horizontal wall of the grid but a few, then vertical ones: 79,480 walls in all. The outbox
// is suppressed while filling, so only the world's own rows are written.
void fill_world(Program& program) {
    const std::string id = kWorldId;
    const int horizontal = kGrid * (kGrid - 1);
    program.exec(
        "BEGIN; UPDATE portable_sync_runtime SET suppress_outbox = 1 WHERE id = 1;"
        "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('" +
        id +
        "', 'Maze', 200, 200, 1, 1);"
        "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < " +
        std::to_string(kWalls) +
        ") INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) "
        "SELECT printf('0190a1b2-c3d4-7e5f-8a9b-%012d', i), '" +
        id +
        "', "
        "CASE WHEN i < " +
        std::to_string(horizontal) + " THEN i % 200 ELSE 1 + (i - " + std::to_string(horizontal) +
        ") / 200 END, "
        "CASE WHEN i < " +
        std::to_string(horizontal) + " THEN 1 + i / 200 ELSE (i - " + std::to_string(horizontal) +
        ") % 200 END, "
        "CASE WHEN i < " +
        std::to_string(horizontal) +
        " THEN 'horizontal' ELSE 'vertical' END, 'wall', i, i FROM k;"
        "UPDATE portable_sync_runtime SET suppress_outbox = 0 WHERE id = 1; COMMIT;");
}

// Runs `argv` with its output going to `out`; its wall time.
double run_child(std::vector<std::string> argv, const fs::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) std::exit(1);
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path dir = bench::new_scratch_folder("world-get");
    {
        Program program(dir);
        fill_world(program);
        const std::string arguments = std::string(R"({"roomId":")") + kWorldId + "\"}";
        const std::string anchor_sql =
            "SELECT * FROM plan_segments WHERE room_id = '" + std::string(kWorldId) + "' ORDER BY grid_z, grid_x";

        const double start_mb = exact_rss_mb();
        std::vector<double> times, anchor_times;
        double bytes = 0, worst_rise = 0, last_after = 0;
        double anchor_peak = 0, anchor_bytes = 0;
        for (int round = 0; round < rounds; ++round) {
            const double before = exact_rss_mb();
            reset_peak();
            const auto start = std::chrono::steady_clock::now();
            std::string answer = program.call("get_world", arguments);
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            const double peak = status_mb("VmHWM");
            bytes = static_cast<double>(answer.size());
            std::string().swap(answer);  // a move-assignment of an empty string would keep the buffer
            // The dispatcher hands memory back once the answer has gone out, on the task's thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const double after = exact_rss_mb();

            std::printf("  round %d: %.3f s, RSS before %.1f MB, peak %.1f MB (rise %.2fx the answer), after %.1f MB\n",
                        round + 1, times.back(), before, peak, (peak - before) / (bytes / 1e6), after);
            worst_rise = std::max(worst_rise, peak - before);
            last_after = after;

            const double anchor =
                run_child({"/usr/bin/time", "-f", "%M", "-o", (dir / "anchor.rss").string(), "sqlite3", "-readonly",
                           program.layout.database_path.string(), ".mode json", anchor_sql},
                          dir / "anchor.json");
            anchor_times.push_back(anchor);
            // The shell's own peak, as time(1) saw it: a child's rusage would count this process's pages.
            std::ifstream kib(dir / "anchor.rss");
            double peak_kib = 0;
            kib >> peak_kib;
            anchor_peak = std::max(anchor_peak, peak_kib * 1024.0 / 1e6);
            anchor_bytes = static_cast<double>(fs::file_size(dir / "anchor.json"));
        }
        const double mb = bytes / 1e6;
        const double ours = median(times);
        const double anchor_s = median(anchor_times);
        std::printf("get_world of a %dx%d world with %d walls, median of %d rounds\n", kGrid, kGrid, kWalls, rounds);
        std::printf("  get_world through the dispatcher       %8.3f s   answer %.1f MB\n", ours, mb);
        std::printf("  sqlite3 .mode json of the wall rows    %8.3f s   output %.1f MB, peak RSS %.1f MB\n", anchor_s,
                    anchor_bytes / 1e6, anchor_peak);
        std::printf("  ratio                                  %8.2f (goal: <= 1.2)\n", ours / anchor_s);
        std::printf(
            "  resident memory: at start %.1f MB, largest rise in a call %.1f MB = %.2fx the answer,\n"
            "  after the last answer %.1f MB (%+.1f MB against the start)\n",
            start_mb, worst_rise, worst_rise / mb, last_after, last_after - start_mb);
        std::printf("  goal: rise <= 3x the answer, memory given back\n");
    }
    fs::remove_all(dir);
    return 0;
}
