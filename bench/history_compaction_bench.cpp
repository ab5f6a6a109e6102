// What a long-used workspace keeps: two devices share one workspace folder and make 100,000 seeded changes
// between them (lights made, moved and deleted on a steady set of 400 places, 25 changes per published
// envelope, each device taking in the other's before it edits), with synchronisation cycles as the
// program runs them. Between rounds of 1,000 changes the grace period for which a device keeps a deletion
// passes (the database's record times of the deletions are moved back by it): in use, 100,000 changes
// take weeks, far longer than the grace period, not the minutes of this run.
//
//   vantarel_bench_history_compaction_bench [google benchmark flags]
//
// After the table it prints, against their anchors (goals: at most 3x each):
// - the metadata folder (.vantarel) against one checkpoint of the live state plus the change files of
//   the changes that some device has not passed yet, at the end and after the worst round of 1,000
//   changes (once the first checkpoint exists);
// - each device's database file against a copy of it that holds the live world's own rows alone (every
//   table of the synchronisation's state and history emptied, then vacuumed).
//
// BM_OneEditorAndOneWatcher: one device edits (one change per envelope, 5,000 envelopes, about an hour of
// steady editing at the rate the program was measured at), the other only applies, a pass every 80 of
// the editor's envelopes (its 60 s timer) before the editor's next one. After every envelope it measures
// the metadata folder against its floor: the newest two checkpoints of each device plus the change files
// that no device's newest checkpoint covers yet (goal: within 1.2x), and prints it every 250 envelopes
// and after each checkpoint of the watcher's (before the editor's next cycle); at the end the worst after
// any envelope, the worst of those printed, the last, the worst in the moment between a watcher's pass and
// the editor's next cycle, and the checkpoint files each device wrote and their bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "portable/sync/change_files.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/sync/history_compaction.hpp"
#include "portable/sync/sync_cycle.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/manifest.hpp"
#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "support/seeded_draw.hpp"
#include "support/storage_bench_support.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace ws = vantarel::records::workspace;
using namespace vantarel;
using bench::exec;
using bench::must;
using storage::Connection;
using testing::SeededDraw;

const std::string kDevices[] = {"0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10", "1a1a1a1a-0000-4000-8000-000000000001"};
const std::string kWorkspace = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
const std::string kRoom = "11111111-1111-4111-8111-111111111111";
constexpr int kChanges = 100'000;
constexpr int kChangesPerEnvelope = 25;
constexpr int kChangesPerRound = 1'000;
constexpr int kPlaces = 400;

const fs::path& migrated_template() {
    static testing::TempDir dir;
    static const fs::path file = [] {
        const fs::path path = dir / "template.sqlite3";
        auto pool = storage::open_database_pool(path, bench::normal_sync_profile());
        must(pool && storage::run_migrations(**pool), "migrations");
        exec(**pool,
             "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('" + kRoom +
                 "', 'Bench', 200, 200, 1, 1); DELETE FROM portable_workspace_outbox; PRAGMA wal_checkpoint(TRUNCATE)");
        return path;
    }();
    return file;
}

struct Device {
    testing::TempDir dir;
    storage::PoolHandle pool;
    portable::ActiveWorkspaceLayout workspace;

    Device(const fs::path& root, const std::string& id) {
        fs::copy_file(migrated_template(), dir / "local.sqlite3");
        pool = *storage::open_database_pool(dir / "local.sqlite3", bench::normal_sync_profile());
        workspace.managed_root = root;
        workspace.metadata_root = root / ".vantarel";
        workspace.workspace_id = kWorkspace;
        workspace.device_id = id;
        workspace.local_data_dir = dir.path();
        must(static_cast<bool>(portable::prepare_workspace_metadata_layout(root, id)), "layout");
    }

    void cycle() {
        auto done = portable::sync::apply_incoming_changes(*pool, workspace);
        if (!done) {
            std::fprintf(stderr, "cycle failed: %s\n", done.error().log_text().c_str());
            std::exit(1);
        }
    }

