// Publishing the outbox as change files against the plainest database work of the same size, in one
// run: 10,000 outbox rows of mixed kinds (1,000 boxes, 100 poster assets of about 100 KB, posters,
// segments, lights) published into 20 change files, against inserting 10,000 entity-version rows with
// one prepared statement in one transaction. Then checkpoints of 10,000 and 100,000 entities: write,
// verify, load.
//
//   vantarel_bench_portable_publication_bench [google benchmark flags]
//
// After the table it prints the ratio publication / inserts (goal: at most 6x).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "portable/sync/change_publication.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/workspace_documents.hpp"
#include "storage/database/migrations.hpp"
#include "storage/database/sql_result.hpp"
#include "support/image_bytes.hpp"
#include "support/storage_bench_support.hpp"
#include "support/temp_dir.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
using bench::exec;
using bench::must;
using storage::Connection;

const std::string kDevice = "0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10";
const std::string kWorkspace = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
const std::string kRoom = "11111111-1111-4111-8111-111111111111";
const std::string kSource = "22222222-2222-4222-8222-222222222222";

std::map<std::string, double> seconds_per_run;
// CPU seconds of the whole process (the pool's threads included) per run: on a shared machine the wall
// time also holds the waits for a processor.
std::map<std::string, double> cpu_seconds_per_run;

double process_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The part of it spent in the kernel (file creation, writes, flushes), which on a file system shared
// with other programs' churn moves most between runs.
std::map<std::string, double> system_seconds_per_run;

double process_system_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
}

// A migrated database file, made once per process and copied for every round.
const fs::path& migrated_template() {
    static testing::TempDir dir;
    static const fs::path file = [] {
        const fs::path path = dir / "template.sqlite3";
        auto pool = storage::open_database_pool(path, bench::normal_sync_profile());
        must(pool && storage::run_migrations(**pool), "migrations");
        exec(**pool, "PRAGMA wal_checkpoint(TRUNCATE)");
        return path;
    }();
    return file;
}

// The 10,000 outbox rows: the triggers record every row of the world inserted below.
void fill_world(storage::DatabasePool& pool) {
    std::string sql = "DELETE FROM portable_workspace_outbox;\n";
    sql += "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('" + kRoom +
           "', 'Bench', 200, 200, 1, 1);\n";
    sql +=
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, updated_at) "
        "VALUES ('" +
        kSource + "', 'linux', CAST('/srv/bench' AS BLOB), zeroblob(32), 'Bench', 1, 1);\n";
    sql +=
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) "
        "SELECT printf('box-%05d', i), '" +
        kRoom + "', '" + kSource + "', '#8B5A2B', i % 100, i / 100, 1, 1 FROM n;\n";
    sql +=
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) "
        "SELECT printf('segment-%03d', i), '" +
        kRoom + "', i, 150, 'horizontal', 'wall', 1, 1 FROM n;\n";
    sql +=
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
        "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) "
        "SELECT printf('poster-%03d', i), printf('segment-%03d', i), 'negative', 'display', 'Poster', 1, 1 FROM n;\n";
    sql +=
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 8696) "
        "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) "
        "SELECT printf('light-%05d', i), '" +
        kRoom + "', i % 100, i / 100, 1, 1 FROM n;\n";
    exec(pool, sql);
    for (int i = 0; i < 100; ++i) {
        // ~100 KB each, every one a different image.
        const testing::Bytes image = testing::images::png(100 + i, 80, 100'000);
        const util::Sha256Digest digest = util::sha256(util::ByteView(image.data(), image.size()));
        char id[32];
        std::snprintf(id, sizeof id, "poster-%03d", i);
        exec(pool,
             "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, "
             "width, height, bytes, created_at, updated_at) VALUES ('asset-" +
                 std::to_string(i) + "', 'normal', '" + id + "', 'image/png', " + std::to_string(image.size()) +
                 ", X'" + util::hex_lower(util::ByteView(digest)) + "', " + std::to_string(100 + i) + ", 80, X'" +
                 util::hex_lower(util::ByteView(image.data(), image.size())) + "', 1, 1)");
    }
}

struct Round {
    testing::TempDir dir;
    testing::TempDir root;
    storage::PoolHandle pool;
    portable::ActiveWorkspaceLayout workspace;

    Round() {
        fs::copy_file(migrated_template(), dir / "local.sqlite3");
        pool = *storage::open_database_pool(dir / "local.sqlite3", bench::normal_sync_profile());
        workspace.managed_root = root.path();
        workspace.metadata_root = root.path() / ".vantarel";
        workspace.workspace_id = kWorkspace;
        workspace.device_id = kDevice;
        must(static_cast<bool>(portable::prepare_workspace_metadata_layout(root.path(), kDevice)), "layout");
    }
};

void BM_PublishTenThousandOutboxRows(benchmark::State& state) {
    double total = 0;
    double cpu = 0;
    double system = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Round round;
        fill_world(*round.pool);
        // The set-up's own writes (10 MB of artwork) are moved out of the log before the clock starts,
        // as the inserts start from a copied file with an empty log: otherwise the publication's first
        // commit copies them into the database file.
        exec(*round.pool, "PRAGMA wal_checkpoint(TRUNCATE)");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = process_cpu_seconds();
        const double system_start = process_system_seconds();
        auto published = portable::sync::publish_local_changes(*round.pool, round.workspace);
        cpu += process_cpu_seconds() - cpu_start;
        system += process_system_seconds() - system_start;
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (!published || published->published != 20)
            state.SkipWithError(
                ("published " + (published ? std::to_string(published->published) : published.error().log_text()))
                    .c_str());
        state.ResumeTiming();
    }
    seconds_per_run["publish"] = total / static_cast<double>(state.iterations());
    cpu_seconds_per_run["publish"] = cpu / static_cast<double>(state.iterations());
    system_seconds_per_run["publish"] = system / static_cast<double>(state.iterations());
}

