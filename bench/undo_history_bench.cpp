// A small labelled change on a database with a long history against the same change on a fresh one,
// and against a plain write of the same row with the outbox triggers on, in the same run: one wall drawn
// with `add_wall_segments` and one box moved with `move_box`, through the real dispatcher. The aged
// database carries what 100,000 earlier changes leave behind: 50,000 walls drawn and erased (each with
// its outbox row, its entity version and its tombstone, as publication keeps them) and 50,000 box moves.
// Every round times each case once on each database, in alternating order, and takes back what it did
// untimed. Prints the median of each, and the ratios against their anchors.
//
//   vantarel_bench_undo_history_bench [rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/database/database.hpp"
#include "support/command_program.hpp"
#include "support/storage_bench_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;

constexpr int kEarlierChanges = 100'000;

using bench::must;

double milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A started program on its own workspace: the state objects, the command table and a recording host.
struct Program : bench::CommandProgram {
    explicit Program(const fs::path& dir) : CommandProgram(dir) {
        world = one("SELECT id FROM rooms ORDER BY sort_order, created_at LIMIT 1");
        exec(
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at,"
            " updated_at) VALUES ('bench-src', 'linux', x'2f62656e6368', randomblob(32), 'bench', 1, 1);"
            "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at)"
            " VALUES ('bench-box', '" +
            world + "', 'bench-src', '#336699', 30, 30, 1, 1)");
    }
    void exec(const std::string& sql) { bench::exec(*state->database, sql); }
    std::string one(const std::string& sql) {
        auto value = state->database->run([&](storage::Connection& c) -> storage::SqlResult<std::string> {
            auto statement = c.prepare(sql);
            if (!statement) return Unexpected(std::move(statement).error());
            auto row = statement->step();
            if (!row) return Unexpected(std::move(row).error());
            return *row ? statement->column_text(0) : std::string();
        });
        if (!value) std::exit(1);
        return *value;
    }
    double database_mib() {
        return std::stod(one("SELECT page_count * page_size / 1048576.0 FROM pragma_page_count, pragma_page_size"));
    }

    // What 100,000 earlier changes leave: walls drawn and erased with the history publication keeps of
    // them, and box moves, written in batches with the triggers on.
    void age() {
        constexpr int walls = kEarlierChanges / 4;  // each drawn and erased: two changes
        constexpr int batch = 1'000;
        // In a world of their own, clear of the shown world's walls.
        exec(
            "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES "
            "('0190a1b2-c3d4-7e5f-8a9b-00000000a9ed', 'History', 9, 200, 200, 1, 1)");
        for (int first = 0; first < walls; first += batch) {
            const std::string range = "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) +
                                      " UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " + std::to_string(first + batch) +
                                      ")";
            exec("BEGIN;" + range +
                 " INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)"
                 " SELECT printf('%08d-0000-4000-8000-000000000000', i), '0190a1b2-c3d4-7e5f-8a9b-00000000a9ed',"
                 " i % 100, i / 100 % 100, 'horizontal', 'wall', 1, 1 FROM n;" +
                 range +
                 " INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id,"
                 " operation_id, payload_hash, vector_clock_json, tombstone, payload_json, updated_at)"
                 " SELECT 'segment', printf('%08d-0000-4000-8000-000000000000', i), i,"
                 " '0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b', printf('%08d-1111-4000-8000-000000000000', i),"
                 " randomblob(32), '{\"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b\":' || i || '}', 1, NULL, 1 FROM n;" +
                 range +
                 " INSERT INTO portable_tombstones (entity_kind, entity_id, lamport_clock, device_id, operation_id,"
                 " created_at) SELECT 'segment', printf('%08d-0000-4000-8000-000000000000', i), i,"
                 " '0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b', printf('%08d-2222-4000-8000-000000000000', i), 1 FROM n;"
                 "DELETE FROM plan_segments WHERE id LIKE '%-0000-4000-8000-000000000000';"
                 "COMMIT");
        }
        for (int first = 0; first < kEarlierChanges / 2; first += batch) {
            std::string moves = "BEGIN;";
            for (int i = 0; i < batch; ++i)
                moves += "UPDATE boxes SET grid_y = " + std::to_string((first + i) % 2) +
                         ", revision = revision + 1 WHERE id = 'bench-box';";
            exec(moves + "COMMIT");
        }
        exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }

    std::string box_revision() { return one("SELECT revision FROM boxes WHERE id = 'bench-box'"); }

    std::string world;
    int moves = 0;
};

// The cases of one round on one program; each appends its time.
struct Times {
    std::vector<double> wall, wall_plain, wall_bracketed, move, move_plain, move_bracketed, status;
};

// A labelled change of plain SQL: the bracket, the write, the entry stored.
void bracketed(Program& p, const std::string& sql) {
    auto guard = storage::begin_undoable_change(p.state->write_gate, *p.state->database, "Bench change");
    must(guard, "bracket");
    p.exec(sql);
    std::move(*guard).commit();
}

