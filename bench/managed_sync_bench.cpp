// The managed-root mirror over a root of exactly 100,000 entries (1,000 folders of 99 files), each
// figure beside its anchor measured in the same run: the full walk against `find -printf '%i %s %T@'`
// over the same tree (and an in-process physical tree walk), the full scan from its first call to
// `hasMore` false (with each call's hold of the write gate, p50 and p99) against 100,000 rows of the
// mirror's shape upserted in-process in the same transactions of 256, an unchanged rescan against the
// same upserts over rows that exist, and a new folder's refresh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "managed_fs/managed_walk.hpp"
#include "platform/watcher.hpp"
#include "storage/database/database.hpp"
#include "support/storage_bench_support.hpp"
#include "use_cases/managed_sync_calls.hpp"
#include "use_cases/storage_startup.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
using Clock = std::chrono::steady_clock;

// Directories are "Archive" plus 999 folders, which makes 1,000. Files are 999 × 99 = 98,901 in
// the folders plus 99 loose ones, which makes 99,000. Changing either constant changes the total
// that the file's heading states.
constexpr int kFolders = 1'000;
constexpr int kFilesPerFolder = 99;  // 1,000 + 99,000 = 100,000 entries

storage::WorkspaceLayout bench_layout() {
    return bench::workspace_layout_in(bench::scratch_dir("vantarel-managed-sync"));
}

// The started workspace with its filled root, made once.
storage::LocalState& started() {
    // The static initialiser runs on the first call, in whichever benchmark gets there first.
    // Benchmarks that take the root before their loop keep this set-up out of their timings; the
    // scans call it inside the loop and count on an earlier benchmark having built it.
    static storage::LocalState state = [] {
        const storage::WorkspaceLayout layout = bench_layout();
        auto state = use_cases::run_storage_startup(layout, false);
        bench::must(state, "storage start-up");
        // Only the bench's own entries: the start-up's sample items leave.
        for (const auto& entry : fs::directory_iterator(layout.managed_root))
            if (entry.path().filename() != ".vantarel" && entry.path().filename() != "local-worlds")
                fs::remove_all(entry.path());
        const fs::path nested = layout.managed_root / "Archive";
        fs::create_directory(nested);
        for (int f = 0; f < kFolders - 1; ++f) {
            const fs::path folder = nested / ("folder-" + std::to_string(f));
            fs::create_directory(folder);
            for (int i = 0; i < kFilesPerFolder; ++i)
                std::ofstream(folder / ("file-" + std::to_string(i) + ".txt")) << "x";
        }
        // The last 99 files directly in "Archive", so that the root holds exactly 100,000 entries.
        for (int i = 0; i < kFilesPerFolder; ++i)
            std::ofstream(nested / ("loose-" + std::to_string(i) + ".txt")) << "x";
        // Registered while the static is still being initialised, so before its destructor is.
        // Exit handlers run in reverse order, hence the state is destroyed first and its directory
        // removed afterwards.
        std::atexit([] { fs::remove_all(bench::scratch_dir("vantarel-managed-sync")); });
        return std::move(*state);
    }();
    return state;
}

// The anchors' times, so that each figure is printed as a multiple of the anchor of its own run.
double find_ms = 0;
// These stay 0 until the matching anchor has run, and later benchmarks divide by them, so an
// anchor must be registered ahead of the benchmark that uses its time.
double first_upserts_ms = 0;
double repeated_upserts_ms = 0;

// C linkage ties this declaration to the process's own environment array even inside the unnamed
// namespace, where a plain variable would be a separate, internal one.
extern "C" char** environ;

// `find ROOT -printf '%i %s %T@\n'`, its output thrown away.
void run_find(const fs::path& root) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The redirection applies in the child only; this program's standard output, which carries the
    // benchmark report, stays as it is.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string root_text = root.string();
    // The argument vector takes pointers to mutable char, so the words are local arrays rather
    // than literals. No shell is involved, so the format reaches find without quoting.
    char find[] = "find";
    char format_flag[] = "-printf";
    char format[] = "%i %s %T@\n";
    char* argv[] = {find, root_text.data(), format_flag, format, nullptr};
    pid_t child = 0;
    // posix_spawnp looks find up in PATH and returns an error number, with 0 for success, rather
    // than setting errno.
    bench::must(posix_spawnp(&child, "find", &actions, nullptr, argv, environ) == 0, "find");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting here makes the caller's timing cover the whole process. A non-zero exit also stops
    // the bench, since a walk that find itself reports as failed is no anchor.
    bench::must(::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0, "find");
}