void BM_InsertTenThousandVersionRows(benchmark::State& state) {
    double total = 0;
    double cpu = 0;
    double system = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Round round;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = process_cpu_seconds();
        const double system_start = process_system_seconds();
        auto inserted = storage::run_in_immediate_transaction(*round.pool, [](Connection& c) -> Result<void> {
            storage::Statement insert = VANTAREL_TRY(storage::prepare(
                c,
                "INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id, operation_id, "
                "payload_hash, vector_clock_json, tombstone, payload_json, updated_at) VALUES (?, ?, 1, ?, ?, zeroblob(32), ?, 0, ?, 1)"));
            for (int i = 0; i < 10'000; ++i) {
                const std::string id = "light-" + std::to_string(i);
                insert.bind(1, "light")
                    .bind(2, id)
                    .bind(3, kDevice)
                    .bind(4, kWorkspace)
                    .bind(5, "{\"" + kDevice + "\":1}");
                insert.bind(6, "{\"grid_x\":" + std::to_string(i % 100) + ",\"grid_z\":" + std::to_string(i / 100) +
                                   ",\"id\":\"" + id + "\",\"room_id\":\"" + kRoom + "\"}");
                VANTAREL_TRY(storage::run(insert));
                VANTAREL_TRY(storage::sql(insert.reset()));
            }
            return {};
        });
        cpu += process_cpu_seconds() - cpu_start;
        system += process_system_seconds() - system_start;
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!inserted) state.SkipWithError(inserted.error().log_text().c_str());
    }
    seconds_per_run["insert"] = total / static_cast<double>(state.iterations());
    cpu_seconds_per_run["insert"] = cpu / static_cast<double>(state.iterations());
    system_seconds_per_run["insert"] = system / static_cast<double>(state.iterations());
}

// A database with `count` live entities, its own clock at 1 and one change file of that number.
void fill_checkpoint_round(Round& round, int count) {
    exec(*round.pool, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(count - 1) +
                          ") INSERT INTO portable_entity_versions SELECT 'light', printf('l%06d', i), 1, '" + kDevice +
                          "', '" + kWorkspace +
                          "', zeroblob(32), '{}', 0, '{\"id\":\"' || printf('l%06d', i) || '\"}', 1 FROM n;"
                          "UPDATE portable_sync_status SET local_sequence = 1;"
                          "INSERT INTO portable_device_clocks VALUES ('" +
                          kDevice + "', 1, 1, 1)");
    std::FILE* f = std::fopen(
        (round.workspace.metadata_root / "changes" / kDevice / ("00000000000000000001-" + kWorkspace + ".json"))
            .c_str(),
        "w");
    if (f) std::fclose(f);
}

void BM_CheckpointWrite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Round round;
        fill_checkpoint_round(round, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        auto written = portable::sync::write_workspace_checkpoint(*round.pool, round.workspace, true);
        if (!written) state.SkipWithError(written.error().log_text().c_str());
    }
}

void BM_CheckpointVerifyAndLoad(benchmark::State& state) {
    Round round;
    fill_checkpoint_round(round, static_cast<int>(state.range(0)));
    must(static_cast<bool>(portable::sync::write_workspace_checkpoint(*round.pool, round.workspace, true)), "write");
    auto loaded = portable::sync::load_workspace_checkpoints(round.workspace);
    must(loaded && *loaded, "first load");
    const bool verify_only = state.range(1) == 0;
    for (auto _ : state) {
        if (verify_only) {
            auto verified = portable::sync::verify_workspace_checkpoint(**loaded, kWorkspace);
            if (!verified) state.SkipWithError("verify");
        } else {
            auto again = portable::sync::load_workspace_checkpoints(round.workspace);
            if (!again || !*again) state.SkipWithError("load");
        }
    }
}

}  // namespace

BENCHMARK(BM_PublishTenThousandOutboxRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_InsertTenThousandVersionRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CheckpointWrite)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CheckpointVerifyAndLoad)
    ->ArgNames({"entities", "load"})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (seconds_per_run.count("publish") && seconds_per_run.count("insert") && seconds_per_run["insert"] > 0) {
        std::printf("publication / inserts: %.2fx (goal <= 6x)\n",
                    seconds_per_run["publish"] / seconds_per_run["insert"]);
        std::printf(
            "process CPU per run: publication %.1f ms, inserts %.1f ms (%.2fx)\n", cpu_seconds_per_run["publish"] * 1e3,
            cpu_seconds_per_run["insert"] * 1e3,
            cpu_seconds_per_run["insert"] > 0 ? cpu_seconds_per_run["publish"] / cpu_seconds_per_run["insert"] : 0.0);
        const double publish_user = cpu_seconds_per_run["publish"] - system_seconds_per_run["publish"];
        const double insert_user = cpu_seconds_per_run["insert"] - system_seconds_per_run["insert"];
        std::printf("of which in the kernel: publication %.1f ms, inserts %.1f ms; outside it %.1f / %.1f ms (%.2fx)\n",
                    system_seconds_per_run["publish"] * 1e3, system_seconds_per_run["insert"] * 1e3, publish_user * 1e3,
                    insert_user * 1e3, insert_user > 0 ? publish_user / insert_user : 0.0);
    }
    return 0;
}
