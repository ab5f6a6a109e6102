// Cost of the schema: creating a database through every migration, opening an existing one, and the
// price the outbox and guard triggers add to an insert-heavy change (10,000 boxes in one transaction)
// against the same inserts into a copy of the schema without triggers, measured in the same run.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"

namespace {
using namespace vantarel::storage;

// The folder is made on the first call, and later calls give the same path, so the removal in main
// reaches the files of whichever benchmarks ran. mkdtemp writes the chosen letters over the six
// X's in place, which is why the pattern is a mutable string.
std::filesystem::path scratch_dir() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantarel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

void must(const SqlResult<void>& done) {
    if (!done) {
        std::fprintf(stderr, "%s\n", done.error().display().c_str());
        std::abort();
    }
}

PoolHandle open(const std::filesystem::path& file) {
    auto pool = open_database_pool_raw(file, ConnectionProfile::local());
    if (!pool) std::abort();
    return *pool;
}

void remove_database(const std::filesystem::path& file) {
    // The empty suffix is the database file itself; the other two are the files SQLite keeps
    // beside it in WAL mode. They go with it, since a leftover log must not meet a new database of
    // the same name. A file that does not exist is no error here.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

void BM_CreateThroughAllMigrations(benchmark::State& state) {
    const auto file = scratch_dir() / "create.sqlite3";
    for (auto _ : state) {
        // Deleting the former round's files stays out of the measured time. The pool is declared
        // inside the loop body, so its handle is released before the next removal.
        state.PauseTiming();
        remove_database(file);
        state.ResumeTiming();
        auto pool = open(file);
        must(pool->run([](Connection& c) { return apply_migrations(c, embedded_migrations()); }));
    }
}
BENCHMARK(BM_CreateThroughAllMigrations)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenExistingDatabase(benchmark::State& state) {
    const auto file = scratch_dir() / "existing.sqlite3";
    remove_database(file);
    {
        // The inner scope releases this handle before timing starts, so the rounds below open a
        // file that is already migrated.
        auto pool = open(file);
        must(pool->run([](Connection& c) { return apply_migrations(c, embedded_migrations()); }));
    }
    for (auto _ : state) {
        auto pool = open(file);
        if (!check_schema_version(*pool) || !run_migrations(*pool)) std::abort();
    }
}
BENCHMARK(BM_OpenExistingDatabase)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int kBoxes = 10'000;

// One world of 200 x 200 cells with one source; 10,000 boxes go in at distinct cells in one transaction.
void BM_InsertBoxes(benchmark::State& state) {
    const bool with_triggers = state.range(0) == 1;
    const auto file = scratch_dir() / (with_triggers ? "triggers.sqlite3" : "plain.sqlite3");
    remove_database(file);
    auto pool = open(file);
    must(pool->run([with_triggers](Connection& c) -> SqlResult<void> {
        if (auto done = apply_migrations(c, embedded_migrations()); !done) return done;
        if (!with_triggers) {
            // The same schema with every trigger taken out.
            auto names = c.prepare("SELECT name FROM sqlite_master WHERE type = 'trigger'");
            if (!names) return vantarel::Unexpected(std::move(names).error());
            std::string drops;
            while (true) {
                auto row = names->step();
                if (!row) return vantarel::Unexpected(std::move(row).error());
                if (!*row) break;
                // Names are gathered first and dropped afterwards, so the query does not walk
                // sqlite_master while it changes. Triggers a and b give "DROP TRIGGER a;DROP
                // TRIGGER b;".
                drops += "DROP TRIGGER " + names->column_text(0) + ";";
            }
            names = Statement();
            if (auto done = c.execute(drops); !done) return done;
        }
        return c.execute(
            "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('r', 'R', 200, 200, 1, 1);"
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, updated_at) "
            "VALUES ('f', 'linux', x'2f', zeroblob(32), 'root', 1, 1);");
    }));
    // A round times the two DELETEs and the COMMIT along with the inserts. Emptying boxes lets the
    // next round reuse the same ids and cells; the outbox is emptied second, so that rows added to
    // it by the first DELETE go too.
    for (auto _ : state) {
        must(pool->run([](Connection& c) -> SqlResult<void> {
            if (auto begun = c.execute("BEGIN IMMEDIATE"); !begun) return begun;
            auto insert = c.prepare(
                "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) "
                "VALUES (?1, 'r', 'f', '#E6B84A', ?2, ?3, 1, 1)");
            if (!insert) return vantarel::Unexpected(std::move(insert).error());
            for (int i = 0; i < kBoxes; ++i) {
                char id[40];
                // The text is 36 characters plus the terminator, which fits the 40 bytes.
                std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
                (void)insert->reset();
                // Column and row come from i: 199 gives (199, 0), 200 gives (0, 1) and 9,999 gives
                // (199, 49), so the cells are distinct and inside the grid. The id buffer lives
                // until run() below has used it.
                insert->bind(1, std::string_view(id)).bind(2, i % 200).bind(3, i / 200);
                if (auto done = insert->run(); !done) return done;
            }
            insert = Statement();
            // Leave the tables as they were for the next round.
            return c.execute("DELETE FROM boxes; DELETE FROM portable_workspace_outbox; COMMIT;");
        }));
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_InsertBoxes)->Arg(0)->Arg(1)->ArgName("triggers")->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints the triggers-on / triggers-off ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const std::string name = run.benchmark_name();
            // ArgName puts "triggers:0" or "triggers:1" into the run's name, and this match
            // depends on that spelling and on the function's name.
            if (name.rfind("BM_InsertBoxes/triggers:", 0) == 0 && run.iterations > 0)
                times_[name.find("triggers:1") != std::string::npos] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The counts are tested before operator[], which would insert a zero for a missing case.
        // If a filter leaves out one case, no ratio is printed; 30 ms with triggers against 20 ms
        // without prints 1.50.
        if (times_.count(false) && times_.count(true) && times_[false] > 0)
            std::printf("insert of %d boxes: triggers on / off = %.2f\n", kBoxes, times_[true] / times_[false]);
    }

private:
    std::map<bool, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing after the results are out.
    std::filesystem::remove_all(scratch_dir(), ignored);
    return 0;
}