    // One seeded change: a light made at a free place, or an existing one moved along its column or deleted.
    void change(SeededDraw& next) {
        const std::uint64_t place = next(kPlaces);
        const std::string id = "light-" + std::to_string(place);
        const std::string x = std::to_string(place % 200);
        const std::string z = std::to_string((place / 200) * 100 + next(100));
        switch (next(3)) {
        case 0:
            exec(*pool,
                 "INSERT OR IGNORE INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) "
                 "VALUES ('" +
                     id + "', '" + kRoom + "', " + x + ", " + z + ", 1, 1)");
            break;
        case 1:
            exec(*pool, "UPDATE OR IGNORE plan_lights SET grid_z = " + z +
                            ", updated_at = updated_at + 1 WHERE id = '" + id + "'");
            break;
        default: exec(*pool, "DELETE FROM plan_lights WHERE id = '" + id + "'"); break;
        }
    }

    void let_grace_pass() {
        const std::string earlier = " SET updated_at = updated_at - " +
                                    std::to_string(portable::sync::kUnseenDeviceGraceMillis) + " WHERE tombstone = 1";
        exec(*pool, "UPDATE portable_entity_versions" + earlier + "; UPDATE portable_placement_aliases" + earlier);
    }

    std::string text(const std::string& sql) {
        std::string out;
        must(pool->run([&](Connection& c) -> storage::SqlResult<void> {
            auto statement = c.prepare(sql);
            if (!statement) return Unexpected(std::move(statement).error());
            auto row = statement->step();
            if (!row) return Unexpected(std::move(row).error());
            if (*row) out = statement->column_text(0);
            return {};
        }),
             sql.c_str());
        return out;
    }
};

// Both devices on one workspace folder, its manifest written.
std::vector<std::unique_ptr<Device>> devices_on(const fs::path& root) {
    std::vector<std::unique_ptr<Device>> devices;
    for (const std::string& id : kDevices) devices.push_back(std::make_unique<Device>(root, id));
    ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, kWorkspace, "2026-01-01T00:00:00.000Z",
                                   1};
    must(static_cast<bool>(portable::write_workspace_document(
             root, kDevices[0], portable::workspace_manifest_path(root), manifest, portable::kSmallDocumentCap)),
         "manifest");
    return devices;
}

std::uintmax_t folder_bytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
}

std::uintmax_t newest_file_bytes(const fs::path& folder) {
    fs::path newest;
    for (const auto& entry : fs::directory_iterator(folder))
        if (newest.empty() || entry.path().filename() > newest.filename()) newest = entry.path();
    return newest.empty() ? 0 : fs::file_size(newest);
}

