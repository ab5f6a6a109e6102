// Cost of the one-step undo: one labelled change ("Move object": gate, recording, transaction, commit)
// on databases of about 10 and 100 MiB, and undoing a change of 10,000 and 100,000 world rows.
// Besides wall time each case reports the peak resident memory it added (VmHWM after resetting the
// high-water mark, minus the resident size before the case).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "storage/undo/undo_restore.hpp"
#include "support/storage_bench_support.hpp"

namespace {
using namespace vantarel::storage;

using vantarel::bench::exec;
using vantarel::bench::must;

std::filesystem::path scratch_dir() { return vantarel::bench::scratch_dir("vantarel-undo-bench"); }

// Kibibytes of a /proc/self/status line ("VmRSS", "VmHWM").
long status_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return 0;
}

// Starts a new peak-memory window; gives the resident size at its start.
long reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return status_kib("VmRSS");
}

// One world with `boxes` boxes, `segments` walls and `asset_mib` poster images of 1 MiB each.
PoolHandle build_database(const std::string& name, int boxes, int segments, int asset_mib) {
    const auto file = scratch_dir() / name;
    auto pool = open_database_pool_raw(file, ConnectionProfile::local());
    must(pool, "open");
    must((*pool)->run([](Connection& c) { return apply_migrations(c, embedded_migrations()); }), "migrate");
    vantarel::bench::fill_bench_world(**pool, boxes, segments, asset_mib);
    exec(**pool, "PRAGMA wal_checkpoint(TRUNCATE)");
    return *pool;
}

double database_mib(DatabasePool& pool) {
    auto bytes = pool.run([](Connection& c) -> SqlResult<std::int64_t> {
        auto pages = c.query_int64("PRAGMA page_count");
        auto size = c.query_int64("PRAGMA page_size");
        if (!pages || !size) return vantarel::Unexpected(vantarel::SqlFailure::layer("pragma"));
        return **pages * **size;
    });
    return bytes ? static_cast<double>(*bytes) / (1024.0 * 1024.0) : 0.0;
}

void BM_MoveObjectChange(benchmark::State& state) {
    const int mib = static_cast<int>(state.range(0));
    // About 2 MiB of rows (boxes and their outbox entries), the rest poster images.
    static std::map<int, PoolHandle> databases;
    auto& pool = databases[mib];
    if (!pool) pool = build_database("change-" + std::to_string(mib) + ".sqlite3", 10'000, 1'000, std::max(0, mib - 3));
    auto gate = WriteGate::create();
    const long base = reset_peak();
    int grid_y = 0;
    for (auto _ : state) {
        auto guard = begin_undoable_change(gate, *pool, "Move object");
        must(guard, "bracket");
        auto transaction = begin_storage_transaction(*pool, "3d_object_mutation", "begin_move_or_rotate", "bench");
        must(transaction, "begin");
        grid_y ^= 1;
        must(transaction->run([grid_y](Connection& c) {
            return c.execute("UPDATE boxes SET grid_y = " + std::to_string(grid_y) +
                             ", revision = revision + 1 WHERE id = 'box-0'");
        }),
             "update");
        must(
            commit_storage_transaction(std::move(*transaction), "3d_object_mutation", "commit_move_or_rotate", "bench"),
            "commit");
        std::move(*guard).commit();
    }
    state.counters["db_MiB"] = database_mib(*pool);
    state.counters["peak_added_MiB"] = static_cast<double>(status_kib("VmHWM") - base) / 1024.0;
}
BENCHMARK(BM_MoveObjectChange)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Each round undoes the change the round before left: the first a change that moved every box and wall,
// the next that undo, and so on.
void BM_UndoRestore(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    auto pool = build_database("restore-" + std::to_string(rows) + ".sqlite3", rows / 2, rows / 2, 0);
    auto gate = WriteGate::create();
    {
        auto guard = begin_undoable_change(gate, *pool, "Organize objects");
        must(guard, "bracket");
        exec(*pool,
             "BEGIN IMMEDIATE; UPDATE boxes SET grid_y = 1, revision = revision + 1;"
             "UPDATE plan_segments SET color = '#123456', revision = revision + 1; COMMIT");
        std::move(*guard).commit();
    }
    UndoChangeset changes = gate->acquire().get().undo_slot()->changes;
    const double record_mib = static_cast<double>(changes.size()) / (1024.0 * 1024.0);
    const long base = reset_peak();
    for (auto _ : state) {
        auto undone = undo_recorded_change(*pool, changes);
        must(undone, "undo");
        changes = std::move(*undone);
    }
    state.counters["record_MiB"] = record_mib;
    state.counters["peak_added_MiB"] = static_cast<double>(status_kib("VmHWM") - base) / 1024.0;
}
BENCHMARK(BM_UndoRestore)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
