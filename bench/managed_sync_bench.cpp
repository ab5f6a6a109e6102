// The managed-root mirror over a root of exactly 100,000 entries (1,000 folders of 99 files): the full
// walk against an in-process physical tree walk that reads each entry's metadata (what `find -printf
// '%i %s %T@'` does), the full scan from its first call to `hasMore` false (with each call's hold of
// the write gate, p50 and p99), an unchanged rescan, and a new folder's refresh.
#include <benchmark/benchmark.h>
#include <ftw.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/managed_sync/managed_sync_calls.hpp"
#include "storage/managed_sync/managed_walk.hpp"
#include "storage/startup/bootstrap.hpp"
#include "support/storage_bench_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 1'000;
constexpr int kFilesPerFolder = 99;  // 1,000 + 99,000 = 100,000 entries

storage::WorkspaceLayout bench_layout() {
    const fs::path dir = bench::scratch_dir("vantarel-managed-sync");
    storage::WorkspaceLayout layout;
    layout.managed_root = dir / "workspace";
    layout.metadata_root = layout.managed_root / storage::kMetadataFolderName;
    layout.database_path = dir / "data" / "vantarel.sqlite3";
    layout.workspace_id = "0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a5c";
    layout.device_id = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
    return layout;
}

// The started workspace with its filled root, made once.
storage::LocalState& started() {
    static storage::LocalState state = [] {
        const storage::WorkspaceLayout layout = bench_layout();
        fs::create_directories(layout.managed_root);
        fs::create_directories(layout.database_path.parent_path());
        auto state = storage::run_storage_startup(layout, false);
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
            for (int i = 0; i < kFilesPerFolder; ++i) std::ofstream(folder / ("file-" + std::to_string(i) + ".txt")) << "x";
        }
        // The last 99 files directly in "Archive", so that the root holds exactly 100,000 entries.
        for (int i = 0; i < kFilesPerFolder; ++i) std::ofstream(nested / ("loose-" + std::to_string(i) + ".txt")) << "x";
        std::atexit([] { fs::remove_all(bench::scratch_dir("vantarel-managed-sync")); });
        return std::move(*state);
    }();
    return state;
}

std::uint64_t walked_entries = 0;
int count_entry(const char*, const struct stat*, int, struct FTW*) {
    ++walked_entries;
    return 0;
}

void BM_TreeWalkBaseline(benchmark::State& state) {
    const fs::path root = *started().managed_root;
    for (auto _ : state) {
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
    for (auto _ : state) {
        auto walk = storage::walk_managed_root(root, {}, true);
        bench::must(walk, "walk");
        entries = walk->entries.size();
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_FullWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs a full scan to its end; the time of every call (each holds the write gate throughout).
std::vector<double> scan_to_end(storage::LocalState& state) {
    std::vector<double> calls;
    bool force = true;
    for (;;) {
        const auto start = Clock::now();
        auto result = storage::scan_managed_root(state, force);
        calls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        bench::must(result, "scan");
        if (!result->has_more) return calls;
        force = false;
    }
}

void report_calls(benchmark::State& state, std::vector<double> calls) {
    std::sort(calls.begin(), calls.end());
    state.counters["calls"] = static_cast<double>(calls.size());
    state.counters["gate_p50_ms"] = calls[calls.size() / 2];
    state.counters["gate_p99_ms"] = calls[std::min(calls.size() - 1, calls.size() * 99 / 100)];
}

void BM_FirstFullScan(benchmark::State& state) {
    std::vector<double> calls;
    for (auto _ : state) calls = scan_to_end(started());
    report_calls(state, std::move(calls));
}
BENCHMARK(BM_FirstFullScan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UnchangedRescan(benchmark::State& state) {
    std::vector<double> calls;
    for (auto _ : state) calls = scan_to_end(started());
    report_calls(state, std::move(calls));
}
BENCHMARK(BM_UnchangedRescan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NewFolderRefresh(benchmark::State& state) {
    storage::LocalState& local = started();
    int n = 0;
    for (auto _ : state) {
        const fs::path made = *local.managed_root / ("New " + std::to_string(n++));
        fs::create_directory(made);
        auto result = storage::apply_managed_path_changes(local, {made});
        bench::must(result, "refresh");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_NewFolderRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
