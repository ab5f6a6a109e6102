// What a user sees of the database while a long operation runs: the latency of two small commands through
// the real dispatcher (`get_undo_status`, and `move_box`, a labelled change with its undo image) while a
// backup snapshot of a changed world, a rescan of the managed folder, a package import and a
// synchronisation cycle that publishes 10,000 pending changes run beside them, each again and again on a
// thread of its own. The anchor, in the same run, is the same commands on an idle program. Rounds
// interleave the idle case and every operation.
//
//   vantarel_bench_storage_under_load_bench [rounds] [seconds] [operation]   (VANTAREL_BENCH_DIR picks the scratch
//   parent)

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialogs.hpp"
#include "portable/sync/sync_cycle.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/manifest.hpp"
#include "storage/world_backup/world_backup.hpp"
#include "support/command_program.hpp"
#include "support/package_bench_support.hpp"
#include "support/storage_bench_support.hpp"
#include "use_cases/managed_sync_calls.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
using Clock = std::chrono::steady_clock;

template <class R>
void check(const R& done, const char* what) {
    if (!done) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
}

// The workspace folder as a synchronised one: its metadata folder and its manifest.
void make_synchronised(const storage::WorkspaceLayout& layout) {
    check(portable::prepare_workspace_metadata_layout(layout.managed_root, layout.device_id), "layout");
    records::workspace::WorkspaceManifest manifest{std::string(records::workspace::kWorkspaceManifestFormat), 1,
                                                   layout.workspace_id, "2026-01-01T00:00:00.000Z", 1};
    check(portable::write_workspace_document(layout.managed_root, layout.device_id,
                                             portable::workspace_manifest_path(layout.managed_root), manifest,
                                             portable::kSmallDocumentCap),
          "manifest");
}

// The program with four task threads, so that a long command leaves the small ones threads of their own,
// and a file dialog that answers with the file the benchmark names.
struct Program : bench::CommandProgram {
    explicit Program(const fs::path& dir) : CommandProgram(dir, 4, make_synchronised) {
        auto app = std::make_shared<dispatch::ApplicationServices>();
        app->dialogs = dialogs;
        states.app = app;
    }
    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
};

constexpr const char* kWorld = "0190a1b2-c3d4-7e5f-8a9b-00000000b001";
constexpr const char* kFirstBox = "0190a1b2-c3d4-7e5f-8a9b-100000000000";

// One active world of 20,000 boxes of one source, 4,000 walls and 16 posters with a 1 MiB image each (a
// database of about 24 MiB), written without outbox rows.
void fill_world(storage::DatabasePool& db) {
    const std::string w = kWorld;
    bench::exec(
        db,
        "BEGIN; UPDATE portable_sync_runtime SET suppress_outbox = 1 WHERE id = 1;"
        "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('" +
            w +
            "', 'Bench', 4096, 4096, 1, 1);"
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at,"
            " updated_at) VALUES ('0190a1b2-c3d4-7e5f-8a9b-200000000000', 'linux', x'2f', randomblob(32), 'src',"
            " 1, 1);"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 20000)"
            " INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at)"
            " SELECT printf('0190a1b2-c3d4-7e5f-8a9b-1%011d', i), '" +
            w +
            "', '0190a1b2-c3d4-7e5f-8a9b-200000000000', '#336699', i % 1000, i / 1000, 1, 1 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 4000)"
            " INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)"
            " SELECT printf('0190a1b2-c3d4-7e5f-8a9b-3%011d', i), '" +
            w +
            "', i % 2000, 2000 + i / 2000, 'horizontal', 'wall', 1, 1 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 16)"
            " INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at)"
            " SELECT printf('0190a1b2-c3d4-7e5f-8a9b-4%011d', i), printf('0190a1b2-c3d4-7e5f-8a9b-3%011d', i),"
            " 'positive', 'display', 'P', 1, 1 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 16)"
            " INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width,"
            " height, bytes, created_at, updated_at) SELECT printf('0190a1b2-c3d4-7e5f-8a9b-5%011d', i),"
            " 'normal', printf('0190a1b2-c3d4-7e5f-8a9b-4%011d', i), 'image/png', 1048576, randomblob(32), 1024,"
            " 1024, randomblob(1048576), 1, 1 FROM n;"
            "UPDATE portable_sync_runtime SET suppress_outbox = 0 WHERE id = 1;"
            "UPDATE app_preferences SET active_room_id = '" +
            w + "'; COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
}

// The revision a box answer carries.
std::int64_t revision_in(const std::string& answer) {
    const auto at = answer.find("\"revision\":");
    if (at == std::string::npos) {
        std::fprintf(stderr, "no revision in %s\n", answer.c_str());
        std::exit(1);
    }
    return std::stoll(answer.substr(at + 11));
}