std::set<fs::path> file_names(const fs::path& folder) {
    std::set<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Files written into a folder: how many and their bytes.
struct FilesWritten {
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
};

// Counts the files of `folder` that `seen` does not name into `written`, and names them; true when there was one.
bool count_new_files(const fs::path& folder, std::set<fs::path>& seen, FilesWritten& written) {
    bool wrote = false;
    for (const auto& entry : fs::directory_iterator(folder))
        if (seen.insert(entry.path().filename()).second) {
            ++written.files;
            written.bytes += entry.file_size();
            wrote = true;
        }
    return wrote;
}

// The size of the one file in `folder` that `before` does not name. A forced checkpoint may take the
// sequence of the device's newest one (nothing published since), and then the two names differ only in
// their random ids, so the newest name need not be the file just written.
std::uintmax_t new_file_bytes(const fs::path& folder, std::set<fs::path> before) {
    FilesWritten written;
    must(count_new_files(folder, before, written) && written.files == 1, "a new checkpoint file");
    return written.bytes;
}

struct FolderFigures {
    std::uintmax_t metadata = 0;
    std::uintmax_t checkpoint = 0;
    std::uintmax_t unpassed_files = 0;
    std::uintmax_t change_files = 0;
    std::uintmax_t checkpoint_files = 0;
    int changes = 0;
    double ratio() const { return static_cast<double>(metadata) / static_cast<double>(checkpoint + unpassed_files); }
};

struct Figures {
    FolderFigures end;
    FolderFigures worst;  // the highest ratio after a round, once a checkpoint exists
    std::uintmax_t database[2] = {0, 0};
    std::uintmax_t world_rows[2] = {0, 0};
    std::string history[2];
};
Figures figures;

// The folder, and its anchor: one checkpoint (`checkpoint_bytes`) and the change files of each device
// beyond what every device is known there to have passed.
FolderFigures measure_folder(std::vector<std::unique_ptr<Device>>& devices, const fs::path& root,
                             std::uintmax_t checkpoint_bytes) {
    FolderFigures out;
    const fs::path metadata = root / ".vantarel";
    out.metadata = folder_bytes(metadata);
    out.change_files = folder_bytes(metadata / "changes");
    out.checkpoint_files = folder_bytes(metadata / "checkpoints");
    out.checkpoint = checkpoint_bytes;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        Device& d = *devices[i];
        const auto horizon = storage::run_in_deferred_transaction(*d.pool, [&](Connection& c) {
            return portable::sync::read_passed_horizon(c, d.workspace, {kDevices[0], kDevices[1]});
        });
        must(static_cast<bool>(horizon), "horizon");
        const auto at = horizon->find(kDevices[i]);
        const std::uint64_t passed = at == horizon->end() ? 0 : at->second;
        for (const auto& entry : fs::directory_iterator(metadata / "changes" / kDevices[i])) {
            const auto sequence = portable::sync::sequence_of_file_name(entry.path().filename().string());
            if (sequence && *sequence > passed) out.unpassed_files += entry.file_size();
        }
    }
    return out;
}

// The database as one file (its log moved in), and a copy of it with the live world's rows alone.
void measure_database(Device& d, int index, const fs::path& scratch) {
    exec(*d.pool, "PRAGMA wal_checkpoint(TRUNCATE)");
    figures.database[index] = fs::file_size(d.dir / "local.sqlite3");
    const fs::path copy = scratch / ("world-" + std::to_string(index) + ".sqlite3");
    exec(*d.pool, "VACUUM INTO '" + copy.string() + "'");
    auto world = storage::open_database_pool(copy, bench::normal_sync_profile());
    must(static_cast<bool>(world), "world copy");
    exec(**world, "UPDATE portable_sync_runtime SET suppress_outbox = 1");
    for (const char* table :
         {"portable_entity_versions", "portable_tombstones", "portable_placement_aliases", "portable_source_aliases",
          "portable_box_placement_intents", "portable_applied_operations", "portable_device_clocks",
          "portable_checkpoint_status", "portable_workspace_outbox", "portable_pending_publication", "sync_conflicts"})
        exec(**world, std::string("DELETE FROM ") + table);
    exec(**world, "VACUUM; PRAGMA wal_checkpoint(TRUNCATE)");
    world->reset();
    figures.world_rows[index] = fs::file_size(copy);
    figures.history[index] = d.text(
        "SELECT (SELECT count(*) FROM portable_entity_versions) || ' versions (' || (SELECT count(*) FROM "
        "portable_entity_versions WHERE tombstone = 1) || ' deleted), ' || (SELECT count(*) FROM portable_tombstones) "
        "|| ' tombstones, ' || (SELECT count(*) FROM portable_placement_aliases) || ' placement aliases, ' || "
        "(SELECT count(*) FROM portable_applied_operations) || ' applied operations, ' || "
        "(SELECT count(*) FROM plan_lights) || ' lights'");
}

