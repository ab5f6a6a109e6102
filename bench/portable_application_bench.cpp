// Applying other devices' change envelopes against the plainest database work of the same size, in one
// run: 10,000 single-mutation envelopes of two devices (5,000 each, one light per envelope) applied by
// synchronisation cycles until nothing is left, against inserting the same 10,000 light rows (a) in one
// transaction and (b) in one transaction each. Then 20 envelopes of 512 mutations, and one cycle over
// 2,048 applied files with one new one.
//
//   vantarel_bench_portable_application_bench [google benchmark flags]
//
// After the table it prints the process CPU time of each case and the ratios, of elapsed and of CPU
// time (goals: single envelopes <= 40x (a) and <= 4x (b); 512-mutation envelopes <= 10x (a)).

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "portable/sync/change_files.hpp"
#include "portable/sync/sync_cycle.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/manifest.hpp"
#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "support/storage_bench_support.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace ws = vantarel::records::workspace;
using namespace vantarel;
using bench::exec;
using bench::must;
using storage::Connection;

// The database copies take the receiver's role and the two senders only write files. kWorkspace
// goes into the manifest, the receiver's layout and each envelope alike, and kRoom is the room row
// that the lights of both sides refer to.
const std::string kReceiver = "0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10";
const std::string kSenders[] = {"1a1a1a1a-0000-4000-8000-000000000001", "2b2b2b2b-0000-4000-8000-000000000002"};
const std::string kWorkspace = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
const std::string kRoom = "11111111-1111-4111-8111-111111111111";

// Both maps are keyed by the short case name ("single", "batched", "one", "each", "quiet"), filled
// by the benchmark functions and read in main once all of them have run. A second run of a case
// replaces its value.
std::map<std::string, double> seconds_per_run;
std::map<std::string, double> cpu_seconds_per_run;

// CPU time of the whole process (the database's worker thread included): on a shared machine it moves
// far less with the load than the elapsed time does.
double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Seconds and nanoseconds joined into one number: 2 s and 500,000,000 ns give 2.5. Only the
    // difference of two readings is used. Time spent waiting for the disk is not in it, so a case
    // with many commits can differ much more in elapsed time than here.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Built on the first call and shared by the rounds after that, so the migrations run once per
// process. `dir` is declared before `file` because the initialiser of `file` writes into it, and
// being static it outlives every round that copies from it.
const fs::path& migrated_template() {
    static testing::TempDir dir;
    static const fs::path file = [] {
        const fs::path path = dir / "template.sqlite3";
        auto pool = storage::open_database_pool(path, bench::normal_sync_profile());
        must(pool && storage::run_migrations(**pool), "migrations");
        // The outbox is emptied after the room insert, so a round starts with no pending rows of
        // its own. The checkpoint comes last and folds the log into the main file, which is the
        // only file a Round copies.
        exec(**pool,
             "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) "
             "VALUES ('" +
                 kRoom +
                 "', 'Bench', 200, 200, 1, 1);"
                 "DELETE FROM portable_workspace_outbox;"
                 "PRAGMA wal_checkpoint(TRUNCATE)");
        return path;
    }();
    return file;
}

// Both sides of the comparison name their rows through this: sender 1 and index 4999 give
// "light-1-004999". The sender in the name keeps the two devices' lights from colliding at the
// same index.
std::string light_id(int sender, int index) {
    char id[40];
    std::snprintf(id, sizeof id, "light-%d-%06d", sender, index);
    return id;
}

// Shaped like a UUID, with the sender in the first group and the decimal sequence in the last:
// sender 1 and sequence 5 give "10000001-0000-4000-8000-000000000005". The 36 characters and the
// terminator fit the buffer while the sequence has at most 12 digits.
std::string operation_id(int sender, std::uint64_t sequence) {
    char id[40];
    std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012llu", 0x10000000 + sender,
                  static_cast<unsigned long long>(sequence));
    return id;
}

