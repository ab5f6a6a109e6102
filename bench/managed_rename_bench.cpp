// Renaming a managed folder that holds 1,000 managed sources, in a database of 100,000 managed sources:
// the rename on disk and the relocation of the sources (every managed row read and decoded, the 1,000
// below the folder located afresh and rewritten in one transaction), against the sqlite3 shell running
// the same full read of `folder_sources` and 1,000 updates in one transaction on the same database.
// Prints the median of five runs of each and their ratio.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "managed_fs/managed_moves.hpp"
#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "storage/managed/managed.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
using namespace vantarel::storage;

constexpr int kAllSources = 100'000;
constexpr int kBelowFolder = 1'000;
constexpr int kRuns = 5;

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

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string sql_text(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// The 1,000 sources of files inside `folder` and 99,000 others elsewhere below the root.
void fill_sources(DatabasePool& pool, const fs::path& root, const fs::path& folder) {
    exec(pool,
         "BEGIN; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
             std::to_string(kAllSources - kBelowFolder) +
             ") INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, source_kind, "
             "managed, created_at, updated_at) SELECT 'other-' || i, 'linux', CAST(" +
             sql_text((root / "Other").string() + "/file-") +
             " || i || '.txt' AS BLOB), randomblob(32), 'file-' || i || '.txt', 'file', 1, 1, 1 FROM n; COMMIT");
    exec(pool,
         "BEGIN; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
             std::to_string(kBelowFolder) +
             ") INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, source_kind, "
             "managed, created_at, updated_at) SELECT 'work-' || i, 'linux', CAST(" +
             sql_text(folder.string() + "/file-") +
             " || i || '.txt' AS BLOB), randomblob(32), 'file-' || i || '.txt', 'file', 1, 1, 1 FROM n; COMMIT");
}

// What the sqlite3 shell runs: the same read of every managed source and 1,000 updates, in one transaction.
fs::path write_anchor_script(const fs::path& dir, const fs::path& renamed) {
    const fs::path script = dir / "anchor.sql";
    std::ofstream out(script);
    out << "BEGIN IMMEDIATE;\nSELECT id, platform, locator_native, source_kind FROM folder_sources WHERE managed = 1;\n";
    for (int i = 0; i < kBelowFolder; ++i) {
        const std::string name = "file-" + std::to_string(i) + ".txt";
        out << "UPDATE folder_sources SET platform = 'linux', locator_native = CAST("
            << sql_text((renamed / name).string())
            << " AS BLOB), locator_hash = randomblob(32), display_name = " << sql_text(name)
            << ", status = 'available', last_seen_at = 2, revision = revision + 1, updated_at = 2 "
            << "WHERE id = 'work-" << i << "' AND managed = 1;\n";
    }
    out << "COMMIT;\n";
    return script;
}

}  // namespace

int main() {
    const char* base = std::getenv("VANTAREL_BENCH_DIR");
    std::string pattern = ((base ? fs::path(base) : fs::temp_directory_path()) / "vantarel-rename-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path dir = fs::canonical(pattern);
    const fs::path root = dir / "workspace";
    const fs::path names[2] = {root / "Work", root / "Work renamed"};
    fs::create_directories(names[0]);
    for (int i = 0; i < kBelowFolder; ++i) std::ofstream(names[0] / ("file-" + std::to_string(i) + ".txt")) << i;

    const fs::path database = dir / "vantarel.sqlite3";
    auto pool = open_database_pool_raw(database, ConnectionProfile::local());
    must(pool, "open");
    must((*pool)->run([](Connection& c) { return apply_migrations(c, embedded_migrations()); }), "migrate");
    fill_sources(**pool, root, names[0]);
    exec(**pool, "PRAGMA wal_checkpoint(TRUNCATE)");

    std::vector<double> ours;
    for (int run = 0; run < kRuns; ++run) {
        const fs::path& from = names[run % 2];
        const fs::path& to = names[(run + 1) % 2];
        ours.push_back(seconds([&] {
            must(managed_fs::rename_managed_entry_on_disk(root, from, to.filename().string()), "rename");
            must(run_in_immediate_transaction(
                     **pool, [&](Connection& c) { return rebase_managed_source_locators(c, from, to); }),
                 "relocation");
        }));
    }

    const fs::path script = write_anchor_script(dir, names[kRuns % 2]);
    const std::string command = "sqlite3 '" + database.string() + "' < '" + script.string() + "' > /dev/null";
    std::vector<double> anchor;
    for (int run = 0; run < kRuns; ++run)
        anchor.push_back(seconds([&] { must(std::system(command.c_str()) == 0, "sqlite3"); }));

    const double mine = median(ours);
    const double theirs = median(anchor);
    std::printf("| operation | ours | sqlite3 | ratio |\n|---|---|---|---|\n");
    std::printf("| rename a folder of 1,000 sources among 100,000 | %.3f s | %.3f s | %.2f |\n", mine, theirs,
                mine / theirs);
    pool->reset();
    fs::remove_all(dir);
    return 0;
}
