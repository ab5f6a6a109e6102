// Cost of the automatic world backups on a world of 100,000 rows and 80 MiB of poster artwork (a database
// of about 100 MiB), each measured beside the same run's `sqlite3 <db> ".backup <copy>"` of that database
// file: a snapshot of a changed world (fingerprint, room copy, record, pruning once five are kept), a
// snapshot of an unchanged world (fingerprint and comparison only), and a restore as a new world. A plain
// attach-and-copy of the same tables shows what moving the rows and artwork costs by itself.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/backups/backup_database.hpp"
#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "storage/startup/local_state.hpp"
#include "storage/world_backup/backup_attachment.hpp"
#include "storage/world_backup/backup_restore.hpp"
#include "storage/world_backup/world_snapshot.hpp"
#include "support/storage_bench_support.hpp"

namespace {
using namespace vantarel::storage;
namespace fs = std::filesystem;

using vantarel::bench::exec;
using vantarel::bench::must;

constexpr int kBoxes = 60'000;
constexpr int kSegments = 39'920;
constexpr int kArtworkMib = 80;

fs::path scratch_dir() { return vantarel::bench::scratch_dir("vantarel-world-backup-bench"); }
fs::path database_file() { return scratch_dir() / "vantarel.sqlite3"; }

// The world, made once: boxes of one source, walls, and 80 posters each with a 1 MiB image.
LocalState& bench_state() {
    static LocalState state = [] {
        LocalState s;
        const fs::path file = database_file();
        auto pool = open_database_pool_raw(file, ConnectionProfile::local());
        must(pool, "open");
        must((*pool)->run([](Connection& c) { return apply_migrations(c, embedded_migrations()); }), "migrate");
        vantarel::bench::fill_bench_world(**pool, kBoxes, kSegments, kArtworkMib);
        exec(**pool, "UPDATE app_preferences SET active_room_id = 'room'");
        exec(**pool, "PRAGMA wal_checkpoint(TRUNCATE)");
        s.database = *pool;
        const auto backups =
            prepare_backup_database(file, scratch_dir() / "metadata", "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
        must(backups, "backup database");
        if (!backups->path) std::abort();
        s.backup_database_path = backups->path;
        return s;
    }();
    return state;
}

bool snapshot(LocalState& state) {
    auto lease = state.database->acquire().get();
    must(lease, "acquire");
    must(attach_backup_database(*lease, *state.backup_database_path), "attach");
    auto written = world_backup_snapshot(*lease);
    must(written, "snapshot");
    must(detach_backup_database(*lease), "detach");
    return *written;
}

void BM_SqliteBackupCommand(benchmark::State& st) {
    bench_state();  // makes the database
    const fs::path copy = scratch_dir() / "copy.sqlite3";
    const std::string command = "sqlite3 '" + database_file().string() + "' \".backup '" + copy.string() + "'\"";
    for (auto _ : st) {
        st.PauseTiming();
        fs::remove(copy);
        st.ResumeTiming();
        if (std::system(command.c_str()) != 0) std::abort();
    }
}
BENCHMARK(BM_SqliteBackupCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What moving the same rows and artwork costs without any of the snapshot's rules: an empty database of
// the same schema (and the backup file's settings) attached, every table of the world copied with one plain
// INSERT … SELECT in one transaction, detached: the floor under the snapshot and the restore.
void BM_PlainAttachAndCopy(benchmark::State& st) {
    LocalState& state = bench_state();
    const fs::path empty = scratch_dir() / "empty.sqlite3";
    if (!fs::exists(empty)) {
        auto pool = open_database_pool_raw(empty, ConnectionProfile::backup());
        must(pool, "open the empty database");
        must((*pool)->run([](Connection& c) { return apply_migrations(c, embedded_migrations()); }), "migrate");
        exec(**pool, "UPDATE portable_sync_runtime SET suppress_outbox = 1 WHERE id = 1");
    }
    const fs::path copy = scratch_dir() / "plain-copy.sqlite3";
    for (auto _ : st) {
        st.PauseTiming();
        fs::copy_file(empty, copy, fs::copy_options::overwrite_existing);
        st.ResumeTiming();
        exec(*state.database, "ATTACH DATABASE '" + copy.string() +
                                  "' AS plain; BEGIN IMMEDIATE;"
                                  " INSERT INTO plain.folder_sources SELECT * FROM main.folder_sources;"
                                  " INSERT INTO plain.rooms SELECT * FROM main.rooms;"
                                  " INSERT INTO plain.plan_segments SELECT * FROM main.plan_segments;"
                                  " INSERT INTO plain.boxes SELECT * FROM main.boxes;"
                                  " INSERT INTO plain.wall_posters SELECT * FROM main.wall_posters;"
                                  " INSERT INTO plain.poster_assets SELECT * FROM main.poster_assets;"
                                  " COMMIT; DETACH DATABASE plain");
    }
}
BENCHMARK(BM_PlainAttachAndCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SnapshotChangedWorld(benchmark::State& st) {
    LocalState& state = bench_state();
    for (auto _ : st) {
        st.PauseTiming();
        exec(*state.database, "UPDATE rooms SET revision = revision + 1 WHERE id = 'room'");
        st.ResumeTiming();
        if (!snapshot(state)) std::abort();
    }
}
// Seven passes: the last two prune the oldest backup as well.
BENCHMARK(BM_SnapshotChangedWorld)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

void BM_SnapshotUnchangedWorld(benchmark::State& st) {
    LocalState& state = bench_state();
    snapshot(state);
    for (auto _ : st)
        if (snapshot(state)) std::abort();
}
BENCHMARK(BM_SnapshotUnchangedWorld)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RestoreBackup(benchmark::State& st) {
    LocalState& state = bench_state();
    snapshot(state);
    auto listed = list_world_backups(state);
    must(listed, "list");
    const std::string backup = listed->front().id;
    for (auto _ : st) {
        auto restored = restore_world_backup_snapshot(state, backup, "Restored", std::nullopt);
        must(restored, "restore");
        st.PauseTiming();
        const std::string r = restored->world_id;
        exec(*state.database,
             "BEGIN;"
             "DELETE FROM wall_poster_faces WHERE poster_id LIKE '" +
                 r +
                 ":%';"
                 "DELETE FROM poster_assets WHERE poster_id LIKE '" +
                 r +
                 ":%';"
                 "DELETE FROM wall_posters WHERE id LIKE '" +
                 r +
                 ":%';"
                 "DELETE FROM boxes WHERE room_id = '" +
                 r +
                 "';"
                 "DELETE FROM rooms WHERE id = '" +
                 r +
                 "';"
                 "COMMIT");
        st.ResumeTiming();
    }
}
BENCHMARK(BM_RestoreBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
