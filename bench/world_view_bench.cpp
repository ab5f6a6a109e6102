// Loading the view of one world, and writing it as the compact JSON the interface receives, for worlds
// of 10,000 and 100,000 elements (half boxes, 30 % wall segments, 20 % posters on those walls) on a
// 200 x 200 grid. Also the element count alone, which is all a world over the limit costs.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "json/codec.hpp"
#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "storage/worlds/worlds.hpp"
#include "support/storage_bench_support.hpp"

namespace {
using namespace vantarel::storage;

// Worlds of different sizes can share this id because each size has its own database file.
constexpr const char* kRoomId = "00000000-0000-4000-8000-00000000b001";

using vantarel::bench::exec;
using vantarel::bench::must;

std::filesystem::path scratch_dir() { return vantarel::bench::scratch_dir("vantarel-view-bench"); }

// One world of `elements` elements, made once per size and kept for the whole run. The outbox is
// suppressed while filling, so only the world's own rows are written.
DatabasePool& world_of(std::int64_t elements) {
    // Static, because the library can call a benchmark function several times while it settles the
    // iteration count, and the benchmarks below share the same worlds. Without it, each call would
    // fill the database again.
    static std::map<std::int64_t, PoolHandle> pools;
    // A size seen for the first time gets an empty handle here. The reference writes the opened
    // pool back into the map, so the next call with that size returns early.
    auto& pool = pools[elements];
    if (pool) return *pool;
    auto opened = open_database_pool(scratch_dir() / ("view-" + std::to_string(elements) + ".sqlite3"),
                                     ConnectionProfile::local());
    must(opened, "open");
    pool = *opened;
    must(pool->run([](Connection& c) { return apply_migrations(c, embedded_migrations()); }), "migrate");

    // 10,000 elements give 5,000 boxes, 3,000 segments and 2,000 posters. Posters take the
    // remainder rather than their own percentage, so integer division can't lose an element and
    // the three counts add up to the requested size.
    const std::int64_t boxes = elements / 2;
    const std::int64_t segments = elements * 3 / 10;
    const std::int64_t posters = elements - boxes - segments;
    // Each recursive k counts from 0, so a bound of boxes - 1 yields exactly that many rows. Boxes
    // fill a 200 x 200 layer before going up: of 50,000 boxes, number 40,000 lands at x 0, z 0 on
    // layer 1. At 100,000 elements there are 30,000 segments, below the 40,000 where the
    // orientation would turn vertical, and 20,000 posters, so each poster gets a wall of its own
    // on the negative side. Sources precede boxes and segments precede posters, since the later
    // rows refer to the earlier ones.
    exec(*pool,
         "BEGIN; UPDATE portable_sync_runtime SET suppress_outbox = 1 WHERE id = 1;"
         "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('" +
             std::string(kRoomId) +
             "', 'Archive', 200, 200, 1, 1);"
             "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 99) "
             "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, source_kind, "
             "created_at, updated_at) SELECT printf('s%035d', i), 'linux', CAST('/home/user/Documents/Folder ' || i "
             "AS BLOB), randomblob(32), 'Folder ' || i, 'directory', 1, 1 FROM k;"
             "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " +
             std::to_string(boxes - 1) +
             ") INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_y, grid_z, created_at, "
             "updated_at) SELECT printf('b%035d', i), '" +
             kRoomId +
             "', printf('s%035d', i % 100), '#3B82F6', i % 200, i / 40000, (i / 200) % 200, i, i FROM k;"
             "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " +
             std::to_string(segments - 1) +
             ") INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) "
             "SELECT printf('g%035d', i), '" +
             kRoomId +
             "', i % 200, (i / 200) % 200, CASE WHEN i < 40000 THEN 'horizontal' ELSE 'vertical' END, 'wall', i, i "
             "FROM k;"
             "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " +
             std::to_string(posters - 1) +
             ") INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, created_at, updated_at) "
             "SELECT printf('p%035d', i), printf('g%035d', i % " +
             std::to_string(segments) + "), CASE WHEN i < " + std::to_string(segments) +
             " THEN 'negative' ELSE 'positive' END, 'website', 'Poster ' || i, 'https://example.org/' || i, i, i "
             "FROM k;"
             "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) "
             "SELECT 'normal', id, segment_id, side, 0 FROM wall_posters;"
             "UPDATE portable_sync_runtime SET suppress_outbox = 0 WHERE id = 1; COMMIT;");
    // The timings are only comparable if the world has the size it is reported under, so a failed
    // count or a different total ends the run. The 100 folder sources are not part of the expected
    // total.
    auto count = count_room_elements(*pool, kRoomId);
    if (!count || *count != elements) {
        std::fprintf(stderr, "world of %lld elements was not built\n", static_cast<long long>(elements));
        std::abort();
    }
    // The map keeps its handle until the program exits, so the returned reference outlives the
    // benchmark that asked for it.
    return *pool;
}

// Fetching the world before the loop keeps the filling out of the timing; the other benchmarks do
// the same.
void BM_CountElements(benchmark::State& state) {
    auto& pool = world_of(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(count_room_elements(pool, kRoomId));
}

void BM_LoadWorldView(benchmark::State& state) {
    auto& pool = world_of(state.range(0));
    for (auto _ : state) {
        // The view lives inside the loop body, so releasing it is timed along with loading it.
        auto view = load_world_view(pool, kRoomId);
        must(view, "load");
        benchmark::DoNotOptimize(view);
    }
    // Reports elements per second rather than loads per second, which lets the two world sizes be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Loads the view once, outside the timed loop, so that only the conversion to text is measured.
void BM_WriteWorldViewJson(benchmark::State& state) {
    auto view = load_world_view(world_of(state.range(0)), kRoomId);
    must(view, "load");
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = vantarel::json::to_compact(*view);
        // The view doesn't change between iterations, so the last size stands for all of them and
        // can be multiplied by the iteration count below.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // A plain counter, reported as the size of one answer and not divided by time.
    state.counters["json_bytes"] = static_cast<double>(bytes);
}

// Times both steps together, with a fresh view and a fresh text in every iteration, including
// their release.
void BM_LoadAndWriteWorldView(benchmark::State& state) {
    auto& pool = world_of(state.range(0));
    for (auto _ : state) {
        auto view = load_world_view(pool, kRoomId);
        must(view, "load");
        benchmark::DoNotOptimize(vantarel::json::to_compact(*view));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The work runs on the pool's worker thread, so wall time is the figure; CPU time of this thread is not.
BENCHMARK(BM_CountElements)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadWorldView)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteWorldViewJson)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAndWriteWorldView)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Worlds are built on demand, so a run filtered to the 10,000 size never pays for filling the
// larger one.
BENCHMARK_MAIN();