// `envelopes` change files per sender, each of `per_envelope` light upserts.
void write_envelopes(const fs::path& root, int envelopes, int per_envelope, std::uint64_t first_sequence = 1) {
    for (int sender = 0; sender < 2; ++sender) {
        for (int e = 0; e < envelopes; ++e) {
            // A second call for the same root has to pass the next free sequence. After 1,024
            // files per sender that is 1025; starting at 1 again would repeat operation ids and
            // light ids.
            const std::uint64_t sequence = first_sequence + static_cast<std::uint64_t>(e);
            ws::ChangeEnvelope envelope;
            envelope.format = std::string(ws::kChangeEnvelopeFormat);
            envelope.schema_version = 1;
            envelope.protocol_version = 1;
            envelope.workspace_id = kWorkspace;
            envelope.operation_id = operation_id(sender, sequence);
            envelope.device_id = kSenders[sender];
            envelope.sequence = sequence;
            envelope.lamport_clock = sequence;
            // The clock names only the sender's own sequence, so neither device's envelopes claim
            // to have seen the other's.
            envelope.vector_clock = {{kSenders[sender], sequence}};
            envelope.created_at = "2026-01-01T00:00:00.000Z";
            for (int m = 0; m < per_envelope; ++m) {
                // Lights are numbered across envelopes, so no id repeats within a sender: sequence
                // 3 with 512 mutations each gives m = 5 the index 2 * 512 + 5 = 1029, placed at x
                // = 29, z = 5.
                const int index = static_cast<int>(sequence - 1) * per_envelope + m;
                const std::string id = light_id(sender, index);
                // Sender 1 is shifted by 100 rows so that the two devices never claim the same
                // cell. Rows are 200 wide, so this holds up to 20,000 lights per sender; the
                // largest index used here, 5,119, lands in row 25, or 125 for sender 1, inside the
                // 200 by 200 room.
                const std::string text = "{\"grid_x\":" + std::to_string(index % 200) +
                                         ",\"grid_z\":" + std::to_string(index / 200 + 100 * sender) + ",\"id\":\"" +
                                         id + "\",\"room_id\":\"" + kRoom + "\"}";
                envelope.mutations.push_back(ws::EntityMutation{ws::MutationKind::Upsert, "light", id,
                                                                ws::read_strict_text<json::Tree>(text).value()});
            }
            // Computed once every other field is set; a field changed after this line would no
            // longer match the hash.
            envelope.integrity_sha256 = ws::integrity_sha256(envelope).value();
            const fs::path path =
                portable::sync::change_file_path(root, kSenders[sender], sequence, envelope.operation_id);
            must(static_cast<bool>(portable::write_workspace_document(root, kSenders[sender], path, envelope,
                                                                      portable::kChangeFileCap)),
                 "envelope");
        }
    }
}

// A fresh receiver for one iteration: its own copy of the migrated database and an empty managed
// root, with layouts and manifest in place. The pool is declared after the two directories, so it
// is released before them.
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
        workspace.device_id = kReceiver;
        workspace.local_data_dir = dir.path();
        must(static_cast<bool>(portable::prepare_workspace_metadata_layout(root.path(), kReceiver)), "layout");
        // The senders share the receiver's root, so this one process plays all three devices and
        // write_envelopes can write as either sender.
        for (const std::string& sender : kSenders)
            must(static_cast<bool>(portable::prepare_workspace_metadata_layout(root.path(), sender)), "sender layout");
        ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, kWorkspace,
                                       "2026-01-01T00:00:00.000Z", 1};
        must(static_cast<bool>(portable::write_workspace_document(root.path(), kReceiver,
                                                                  portable::workspace_manifest_path(root.path()),
                                                                  manifest, portable::kSmallDocumentCap)),
             "manifest");
    }

    // Cycles until one applies nothing; the number applied.
    std::uint64_t cycles_until_quiet() {
        // The last cycle, which applies nothing, is part of the measured work. A cycle that
        // applies nothing while files are still waiting ends the loop too, so apply_envelopes
        // checks the returned total.
        std::uint64_t applied = 0;
        for (;;) {
            auto cycle = portable::sync::apply_incoming_changes(*pool, workspace);
            if (!cycle) {
                std::fprintf(stderr, "cycle failed: %s\n", cycle.error().log_text().c_str());
                std::exit(1);
            }
            // Setting the variable to any value, even an empty one, turns this on. It goes to
            // stderr and stays out of the results table.
            if (std::getenv("BENCH_DEBUG"))
                std::fprintf(stderr, "cycle applied %llu skipped %llu status %d\n",
                             (unsigned long long)cycle->applied_operations, (unsigned long long)cycle->skipped_records,
                             (int)cycle->workspace.status);
            if (cycle->applied_operations == 0) return applied;
            applied += cycle->applied_operations;
        }
    }
};

// Building the round and writing the files happen with the framework's timer paused. The function
// also keeps its own elapsed and CPU totals, which stop before the round is torn down, and main
// computes the ratios from these.
void apply_envelopes(benchmark::State& state, const char* key, int envelopes, int per_envelope) {
    double total = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Round round;
        write_envelopes(round.root.path(), envelopes, per_envelope);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = process_cpu_seconds();
        const std::uint64_t applied = round.cycles_until_quiet();
        cpu += process_cpu_seconds() - cpu_start;
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Operations are envelopes, not mutations, and there are two senders: 10 envelopes per
        // sender must give 20, whether each holds 1 or 512 lights.
        if (applied != static_cast<std::uint64_t>(2 * envelopes)) state.SkipWithError("not every envelope applied");
    }
    seconds_per_run[key] = total / static_cast<double>(state.iterations());
    cpu_seconds_per_run[key] = cpu / static_cast<double>(state.iterations());
}

void BM_ApplyTenThousandSingleMutationEnvelopes(benchmark::State& state) { apply_envelopes(state, "single", 5000, 1); }
// 2 senders * 10 envelopes * 512 mutations make 10,240 lights, slightly more than the 10,000 rows
// of the baseline it is compared with.
void BM_ApplyTwentyEnvelopesOf512(benchmark::State& state) { apply_envelopes(state, "batched", 10, 512); }