void BM_FindPrintfBaseline(benchmark::State& state) {
    const fs::path root = *started().managed_root;
    std::vector<double> runs;
    for (auto _ : state) {
        const auto start = Clock::now();
        run_find(root);
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // The fastest run is kept as the one least disturbed: 310, 290 and 300 ms give 290. The fixed
    // iteration count ensures the vector is not empty.
    find_ms = *std::min_element(runs.begin(), runs.end());
    state.counters["best_ms"] = find_ms;
}
BENCHMARK(BM_FindPrintfBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

// A global because nftw passes its callback no user pointer.
std::uint64_t walked_entries = 0;
// Returning 0 keeps nftw going; any other value would end the walk early.
int count_entry(const char*, const struct stat*, int, struct FTW*) {
    ++walked_entries;
    return 0;
}

void BM_TreeWalkBaseline(benchmark::State& state) {
    const fs::path root = *started().managed_root;
    for (auto _ : state) {
        // Reset in each iteration so that the counter reports one walk, not the sum of three. nftw
        // also visits its starting directory, so the root itself is counted. FTW_PHYS keeps
        // symbolic links from being followed.
        walked_entries = 0;
        ::nftw(root.c_str(), count_entry, 64, FTW_PHYS);
        benchmark::DoNotOptimize(walked_entries);
    }
    state.counters["entries"] = static_cast<double>(walked_entries);
}
BENCHMARK(BM_TreeWalkBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FullWalk(benchmark::State& state) {
    const fs::path root = *started().managed_root;
    std::size_t entries = 0;
    std::vector<double> runs;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto walk = managed_fs::walk_managed_root(root, {}, true);
        // The time is taken before the result is checked, so the check stays out of the figure.
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        bench::must(walk, "walk");
        entries = walk->entries.size();
    }
    state.counters["entries"] = static_cast<double>(entries);
    const double best = *std::min_element(runs.begin(), runs.end());
    state.counters["best_ms"] = best;
    // A best walk of 580 ms against a find of 290 ms gives 2.0. This needs BM_FindPrintfBaseline
    // to have run earlier in the same process.
    state.counters["x_find"] = best / find_ms;
}
BENCHMARK(BM_FullWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor of the scans: the walked entries as rows of the mirror's own shape (a copy of its table
// and indexes), upserted with one prepared statement per transaction of 256, as many transactions as a
// scan makes calls.
void create_anchor_table(storage::DatabasePool& pool) {
    auto schema =
        storage::run_in_deferred_transaction(pool, [](storage::Connection& c) -> Result<std::vector<std::string>> {
            // The sort expression is 0 for the table and 1 for an index, so the table is created
            // before the indexes that need it. SQLite's automatic indexes have no SQL text and are
            // skipped; the copied table's constraints create them again.
            auto statement = VANTAREL_TRY(storage::prepare(
                c,
                "SELECT sql FROM sqlite_master WHERE tbl_name = 'managed_sync_entries' AND sql IS NOT NULL ORDER BY "
                "type = 'index'"));
            std::vector<std::string> out;
            while (VANTAREL_TRY(storage::step(statement))) out.push_back(statement.column_text(0));
            return out;
        });
    bench::must(schema, "anchor schema");
    for (std::string sql : *schema) {
        // The loop ends because the new name does not contain the old one. Index names that
        // contain the table's name are renamed too, which keeps them from clashing with the
        // originals in the same database.
        for (std::size_t at; (at = sql.find("managed_sync_entries")) != std::string::npos;)
            sql.replace(at, std::string_view("managed_sync_entries").size(), "anchor_sync_entries");
        bench::exec(pool, sql);
    }
}

double upsert_anchor_rows(storage::DatabasePool& pool, const std::vector<managed_fs::ScannedEntry>& entries) {
    const auto start = Clock::now();
    // With 100,000 entries this makes 391 transactions: 390 full ones cover 99,840 rows and the
    // last takes 160.
    for (std::size_t from = 0; from < entries.size(); from += use_cases::kManagedSyncBatchSize) {
        const std::size_t to = std::min(entries.size(), from + use_cases::kManagedSyncBatchSize);
        auto done = storage::run_in_immediate_transaction(pool, [&](storage::Connection& c) -> Result<void> {
            // Existing keys take the DO UPDATE branch, which leaves created_at alone, so the same
            // function measures inserts on its first run and updates on a repeated one. Parameter
            // 12 fills both timestamps of a new row.
            auto upsert = VANTAREL_TRY(storage::prepare(
                c,
                "INSERT INTO anchor_sync_entries (entry_key, top_level_key, parent_entry_key, platform, "
                "locator_native, locator_hash, display_name, identity_kind, identity_value, source_kind, "
                "relative_depth, folder_source_id, last_seen_generation, created_at, updated_at) VALUES (?1, ?2, ?3, "
                "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, NULL, 1, ?12, ?12) ON CONFLICT(entry_key) DO UPDATE SET "
                "top_level_key = excluded.top_level_key, parent_entry_key = excluded.parent_entry_key, "
                "platform = excluded.platform, locator_native = excluded.locator_native, "
                "locator_hash = excluded.locator_hash, display_name = excluded.display_name, "
                "identity_kind = excluded.identity_kind, identity_value = excluded.identity_value, "
                "source_kind = excluded.source_kind, relative_depth = excluded.relative_depth, "
                "last_seen_generation = excluded.last_seen_generation, updated_at = excluded.updated_at"));
            for (std::size_t i = from; i < to; ++i) {
                const managed_fs::ScannedEntry& e = entries[i];
                const auto bytes = [](const std::string& text) {
                    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                         text.size());
                };
                // SQLite refuses new bindings on a statement that has been stepped and not reset,
                // so the reset comes before the binds of each row.
                VANTAREL_TRY(storage::sql(upsert.reset()));
                upsert.bind_blob(1, e.entry_key).bind_blob(2, e.top_level_key);
                // A reset in SQLite keeps the old bindings, so a missing parent is bound as null
                // explicitly; otherwise the row could inherit the previous row's parent.
                if (e.parent_entry_key)
                    upsert.bind_blob(3, *e.parent_entry_key);
                else
                    upsert.bind_null(3);
                upsert.bind(4, e.locator.platform).bind_blob(5, bytes(e.locator.native_locator));
                upsert.bind_blob(6, e.locator.locator_hash).bind(7, e.locator.display_name);
                upsert.bind(8, e.locator.identity_kind).bind_blob(9, bytes(e.locator.identity_value));
                upsert.bind(10, e.is_file ? "file" : "directory").bind(11, static_cast<std::int64_t>(e.relative_depth));
                upsert.bind(12, storage::now_unix_millis());
                VANTAREL_TRY(storage::run(upsert));
            }
            return {};
        });
        bench::must(done, "anchor upserts");
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Walks the root and creates the anchor table once, however many benchmarks ask. Both anchors
// share this list, so the repeated one meets exactly the keys the first one inserted.
const std::vector<managed_fs::ScannedEntry>& anchor_entries() {
    static const std::vector<managed_fs::ScannedEntry> entries = [] {
        auto walk = managed_fs::walk_managed_root(*started().managed_root, {}, true);
        bench::must(walk, "walk");
        create_anchor_table(*started().database);
        return std::move(walk->entries);
    }();
    return entries;
}

void BM_UpsertAnchorFirst(benchmark::State& state) {
    const auto& entries = anchor_entries();
    for (auto _ : state) first_upserts_ms = upsert_anchor_rows(*started().database, entries);
    state.counters["rows"] = static_cast<double>(entries.size());
}
// One iteration only: a second would find the rows present, measure updates and overwrite the
// first figure.
BENCHMARK(BM_UpsertAnchorFirst)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UpsertAnchorRepeated(benchmark::State& state) {
    const auto& entries = anchor_entries();
    for (auto _ : state) repeated_upserts_ms = upsert_anchor_rows(*started().database, entries);
    state.counters["rows"] = static_cast<double>(entries.size());
}

// Runs a full scan to its end; the time of every call (each holds the write gate throughout).
std::vector<double> scan_to_end(storage::LocalState& state) {
    std::vector<double> calls;
    // Only the first call forces a scan; the flag is cleared afterwards so that the following
    // calls do not ask for a new forced one while has_more is still true.
    bool force = true;
    for (;;) {
        const auto start = Clock::now();
        auto result = use_cases::scan_managed_root(state, force);
        calls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        bench::must(result, "scan");
        if (!result->has_more) return calls;
        force = false;
    }
}

// Takes the times by value because it sorts them. They must not be empty, which scan_to_end
// ensures by recording a call before it can return. With 391 calls, p50 is the element at index
// 195 and p99 the one at 387.
void report_calls(benchmark::State& state, std::vector<double> calls, double anchor_ms) {
    double total = 0;
    for (double call : calls) total += call;
    state.counters["x_upserts"] = total / anchor_ms;
    std::sort(calls.begin(), calls.end());
    state.counters["calls"] = static_cast<double>(calls.size());
    state.counters["gate_p50_ms"] = calls[calls.size() / 2];
    state.counters["gate_p99_ms"] = calls[std::min(calls.size() - 1, calls.size() * 99 / 100)];
}

void BM_FirstFullScan(benchmark::State& state) {
    std::vector<double> calls;
    for (auto _ : state) calls = scan_to_end(started());
    report_calls(state, std::move(calls), first_upserts_ms);
}
// A single iteration, since a second pass would scan a root that the mirror already holds.
BENCHMARK(BM_FirstFullScan)->Unit(benchmark::kMillisecond)->Iterations(1);
// Registered here rather than beside its function because benchmarks run in registration order:
// its rows exist from BM_UpsertAnchorFirst, and its time is ready for BM_UnchangedRescan.
BENCHMARK(BM_UpsertAnchorRepeated)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UnchangedRescan(benchmark::State& state) {
    std::vector<double> calls;
    for (auto _ : state) calls = scan_to_end(started());
    report_calls(state, std::move(calls), repeated_upserts_ms);
}
BENCHMARK(BM_UnchangedRescan)->Unit(benchmark::kMillisecond)->Iterations(1);

// A folder made on disk until the mirror holds it: the watcher's report, then the refresh of the path
// it reported. (The background task gathers reports for a fixed window before its refresh; the event
// leaves with the refresh's answer.)
void BM_NewFolderToRefresh(benchmark::State& state) {
    storage::LocalState& local = started();
    std::mutex mutex;
    std::condition_variable reported;
    std::set<fs::path> seen;
    // The callback holds references to the mutex, the condition variable and the set, so the
    // watcher is stopped before these locals go out of scope.
    auto watcher = platform::start_directory_watcher(*local.managed_root, [&](platform::WatchBatch batch) {
        std::lock_guard lock(mutex);
        for (const platform::WatchEvent& event : batch.events) seen.insert(event.path);
        reported.notify_all();
    });
    bench::must(watcher, "watcher");
    std::vector<double> to_report;
    std::vector<double> refresh;
    int n = 0;
    for (auto _ : state) {
        // A fresh name for each iteration, "New 0" to "New 4", since creating a directory that
        // exists changes nothing to report. It is relative to the root, the form in which the loop
        // looks it up among the reported paths.
        const fs::path name = "New " + std::to_string(n++);
        const auto start = Clock::now();
        fs::create_directory(*local.managed_root / name);
        {
            std::unique_lock lock(mutex);
            // The predicate also covers a report that arrives before the wait begins. Without one
            // in ten seconds the bench fails instead of hanging.
            bench::must(reported.wait_for(lock, std::chrono::seconds(10), [&] { return seen.count(name) > 0; }),
                        "report");
        }
        const auto reported_at = Clock::now();
        auto result = use_cases::apply_managed_path_changes(local, {*local.managed_root / name});
        // Exactly one created object shows that the refresh itself added the folder, so the time
        // is not that of a call with nothing to do.
        bench::must(result && result->created_objects == 1, "refresh");
        to_report.push_back(std::chrono::duration<double, std::milli>(reported_at - start).count());
        refresh.push_back(std::chrono::duration<double, std::milli>(Clock::now() - reported_at).count());
    }
    (*watcher)->stop();
    std::sort(to_report.begin(), to_report.end());
    std::sort(refresh.begin(), refresh.end());
    // Of five sorted samples this takes index 2, the median.
    state.counters["report_p50_ms"] = to_report[to_report.size() / 2];
    state.counters["refresh_p50_ms"] = refresh[refresh.size() / 2];
}
BENCHMARK(BM_NewFolderToRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