void BM_HundredThousandChangesOnTwoDevices(benchmark::State& state) {
    for (auto _ : state) {
        testing::TempDir root;
        std::vector<std::unique_ptr<Device>> devices = devices_on(root.path());
        SeededDraw next{0x5EED};
        for (int made = 0; made < kChanges; made += kChangesPerEnvelope) {
            Device& d = *devices[(made / kChangesPerEnvelope) % 2];
            d.cycle();  // takes in the other's changes first
            for (int i = 0; i < kChangesPerEnvelope; ++i) d.change(next);
            d.cycle();
            if ((made + kChangesPerEnvelope) % kChangesPerRound != 0) continue;
            for (auto& each : devices) each->let_grace_pass();
            const std::uintmax_t checkpoint =
                newest_file_bytes(root.path() / ".vantarel" / "checkpoints" / kDevices[0]);
            if (checkpoint == 0) continue;
            FolderFigures round = measure_folder(devices, root.path(), checkpoint);
            round.changes = made + kChangesPerEnvelope;
            if (round.ratio() > figures.worst.ratio() || figures.worst.metadata == 0) figures.worst = round;
        }
        for (int settle = 0; settle < 3; ++settle)
            for (auto& d : devices) d->cycle();
        // One checkpoint of the live state, written for the anchor after the folder is measured.
        const FolderFigures before = measure_folder(devices, root.path(), 0);
        const fs::path own_checkpoints = root.path() / ".vantarel" / "checkpoints" / kDevices[0];
        const std::set<fs::path> kept = file_names(own_checkpoints);
        must(static_cast<bool>(
                 portable::sync::write_workspace_checkpoint(*devices[0]->pool, devices[0]->workspace, true)),
             "checkpoint");
        figures.end = before;
        figures.end.checkpoint = new_file_bytes(own_checkpoints, kept);
        figures.end.changes = kChanges;
        for (int i = 0; i < 2; ++i) measure_database(*devices[static_cast<std::size_t>(i)], i, root.path());
    }
}

BENCHMARK(BM_HundredThousandChangesOnTwoDevices)->Iterations(1)->Unit(benchmark::kSecond);

constexpr int kEditorEnvelopes = 5'000;
constexpr int kEnvelopesPerWatcherPass = 80;
constexpr int kEnvelopesPerSample = 250;

struct WatchFigures {
    std::uintmax_t metadata = 0;
    std::uintmax_t floor = 0;
    std::size_t files = 0;
    int envelopes = 0;
    double ratio() const { return floor == 0 ? 0 : static_cast<double>(metadata) / static_cast<double>(floor); }
};
WatchFigures watch_worst;
WatchFigures watch_worst_printed;
WatchFigures watch_end;
WatchFigures watch_pass_worst;
bool watched = false;
FilesWritten watch_checkpoints_written[2];  // the checkpoint files each device wrote in the watching run

// The newest checkpoint of each device's folder (the one that holds the most of its highest sequence),
// read as compaction reads them.
WatchFigures measure_against_floor(Device& editor, const fs::path& root) {
    WatchFigures out;
    const fs::path metadata = root / ".vantarel";
    out.metadata = folder_bytes(metadata);
    out.floor = folder_bytes(metadata / "checkpoints");  // each device keeps its newest two
    const auto clocks = portable::sync::list_checkpoint_clocks(editor.workspace);
    must(static_cast<bool>(clocks), "checkpoint clocks");
    std::uint64_t covered = 0;
    for (const auto& checkpoint : *clocks) {
        const auto at = checkpoint.clock.find(kDevices[0]);
        if (at != checkpoint.clock.end()) covered = std::max(covered, at->second);
    }
    for (const auto& entry : fs::directory_iterator(metadata / "changes" / kDevices[0])) {
        ++out.files;
        const auto sequence = portable::sync::sequence_of_file_name(entry.path().filename().string());
        if (sequence && *sequence > covered) out.floor += entry.file_size();
    }
    for (const auto& entry : fs::recursive_directory_iterator(metadata))
        if (entry.is_regular_file() && entry.path().parent_path().parent_path().filename() != "changes" &&
            entry.path().parent_path().parent_path().filename() != "checkpoints")
            out.floor += entry.file_size();  // the manifest and the folders' own small files
    return out;
}