constexpr const char* kWallCell = R"("gridX":60,"gridZ":60,"orientation":"vertical")";

void round_on(Program& p, Times& t) {
    t.wall.push_back(milliseconds(
        [&] { p.call("add_wall_segments", R"({"roomId":")" + p.world + R"(","segments":[{)" + kWallCell + "}]}"); }));
    p.exec("DELETE FROM plan_segments WHERE grid_x = 60 AND grid_z = 60");
    // The same row written plainly: one INSERT in its own transaction, the triggers on; then the same
    // inside the undo's bracket, which is what recording the change adds to it.
    const std::string insert =
        "BEGIN IMMEDIATE; INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, "
        "updated_at) VALUES ('4f7c2a9e-1d3b-4c5a-8e6f-0a1b2c3d4e5f', '" +
        p.world + "', 60, 60, 'vertical', 'wall', 2, 2); COMMIT";
    t.wall_plain.push_back(milliseconds([&] { p.exec(insert); }));
    p.exec("DELETE FROM plan_segments WHERE grid_x = 60 AND grid_z = 60");
    t.wall_bracketed.push_back(milliseconds([&] { bracketed(p, insert); }));
    p.exec("DELETE FROM plan_segments WHERE grid_x = 60 AND grid_z = 60");

    const int x = 31 + (p.moves++ % 2);
    const std::string revision = p.box_revision();
    t.move.push_back(milliseconds([&] {
        p.call("move_box", R"({"id":"bench-box","gridX":)" + std::to_string(x) +
                               R"(,"gridY":0,"gridZ":30,"rotationQuarterTurns":0,"revision":)" + revision + "}");
    }));
    const std::string update = "UPDATE boxes SET grid_x = " + std::to_string(x == 31 ? 32 : 31) +
                               ", revision = revision + 1, updated_at = 3 WHERE id = 'bench-box'";
    t.move_plain.push_back(milliseconds([&] { p.exec("BEGIN IMMEDIATE;" + update + "; COMMIT"); }));
    t.move_bracketed.push_back(milliseconds([&] { bracketed(p, "BEGIN IMMEDIATE;" + update + "; COMMIT"); }));
    // The floor of any command: a call through the dispatcher that reads nothing from the database.
    t.status.push_back(milliseconds([&] { p.call("get_undo_status", "{}"); }));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 201;
    const fs::path dir = bench::scratch_dir("vantarel-undo-history");
    {
        Program fresh(dir / "fresh");
        Program aged(dir / "aged");
        aged.age();
        Times on_fresh, on_aged;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                round_on(fresh, on_fresh);
                round_on(aged, on_aged);
            } else {
                round_on(aged, on_aged);
                round_on(fresh, on_fresh);
            }
        }
        std::printf("medians of %d rounds; fresh database %.1f MiB, aged database %.1f MiB (%d earlier changes)\n",
                    rounds, fresh.database_mib(), aged.database_mib(), kEarlierChanges);
        std::printf("%-44s %10s %10s\n", "", "fresh ms", "aged ms");
        const auto line = [](const char* name, const std::vector<double>& a, const std::vector<double>& b) {
            std::printf("%-44s %10.3f %10.3f\n", name, median(a), median(b));
        };
        line("add_wall_segments, one segment", on_fresh.wall, on_aged.wall);
        line("  plain INSERT of that row, triggers on", on_fresh.wall_plain, on_aged.wall_plain);
        line("  the same INSERT inside the undo bracket", on_fresh.wall_bracketed, on_aged.wall_bracketed);
        line("move_box", on_fresh.move, on_aged.move);
        line("  plain UPDATE of that row, triggers on", on_fresh.move_plain, on_aged.move_plain);
        line("  the same UPDATE inside the undo bracket", on_fresh.move_bracketed, on_aged.move_bracketed);
        line("get_undo_status (a call that writes nothing)", on_fresh.status, on_aged.status);
        const auto ratio = [](const char* name, const std::vector<double>& a, const std::vector<double>& b,
                              const char* goal) {
            std::printf("%-60s %6.2f  (goal %s)\n", name, median(a) / median(b), goal);
        };
        ratio("add_wall_segments aged / fresh", on_aged.wall, on_fresh.wall, "<= 1.3");
        ratio("move_box aged / fresh", on_aged.move, on_fresh.move, "<= 1.3");
        ratio("add_wall_segments / plain INSERT, aged", on_aged.wall, on_aged.wall_plain, "<= 2");
        ratio("move_box / plain UPDATE, aged", on_aged.move, on_aged.move_plain, "<= 2");
        ratio("bracketed INSERT / plain INSERT, aged", on_aged.wall_bracketed, on_aged.wall_plain, "<= 2");
        ratio("bracketed UPDATE / plain UPDATE, aged", on_aged.move_bracketed, on_aged.move_plain, "<= 2");
        ratio("bracketed UPDATE aged / fresh", on_aged.move_bracketed, on_fresh.move_bracketed, "<= 1.3");
    }
    return 0;
}