struct Latencies {
    std::vector<double> undo_status_ms, move_ms;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The small commands one after the other for `seconds`, while `operation` runs again and again beside them.
Latencies measure(Program& program, std::int64_t& box_revision, double seconds, const std::function<void()>& operation,
                  int& operations_run) {
    std::atomic<bool> stop{false};
    operations_run = 0;
    std::thread busy;
    if (operation)
        busy = std::thread([&] {
            while (!stop.load()) {
                operation();
                ++operations_run;
            }
        });
    // Give the operation a moment to get going.
    std::this_thread::sleep_for(std::chrono::milliseconds(operation ? 50 : 0));
    Latencies out;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    int x = 0;
    while (Clock::now() < end) {
        auto start = Clock::now();
        program.call("get_undo_status", "{}");
        out.undo_status_ms.push_back(ms_since(start));
        x = 1 - x;
        start = Clock::now();
        const std::string moved = program.call(
            "move_box", "{\"id\":\"" + std::string(kFirstBox) +
                            "\",\"gridX\":0,\"gridY\":0,\"gridZ\":" + std::to_string(100 * x) +
                            ",\"rotationQuarterTurns\":0,\"revision\":" + std::to_string(box_revision) + "}");
        out.move_ms.push_back(ms_since(start));
        box_revision = revision_in(moved);
    }
    stop = true;
    if (busy.joinable()) busy.join();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 4;
    const char* only = argc > 3 ? argv[3] : nullptr;  // the operations whose name holds this text
    const fs::path dir = bench::new_scratch_folder("under-load");
    {
        Program program(dir);
        storage::DatabasePool& db = *program.state->database;
        // One world of 20,000 boxes, 4,000 walls and 16 posters of 1 MiB each (a database of about 24 MiB).
        fill_world(db);
        std::int64_t box_revision = 1;
        {
            const std::string first =
                program.call("move_box", "{\"id\":\"" + std::string(kFirstBox) +
                                             "\",\"gridX\":0,\"gridY\":0,\"gridZ\":0,\"rotationQuarterTurns\":0,"
                                             "\"revision\":1}");
            box_revision = revision_in(first);
        }
        // The managed folder: 40 folders of 100 small files.
        for (int f = 0; f < 40; ++f) {
            const fs::path folder = program.layout.managed_root / ("folder-" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < 100; ++i)
                std::ofstream(folder / ("file-" + std::to_string(i) + ".txt")) << "text " << i;
        }
        bench::must_have(use_cases::scan_managed_root(*program.state, true), "first scan");
        const fs::path package_path = dir / "package.vantarel";
        bench::write_package(package_path, 300, 20'000);
        if (!program.state->backup_database_path) {
            std::fprintf(stderr, "automatic backups are unavailable\n");
            return 1;
        }

        std::map<std::string, std::function<void()>> operations;
        // The background task's pass, with the snapshot its services give it.
        const auto backup = [](storage::Connection& c) -> Result<void> {
            auto written = storage::world_backup_snapshot(c);
            if (!written) return Unexpected(std::move(written).error());
            return {};
        };
        operations["backup snapshot"] = [&] {
            // A changed world, so that every pass copies it.
            bench::exec(db, "UPDATE rooms SET revision = revision + 1 WHERE id = '" + std::string(kWorld) + "'");
            check(storage::back_up_beside_writer(db, *program.state->backup_database_path, backup), "backup");
        };
        operations["managed folder rescan"] = [&] {
            auto scanned = use_cases::scan_managed_root(*program.state, true);
            if (!scanned) std::fprintf(stderr, "scan failed: %s\n", scanned.error().log_text().c_str());
        };
        operations["package import"] = [&] {
            program.dialogs->answer_file(package_path);
            program.call("choose_and_import_world_package", "{}");
        };
        operations["synchronisation cycle"] = [&] {
            // 10,000 pending changes for the cycle to publish.
            bench::exec(db,
                        "UPDATE boxes SET color = CASE color WHEN '#336699' THEN '#336698' ELSE '#336699' END "
                        "WHERE id != '" +
                            std::string(kFirstBox) + "'");
            bench::must_have(portable::sync::apply_incoming_changes(db, program.layout), "cycle");
        };

        std::map<std::string, std::vector<Latencies>> runs;
        std::map<std::string, int> passes;
        for (int round = 0; round < rounds; ++round) {
            int count = 0;
            runs["idle"].push_back(measure(program, box_revision, seconds, {}, count));
            for (auto& [name, operation] : operations) {
                if (only && name.find(only) == std::string::npos) continue;
                runs[name].push_back(measure(program, box_revision, seconds, operation, count));
                passes[name] += count;
            }
        }
        double load[3] = {0, 0, 0};
        getloadavg(load, 3);
        std::printf("%d rounds of %.1f s, load average %.1f %.1f %.1f\n", rounds, seconds, load[0], load[1], load[2]);
        std::printf("%-24s %9s %9s %9s %9s %7s\n", "beside", "undo p50", "undo p99", "move p50", "move p99", "passes");
        for (const auto& [name, list] : runs) {
            Latencies all;
            for (const Latencies& l : list) {
                all.undo_status_ms.insert(all.undo_status_ms.end(), l.undo_status_ms.begin(), l.undo_status_ms.end());
                all.move_ms.insert(all.move_ms.end(), l.move_ms.begin(), l.move_ms.end());
            }
            std::printf("%-24s %7.2fms %7.2fms %7.2fms %7.2fms %7d\n", name.c_str(),
                        percentile(all.undo_status_ms, 0.5), percentile(all.undo_status_ms, 0.99),
                        percentile(all.move_ms, 0.5), percentile(all.move_ms, 0.99), passes[name]);
        }
    }
    fs::remove_all(dir);
    return 0;
}