void BM_OneEditorAndOneWatcher(benchmark::State& state) {
    for (auto _ : state) {
        testing::TempDir root;
        std::vector<std::unique_ptr<Device>> devices = devices_on(root.path());
        SeededDraw next{0x5EED};
        Device& editor = *devices[0];
        Device& watcher = *devices[1];
        const fs::path checkpoints = root.path() / ".vantarel" / "checkpoints";
        std::set<fs::path> seen[2];
        std::printf("%10s %14s %14s %8s %7s\n", "envelopes", "folder bytes", "floor bytes", "ratio", "files");
        for (int made = 1; made <= kEditorEnvelopes; ++made) {
            if (made % kEnvelopesPerWatcherPass == 0) {
                watcher.cycle();
                // Until the editor's next cycle (under a second in use) the watcher's new checkpoint covers
                // the editor's files since its own last one. Printed after each checkpoint the pass wrote.
                WatchFigures passed = measure_against_floor(editor, root.path());
                passed.envelopes = made - 1;
                if (count_new_files(checkpoints / kDevices[1], seen[1], watch_checkpoints_written[1]))
                    std::printf("%10d %14ju %14ju %7.2fx %7zu  after the watcher's checkpoint\n", passed.envelopes,
                                passed.metadata, passed.floor, passed.ratio(), passed.files);
                if (passed.ratio() > watch_pass_worst.ratio()) watch_pass_worst = passed;
            }
            editor.change(next);
            editor.cycle();
            count_new_files(checkpoints / kDevices[0], seen[0], watch_checkpoints_written[0]);
            // After every envelope, printed every 250.
            WatchFigures sample = measure_against_floor(editor, root.path());
            sample.envelopes = made;
            if (made % kEnvelopesPerSample == 0) {
                std::printf("%10d %14ju %14ju %7.2fx %7zu\n", made, sample.metadata, sample.floor, sample.ratio(),
                            sample.files);
                if (sample.ratio() > watch_worst_printed.ratio()) watch_worst_printed = sample;
            }
            if (sample.ratio() > watch_worst.ratio()) watch_worst = sample;
            watch_end = sample;
        }
        watched = true;
    }
}

BENCHMARK(BM_OneEditorAndOneWatcher)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (watched) {
        for (const auto& [what, f] : {std::pair{"one editor, one watcher, worst after any envelope", watch_worst},
                                      std::pair{"one editor, one watcher, worst printed", watch_worst_printed},
                                      std::pair{"one editor, one watcher, at the end", watch_end},
                                      std::pair{"one editor, one watcher, worst between a watcher's pass and the "
                                                "editor's next cycle",
                                                watch_pass_worst}})
            std::printf(
                "%s (%d envelopes): metadata folder %ju bytes against its floor %ju; %.2fx (goal <= 1.2x); "
                "%zu change files of the editor\n",
                what, f.envelopes, f.metadata, f.floor, f.ratio(), f.files);
        for (int i = 0; i < 2; ++i)
            std::printf("one editor, one watcher: the %s wrote %zu checkpoints, %ju bytes\n",
                        i == 0 ? "editor" : "watcher", watch_checkpoints_written[i].files,
                        watch_checkpoints_written[i].bytes);
    }
    if (figures.end.changes == 0) return 0;
    for (const auto& [what, f] : {std::pair{"at the end", figures.end}, std::pair{"worst round", figures.worst}}) {
        std::printf(
            "%s (%d changes): metadata folder %ju bytes (change files %ju, checkpoints %ju); anchor: one "
            "checkpoint %ju + change files not passed by every device %ju; ratio %.2fx (goal <= 3x)\n",
            what, f.changes, f.metadata, f.change_files, f.checkpoint_files, f.checkpoint, f.unpassed_files, f.ratio());
    }
    for (int i = 0; i < 2; ++i) {
        std::printf("device %d: %s\n", i, figures.history[i].c_str());
        std::printf("device %d database: %ju bytes; the live world's rows alone: %ju bytes; ratio %.2fx (goal <= 3x)\n",
                    i, figures.database[i], figures.world_rows[i],
                    static_cast<double>(figures.database[i]) / static_cast<double>(figures.world_rows[i]));
    }
    return 0;
}