void insert_lights(benchmark::State& state, const char* key, bool one_transaction_each) {
    double total = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new database for each iteration, since the same light ids are inserted every time.
        Round round;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = process_cpu_seconds();
        // Inserts the half-open range [from, to) in one transaction. The statement is prepared
        // inside it, so the one-transaction-each case pays for 10,000 preparations as well as
        // 10,000 commits.
        const auto insert_range = [&](int from, int to) {
            return storage::run_in_immediate_transaction(*round.pool, [&](Connection& c) -> Result<void> {
                storage::Statement insert = VANTAREL_TRY(storage::prepare(
                    c,
                    "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES (?, ?, ?, ?, 1, 1)"));
                for (int i = from; i < to; ++i) {
                    // Yields the same ids and cells as write_envelopes: the parity of i is the
                    // sender and i / 2 its index. For i = 401 that is sender 1, index 200, so
                    // "light-1-000200" at x = 0, z = 1 + 100 = 101.
                    insert.bind(1, light_id(i % 2, i / 2))
                        .bind(2, kRoom)
                        .bind(3, i / 2 % 200)
                        .bind(4, i / 2 / 200 + 100 * (i % 2));
                    VANTAREL_TRY(storage::run(insert));
                    // SQLite refuses new bindings on a statement that has been stepped and not
                    // reset, so the next turn of the loop depends on this.
                    VANTAREL_TRY(storage::sql(insert.reset()));
                }
                return {};
            });
        };
        bool ok = true;
        if (one_transaction_each)
            for (int i = 0; i < 10'000 && ok; ++i) ok = static_cast<bool>(insert_range(i, i + 1));
        else
            ok = static_cast<bool>(insert_range(0, 10'000));
        cpu += process_cpu_seconds() - cpu_start;
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) state.SkipWithError("insert failed");
    }
    seconds_per_run[key] = total / static_cast<double>(state.iterations());
    cpu_seconds_per_run[key] = cpu / static_cast<double>(state.iterations());
}

void BM_InsertTenThousandLightsInOneTransaction(benchmark::State& state) { insert_lights(state, "one", false); }
void BM_InsertTenThousandLightsOneTransactionEach(benchmark::State& state) { insert_lights(state, "each", true); }

// 2,048 applied files on disk (1,024 per sender) and one new one: the cost of a quiet cycle.
void BM_CycleOverAppliedFilesAndOneNew(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Round round;
        write_envelopes(round.root.path(), 1024, 1);
        round.cycles_until_quiet();
        // One more file per sender, with sequence 1025 following the 1,024 already applied. That
        // makes two new envelopes, the number checked below.
        write_envelopes(round.root.path(), 1, 1, 1025);
        state.ResumeTiming();
        const double cpu_start = process_cpu_seconds();
        auto cycle = portable::sync::apply_incoming_changes(*round.pool, round.workspace);
        // Assigned rather than summed, which fits the single iteration registered for this case.
        // It records no elapsed time, so it appears in main's CPU list but in none of the ratios.
        cpu_seconds_per_run["quiet"] = process_cpu_seconds() - cpu_start;
        if (!cycle || cycle->applied_operations != 2) state.SkipWithError("the new envelopes were not applied");
    }
}

// Fixed iteration counts keep the framework from repeating these long cases to settle on a number
// of its own. Where the count is 3, the stored times are averages.
BENCHMARK(BM_ApplyTenThousandSingleMutationEnvelopes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyTwentyEnvelopesOf512)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertTenThousandLightsInOneTransaction)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertTenThousandLightsOneTransactionEach)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleOverAppliedFilesAndOneNew)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Gives 0.0 when either case did not run, for example because a benchmark filter left it out.
    // The count checks come first because operator[] would add a missing key with the value zero.
    const auto ratio = [](std::map<std::string, double>& of, const char* a, const char* b) {
        return of.count(a) && of.count(b) && of[b] > 0 ? of[a] / of[b] : 0.0;
    };
    for (auto& [key, seconds] : cpu_seconds_per_run)
        std::printf("process CPU %s: %.0f ms\n", key.c_str(), seconds * 1000);
    // Each entry pairs two keys of the result maps, so a key renamed in a benchmark must be
    // renamed here too. The goal is only printed; the exit status does not depend on it.
    const struct {
        const char* what;
        const char* ours;
        const char* anchor;
        const char* goal;
    } ratios[] = {{"single envelopes / one transaction", "single", "one", "40x"},
                  {"single envelopes / one transaction each", "single", "each", "4x"},
                  {"512-mutation envelopes / one transaction", "batched", "one", "10x"}};
    for (const auto& r : ratios)
        std::printf("ratio %s: %.1fx elapsed, %.1fx process CPU (goal <= %s)\n", r.what,
                    ratio(seconds_per_run, r.ours, r.anchor), ratio(cpu_seconds_per_run, r.ours, r.anchor), r.goal);
    return 0;
}
