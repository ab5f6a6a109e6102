// Cost of the automatic world backups on a world of 100,000 rows and 80 MiB of poster artwork (a database
// of about 100 MiB). The snapshot of a changed world and the restore are each measured in interleaved pairs
// against the least the stored design writes: one ATTACH of an empty backup file and one INSERT … SELECT
// per table of the same rows and blobs the snapshot stores (the same derived ids), in one transaction; for
// the restore, the same copy out of the backup file into the main database. The snapshot of an unchanged
// world (fingerprint and comparison only) is measured beside `sqlite3 <db> ".backup <copy>"`.
//
//   vantarel_bench_world_backup_bench [pairs]   (default 5; Google Benchmark flags follow)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "storage/backups/backup_database.hpp"
#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "storage/state/local_state.hpp"
#include "storage/world_backup/world_backup.hpp"
#include "support/storage_bench_support.hpp"
#include "util/uuid.hpp"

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

void BM_SnapshotUnchangedWorld(benchmark::State& st) {
    LocalState& state = bench_state();
    snapshot(state);
    for (auto _ : st)
        if (snapshot(state)) std::abort();
}
BENCHMARK(BM_SnapshotUnchangedWorld)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ---- interleaved pairs against the plain copy ---------------------------------------------------------

struct Cost {
    double wall_ms = 0;
    double cpu_ms = 0;
};

double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <class F>
Cost timed(F&& work) {
    const double cpu = process_cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return Cost{wall, process_cpu_ms() - cpu};
}

