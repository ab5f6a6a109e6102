// What the synchronisation triggers cost a writer: 10,000 single-row box inserts in one transaction into a
// migrated database, with every trigger of the schema in place (the outbox and guard triggers record each
// row), against the same inserts into a copy of that database with its triggers dropped. Both databases are
// opened through the product's connection profile. Prints the median of nine runs of each and their ratio.
//
//   vantarel_bench_outbox_triggers_bench        (VANTAREL_BENCH_DIR picks the folder it works in)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
using namespace vantarel::storage;

constexpr int kBoxes = 10'000;
constexpr int kRuns = 9;
const std::string kRoom = "11111111-1111-4111-8111-111111111111";
const std::string kSource = "22222222-2222-4222-8222-222222222222";

template <class R>
void must(const R& done, const char* what) {
    if (!done) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
}

void exec(DatabasePool& pool, const std::string& sql) {
    must(pool.run([sql](Connection& c) { return c.execute(sql); }), "statement");
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

ConnectionProfile profile() { return ConnectionProfile::local(); }

// A migrated database with one room and one folder source, its log folded into the file.
fs::path make_template(const fs::path& dir, bool with_triggers) {
    const fs::path path = dir / (with_triggers ? "triggers.sqlite3" : "plain.sqlite3");
    auto pool = open_database_pool(path, profile());
    must(pool, "open");
    must(run_migrations(**pool), "migrations");
    if (!with_triggers) {
        auto names = (*pool)->run([](Connection& c) -> SqlResult<std::vector<std::string>> {
            std::vector<std::string> found;
            auto statement = c.prepare("SELECT name FROM sqlite_schema WHERE type = 'trigger'");
            if (!statement) return Unexpected(std::move(statement).error());
            while (true) {
                auto row = statement->step();
                if (!row) return Unexpected(std::move(row).error());
                if (!*row) break;
                found.emplace_back(statement->column_text(0));
            }
            return found;
        });
        must(names, "trigger list");
        for (const auto& name : *names) exec(**pool, "DROP TRIGGER \"" + name + "\"");
    }
    exec(**pool,
         "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('" + kRoom +
             "', 'Bench', 200, 200, 1, 1);"
             "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, "
             "updated_at) VALUES ('" +
             kSource +
             "', 'linux', CAST('/srv/bench' AS BLOB), zeroblob(32), 'Bench', 1, 1);"
             "PRAGMA wal_checkpoint(TRUNCATE)");
    return path;
}

// One round on a fresh copy of the template: the inserts, one statement each, in one transaction.
double insert_round(const fs::path& source, const fs::path& dir) {
    const fs::path copy = dir / "round.sqlite3";
    fs::remove(copy);
    fs::remove(dir / "round.sqlite3-wal");
    fs::remove(dir / "round.sqlite3-shm");
    fs::copy_file(source, copy);
    auto pool = open_database_pool(copy, profile());
    must(pool, "open copy");
    const auto start = std::chrono::steady_clock::now();
    auto inserted = run_in_immediate_transaction(**pool, [](Connection& c) -> Result<void> {
        Statement insert = VANTAREL_TRY(
            prepare(c,
                    "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) "
                    "VALUES (?, ?, ?, '#8B5A2B', ?, ?, 1, 1)"));
        char id[16];
        for (int i = 0; i < kBoxes; ++i) {
            std::snprintf(id, sizeof id, "box-%05d", i);
            insert.bind(1, std::string(id)).bind(2, kRoom).bind(3, kSource).bind(4, i % 100).bind(5, i / 100);
            VANTAREL_TRY(run(insert));
            VANTAREL_TRY(sql(insert.reset()));
        }
        return {};
    });
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    must(inserted, "inserts");
    return elapsed;
}

}  // namespace

int main() {
    const char* base = std::getenv("VANTAREL_BENCH_DIR");
    std::string pattern = (fs::path(base ? base : fs::temp_directory_path().string()) / "outbox-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    const fs::path with_triggers = make_template(dir, true);
    const fs::path plain = make_template(dir, false);

    std::vector<double> triggered, bare;
    for (int run = 0; run < kRuns; ++run) {
        triggered.push_back(insert_round(with_triggers, dir));
        bare.push_back(insert_round(plain, dir));
    }
    const double ours = median(triggered), anchor = median(bare);
    std::printf("%d box inserts in one transaction, median of %d runs\n", kBoxes, kRuns);
    std::printf("  with the schema's triggers: %8.1f ms\n", ours * 1000);
    std::printf("  triggers dropped:           %8.1f ms\n", anchor * 1000);
    std::printf("  ratio %.2fx (goal at most 2.5x)\n", ours / anchor);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