// An empty backup file as the program makes one (schema, backup record table, outbox suppressed), kept as
// a template that each pair copies before it writes.
fs::path empty_backup_template() {
    static const fs::path made = [] {
        const fs::path dir = scratch_dir() / "template";
        fs::create_directories(dir / "metadata");
        const auto backups =
            prepare_backup_database(dir / "vantarel.sqlite3", dir / "metadata", "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
        must(backups, "template backup database");
        if (!backups->path) std::abort();
        return *backups->path;
    }();
    return made;
}

void reset_to_empty(const fs::path& file) {
    fs::remove(fs::path(file.string() + "-wal"));
    fs::remove(fs::path(file.string() + "-shm"));
    fs::copy_file(empty_backup_template(), file, fs::copy_options::overwrite_existing);
}

std::string sql_text(std::string_view text) { return "'" + std::string(text) + "'"; }

// The column list of `table` with each id the copy derives spelled by `derive(column)`, the others as they
// are: the plain copy stores exactly the values a snapshot or a restore stores.
template <class Derive>
std::string copied_columns(const std::string& table, Derive&& derive) {
    std::string columns;
    auto pool_columns = bench_state().database->run([&](Connection& c) -> SqlResult<void> {
        auto read = c.prepare("SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
        if (!read) return vantarel::Unexpected(std::move(read).error());
        while (true) {
            auto more = read->step();
            if (!more) return vantarel::Unexpected(std::move(more).error());
            if (!*more) break;
            const std::string name = read->column_text(0);
            if (!columns.empty()) columns += ", ";
            columns += derive(name);
        }
        return {};
    });
    must(pool_columns, "table columns");
    return columns;
}

// The tables the bench world fills, parents first, each with the clause that picks the world's rows.
struct WorldTable {
    const char* name;
    const char* rows;  // over the table's own columns; {W} is the world id
};
constexpr WorldTable kWorldTables[] = {
    {"rooms", "id = {W}"},
    {"plan_segments", "room_id = {W}"},
    {"boxes", "room_id = {W}"},
    {"wall_posters", "segment_id IN (SELECT id FROM {S}.plan_segments WHERE room_id = {W})"},
    {"poster_assets",
     "poster_id IN (SELECT id FROM {S}.wall_posters WHERE segment_id IN (SELECT id FROM "
     "{S}.plan_segments WHERE room_id = {W}))"},
    {"wall_poster_faces", "segment_id IN (SELECT id FROM {S}.plan_segments WHERE room_id = {W})"},
};

std::string replaced(std::string text, std::string_view mark, std::string_view with) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
    return text;
}

// The SQL of one plain copy of world `from_world` in schema `from` as world `to_world` in schema `to`:
// the room takes the new id, every id of the world's rows `<to_world>:` before the old id (less the old
// world's own prefix), the sources are written as they are.
std::string plain_copy_sql(std::string_view from, std::string_view from_world, std::string_view to,
                           std::string_view to_world) {
    const std::string strip = std::to_string(from_world.size() + 2);
    const bool prefixed = from_world != "room";
    auto derived = [&](const std::string& column) {
        const std::string old = prefixed ? "substr(" + column + ", " + strip + ")" : column;
        return sql_text(std::string(to_world) + ":") + " || " + old;
    };
    // A snapshot writes the world's source beside it; a restore finds it in the main database already.
    std::string text = "BEGIN IMMEDIATE;";
    if (to != "main")
        text += " INSERT OR REPLACE INTO " + std::string(to) + ".folder_sources SELECT * FROM " + std::string(from) +
                ".folder_sources WHERE id = 'src';";
    for (const WorldTable& table : kWorldTables) {
        const std::string name = table.name;
        const std::string columns = copied_columns(name, [&](const std::string& column) {
            if (name == "rooms" && column == "id") return sql_text(to_world);
            if (column == "room_id") return sql_text(to_world);
            if (column == "id" || column == "segment_id" || column == "poster_id") return derived(column);
            return column;
        });
        const std::string rows = replaced(replaced(table.rows, "{W}", sql_text(from_world)), "{S}", from);
        text += " INSERT INTO " + std::string(to) + "." + name + " SELECT " + columns + " FROM " + std::string(from) +
                "." + name + " WHERE " + rows + ";";
    }
    return text;
}

// How many rows of world `world` each table of `schema` holds and how many artwork bytes: ours and the plain
// copy must have written the same.
std::string world_census(std::string_view schema, std::string_view world) {
    std::string census;
    auto counted = bench_state().database->run([&](Connection& c) -> SqlResult<void> {
        for (const WorldTable& table : kWorldTables) {
            const std::string rows = replaced(replaced(table.rows, "{W}", sql_text(world)), "{S}", schema);
            auto n = c.query_int64("SELECT COUNT(*) FROM " + std::string(schema) + "." + table.name + " WHERE " + rows);
            if (!n) return vantarel::Unexpected(std::move(n).error());
            census += std::string(table.name) + "=" + std::to_string(n->value_or(-1)) + " ";
        }
        auto bytes = c.query_int64("SELECT SUM(length(bytes)) FROM " + std::string(schema) +
                                   ".poster_assets WHERE poster_id LIKE " + sql_text(std::string(world) + ":%"));
        if (!bytes) return vantarel::Unexpected(std::move(bytes).error());
        census += "artwork=" + std::to_string(bytes->value_or(0));
        return {};
    });
    must(counted, "census");
    return census;
}

// The census of the one snapshot a backup file holds.
std::string snapshot_census(const fs::path& file) {
    exec(*bench_state().database, "ATTACH DATABASE " + sql_text(file.string()) + " AS counted");
    std::optional<std::string> room;
    must(bench_state().database->run([&](Connection& c) -> SqlResult<void> {
        auto read = c.prepare("SELECT snapshot_room_id FROM counted.vantarel_world_backups");
        if (!read) return vantarel::Unexpected(std::move(read).error());
        auto more = read->step();
        if (!more) return vantarel::Unexpected(std::move(more).error());
        if (*more) room = read->column_text(0);
        return {};
    }),
         "snapshot room");
    if (!room) std::abort();
    std::string census = world_census("counted", *room);
    exec(*bench_state().database, "DETACH DATABASE counted");
    return census;
}

void same_census(const std::string& ours, const std::string& plain, const char* what) {
    std::printf("%s: ours %s\n%*s plain %s\n", what, ours.c_str(), static_cast<int>(std::strlen(what)), "",
                plain.c_str());
    if (ours != plain) {
        std::fprintf(stderr, "the plain copy and ours wrote different rows\n");
        std::abort();
    }
}

// The page cache and free-page handling the snapshot gives its attachment: both sides write with the same.
constexpr const char* kPlainSnapshotSettings = "PRAGMA plain.cache_size = -65536; PRAGMA plain.secure_delete = FAST; ";

// The plain snapshot: a backup file attached, the world's rows and the backup record written in one
// transaction, detached. With `prune`, the same transaction first deletes the oldest backup's record and
// rows with plain DELETEs (the schema's cascades take the walls, lights, faces and artwork), as a file that
// keeps five backups must.
void plain_snapshot(const fs::path& file, bool prune = false) {
    const std::string backup_id = vantarel::util::Uuid::new_v7().to_string();
    const std::string room = "backup:" + backup_id;
    std::string text = plain_copy_sql("main", "room", "plain", room);
    if (prune) {
        const std::string oldest =
            "(SELECT snapshot_room_id FROM plain.vantarel_world_backups ORDER BY created_at, id "
            "LIMIT 1)";
        text =
            "BEGIN IMMEDIATE; PRAGMA defer_foreign_keys = ON; CREATE TEMP TABLE IF NOT EXISTS pruned (id TEXT); "
            "DELETE FROM temp.pruned; INSERT INTO temp.pruned SELECT " +
            oldest +
            "; DELETE FROM plain.vantarel_world_backups WHERE snapshot_room_id IN temp.pruned;"
            " DELETE FROM plain.wall_posters WHERE segment_id IN (SELECT id FROM plain.plan_segments WHERE room_id "
            "IN temp.pruned); DELETE FROM plain.boxes WHERE room_id IN temp.pruned;"
            " DELETE FROM plain.rooms WHERE id IN temp.pruned;" +
            text.substr(std::string_view("BEGIN IMMEDIATE;").size());
    }
    exec(*bench_state().database,
         "ATTACH DATABASE " + sql_text(file.string()) + " AS plain; " + kPlainSnapshotSettings + text +
             " INSERT INTO plain.vantarel_world_backups (id, source_room_id, source_name, snapshot_room_id, "
             "fingerprint, created_at) VALUES (" +
             sql_text(backup_id) + ", 'room', 'Bench', " + sql_text(room) +
             ", randomblob(32), CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)); COMMIT; DETACH "
             "DATABASE plain");
}

// The plain restore: the backup file attached, the snapshot room's rows written into the main database as
// a new world in one transaction, detached.
std::string plain_restore(const fs::path& file, const std::string& snapshot_room) {
    const std::string world = vantarel::util::Uuid::new_v7().to_string();
    exec(*bench_state().database, "ATTACH DATABASE " + sql_text(file.string()) + " AS plain; " +
                                      plain_copy_sql("plain", snapshot_room, "main", world) +
                                      " COMMIT; DETACH DATABASE plain");
    return world;
}

void remove_restored_world(const std::string& r) {
    exec(*bench_state().database,
         "BEGIN;"
         "DELETE FROM wall_poster_faces WHERE poster_id LIKE '" +
             r + ":%'; DELETE FROM poster_assets WHERE poster_id LIKE '" + r +
             ":%'; DELETE FROM wall_posters WHERE id LIKE '" + r + ":%'; DELETE FROM boxes WHERE room_id = '" + r +
             "'; DELETE FROM rooms WHERE id = '" + r + "'; COMMIT");
}

// Ours, as the background task runs it: on the connection beside the writer.
void our_snapshot(const fs::path& file) {
    exec(*bench_state().database, "UPDATE rooms SET revision = revision + 1 WHERE id = 'room'");
    bool written = false;
    must(back_up_beside_writer(*bench_state().database, file,
                               [&](Connection& c) -> vantarel::Result<void> {
                                   auto done = world_backup_snapshot(c);
                                   if (!done) return vantarel::Unexpected(std::move(done).error());
                                   written = *done;
                                   return {};
                               }),
         "snapshot");
    if (!written) std::abort();
}

struct Pair {
    Cost ours;
    Cost plain;
};

void print_pairs(const char* what, const std::vector<Pair>& pairs) {
    std::printf("%s\n  pair   ours wall / cpu ms    plain wall / cpu ms   ratio wall / cpu\n", what);
    std::vector<double> wall;
    std::vector<double> cpu;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        wall.push_back(p.ours.wall_ms / p.plain.wall_ms);
        cpu.push_back(p.ours.cpu_ms / p.plain.cpu_ms);
        std::printf("  %4zu %9.0f / %6.0f %12.0f / %6.0f %10.3f / %.3f\n", i + 1, p.ours.wall_ms, p.ours.cpu_ms,
                    p.plain.wall_ms, p.plain.cpu_ms, wall.back(), cpu.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    std::printf("  median ratio wall %.3f, cpu %.3f (range wall %.3f-%.3f, cpu %.3f-%.3f)\n\n", median(wall),
                median(cpu), *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
                *std::min_element(cpu.begin(), cpu.end()), *std::max_element(cpu.begin(), cpu.end()));
}

void run_pairs(int count) {
    LocalState& state = bench_state();
    const fs::path ours_file = scratch_dir() / "ours-empty.sqlite3";
    const fs::path plain_file = scratch_dir() / "plain.sqlite3";
    const fs::path kept_file = *state.backup_database_path;  // keeps five backups: the later pairs prune

    // Warm the page cache and the statement caches once on each path.
    reset_to_empty(plain_file);
    plain_snapshot(plain_file);
    reset_to_empty(ours_file);
    our_snapshot(ours_file);
    same_census(snapshot_census(ours_file), snapshot_census(plain_file), "snapshot rows");

    std::vector<Pair> into_empty;
    std::vector<Pair> with_five_kept;
    // Two files in the same state, five backups each: every later snapshot into them prunes the oldest.
    const fs::path plain_kept_file = scratch_dir() / "plain-kept.sqlite3";
    for (std::size_t i = 0; i < kWorldBackupsKept; ++i) our_snapshot(kept_file);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path from(kept_file.string() + suffix);
        const fs::path to(plain_kept_file.string() + suffix);
        fs::remove(to);
        if (fs::exists(from)) fs::copy_file(from, to);
    }
    for (int i = 0; i < count; ++i) {
        Pair empty;
        Pair kept;
        // The order within a pair alternates, so that neither side always runs on the warmer cache.
        auto plain = [&] {
            reset_to_empty(plain_file);
            empty.plain = timed([&] { plain_snapshot(plain_file); });
            kept.plain = timed([&] { plain_snapshot(plain_kept_file, true); });
        };
        auto ours = [&] {
            reset_to_empty(ours_file);
            empty.ours = timed([&] { our_snapshot(ours_file); });
            kept.ours = timed([&] { our_snapshot(kept_file); });
        };
        if (i % 2 == 0) {
            plain();
            ours();
        } else {
            ours();
            plain();
        }
        into_empty.push_back(empty);
        with_five_kept.push_back(kept);
    }
    print_pairs("snapshot of a changed world into an empty backup file, against the plain copy", into_empty);
    print_pairs(
        "snapshot of a changed world, five backups kept (one pruned), against the plain copy with the plain delete",
        with_five_kept);

    // The restore reads the one snapshot of a backup file; ours and the plain copy each write a new world.
    reset_to_empty(ours_file);
    our_snapshot(ours_file);
    LocalState restoring;
    restoring.database = state.database;
    restoring.backup_database_path = ours_file;
    auto listed = list_world_backups(restoring);
    must(listed, "list");
    if (listed->size() != 1) std::abort();
    const std::string backup = listed->front().id;
    const std::string snapshot_room = "backup:" + backup;
    {
        const std::string plain_world = plain_restore(ours_file, snapshot_room);
        const std::string plain_census = world_census("main", plain_world);
        remove_restored_world(plain_world);
        auto restored = restore_world_backup_snapshot(restoring, backup, "Restored", std::nullopt);
        must(restored, "restore");
        same_census(world_census("main", restored->world_id), plain_census, "restored rows");
        remove_restored_world(restored->world_id);
    }
    std::vector<Pair> restores;
    for (int i = 0; i < count; ++i) {
        Pair pair;
        auto plain = [&] {
            std::string world;
            pair.plain = timed([&] { world = plain_restore(ours_file, snapshot_room); });
            remove_restored_world(world);
        };
        auto ours = [&] {
            std::string world;
            pair.ours = timed([&] {
                auto restored = restore_world_backup_snapshot(restoring, backup, "Restored", std::nullopt);
                must(restored, "restore");
                world = restored->world_id;
            });
            remove_restored_world(world);
        };
        if (i % 2 == 0) {
            plain();
            ours();
        } else {
            ours();
            plain();
        }
        restores.push_back(pair);
    }
    print_pairs("restore of a backup as a new world, against the plain copy", restores);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 5;
    if (argc > 1 && argv[1][0] != '-') {
        pairs = std::atoi(argv[1]);
        --argc;
        ++argv;
        if (pairs < 3) pairs = 3;
    }
    run_pairs(pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
