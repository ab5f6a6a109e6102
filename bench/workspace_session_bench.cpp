// Reading a world's whole workspace session with 64 open items (the most a world may hold): 24
// pictures and 8 videos on boxes, 16 texts on the world's file box, 16 PDFs inside its folder box named
// by references. Every item is checked for availability, which asks the file system about the file
// sources and references. The baseline is the one query of the same 64 rows without any of that.
//
// Publishing the same session into this device's snapshot file, against writing the bytes of that file
// to a temporary sibling, flushing it and renaming it into place. The paired benchmark alternates one
// publication and one durable replacement of the same bytes, so that both meet the same load and the
// same state of the file system (each creates one file and replaces one), and reports both medians.
//
// The work runs on the database pool's thread as well as the caller's, so each benchmark also reports
// the whole process's processor time per call (`cpu_us`).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "portable/workspace_documents.hpp"
#include "storage/database/database.hpp"
#include "storage/workspace_session/workspace_session.hpp"
#include "support/storage_bench_support.hpp"
#include "use_cases/session_publication.hpp"
#include "use_cases/storage_startup.hpp"
#include "util/uuid.hpp"

namespace {
using namespace vantarel;
using namespace vantarel::storage;

struct SessionWorld {
    std::unique_ptr<LocalState> state;
    std::string world;
};

std::string first(DatabasePool& pool, const std::string& sql) {
    std::string out;
    bench::must(pool.run([&](Connection& c) -> SqlResult<void> {
        auto s = c.prepare(sql);
        if (!s) return Unexpected(std::move(s).error());
        auto row = s->step();
        if (!row) return Unexpected(std::move(row).error());
        if (*row) out = s->column_text(0);
        return {};
    }),
                "query");
    return out;
}

// The processor time of the whole process, every thread, in microseconds.
double process_cpu_us() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Reports the process's processor time per iteration of the loop that ran since `started`.
void report_process_cpu(benchmark::State& s, double started) {
    if (s.iterations() > 0) s.counters["cpu_us"] = (process_cpu_us() - started) / static_cast<double>(s.iterations());
}

SessionWorld& session_world() {
    static SessionWorld made = [] {
        const auto dir = bench::scratch_dir("vantarel-session-bench");
        const WorkspaceLayout layout = bench::workspace_layout_in(dir);
        bench::must(portable::prepare_workspace_metadata_layout(layout.managed_root, layout.device_id), "layout");
        auto started = use_cases::run_storage_startup(layout, false);
        bench::must(started, "start-up");
        SessionWorld w{std::make_unique<LocalState>(std::move(*started)), {}};
        DatabasePool& pool = *w.state->database;
        w.world = first(pool, "SELECT id FROM rooms ORDER BY sort_order, created_at LIMIT 1");
        const std::string where =
            "FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id WHERE b.room_id = '" + w.world + "'";
        const std::string folder_box = first(pool, "SELECT b.id " + where + " AND f.source_kind = 'directory' LIMIT 1");
        const std::string file_box = first(pool, "SELECT b.id " + where + " AND f.source_kind = 'file' LIMIT 1");
        const std::filesystem::path folder(
            first(pool, "SELECT CAST(f.locator_native AS TEXT) " + where + " AND b.id = '" + folder_box + "'"));
        std::string sql = "BEGIN;";
        auto item = [&](const std::string& kind, const std::string& object, const std::string& ref, const char* viewer,
                        int i) {
            sql +=
                "INSERT INTO workspace_items (id, room_id, item_kind, object_id, source_ref, content_type, title, "
                "presentation_mode, lifecycle_status, last_used_at, viewer_state_json, created_at, updated_at) VALUES ('" +
                util::Uuid::new_v7().to_string() + "', '" + w.world + "', '" + kind + "', '" + object + "', " + ref +
                ", 'x/y', 'Item " + std::to_string(i) + "', 'overlay', 'open', " + std::to_string(i) + ", '" + viewer +
                "', 1, 1);";
        };
        int n = 0;
        for (int i = 0; i < 24; ++i)
            item("image", i % 2 ? folder_box : file_box, "NULL", R"({"kind":"image","zoom":1})", n++);
        for (int i = 0; i < 8; ++i)
            item("local_video", file_box, "NULL",
                 R"({"kind":"local_video","positionSeconds":0,"volume":1,"muted":true,"paused":true})", n++);
        for (int i = 0; i < 16; ++i)
            item("text", file_box, "NULL",
                 R"({"kind":"text","viewMode":"source","scrollRatio":0,"zoomPercent":100,"dirty":false})", n++);
        for (int i = 0; i < 16; ++i) {
            const std::string name = "doc-" + std::to_string(i) + ".pdf";
            std::ofstream(folder / name) << "%PDF-1.4\n";
            const std::string ref = util::Uuid::new_v7().to_string();
            sql += "INSERT INTO workspace_source_refs VALUES ('" + ref + "', '" + folder_box + "', 'linux', CAST('" +
                   name + "' AS BLOB), 1);";
            item("pdf", folder_box, "'" + ref + "'", R"({"kind":"pdf","page":1,"scrollRatio":0,"zoomPercent":100})",
                 n++);
        }
        bench::exec(pool, sql + "COMMIT;");
        return w;
    }();
    return made;
}

void BM_LoadWorkspaceSessionView64(benchmark::State& s) {
    auto& w = session_world();
    const double started = process_cpu_us();
    for (auto _ : s) {
        auto view = load_workspace_session_view(*w.state, w.world);
        bench::must(view, "load");
        if (view->items.size() != 64) std::abort();
        benchmark::DoNotOptimize(view);
    }
    report_process_cpu(s, started);
}

void BM_SelectTheSameRows(benchmark::State& s) {
    auto& w = session_world();
    const double started = process_cpu_us();
    for (auto _ : s) {
        auto rows = run_on_pool(*w.state->database, [&](Connection& c) -> Result<int> {
            auto select =
                VANTAREL_TRY(prepare(c, "SELECT " + std::string(kWorkspaceItemColumns) +
                                            " FROM workspace_items WHERE room_id = ? ORDER BY last_used_at DESC"));
            select.bind(1, w.world);
            int count = 0;
            while (VANTAREL_TRY(step(select))) ++count;
            return count;
        });
        bench::must(rows, "select");
        benchmark::DoNotOptimize(rows);
    }
    report_process_cpu(s, started);
}

std::filesystem::path snapshot_file(const SessionWorld& w) {
    const auto& layout = *w.state->workspace_layout;
    return layout.metadata_root / "device-state" / layout.device_id / "sessions" / (w.world + ".json");
}

void BM_PublishWorkspaceSessionSnapshot64(benchmark::State& s) {
    auto& w = session_world();
    const double started = process_cpu_us();
    for (auto _ : s) bench::must(use_cases::publish_workspace_session_snapshot(*w.state, w.world), "publish");
    report_process_cpu(s, started);
    s.counters["bytes"] = static_cast<double>(std::filesystem::file_size(snapshot_file(w)));
}

// The baselines: the snapshot's bytes written to a temporary sibling, flushed and renamed into place, and
// the same made durable as the publication makes it, with the folder flushed after the rename (else a
// crash could bring back the old file).
struct PlainReplacement {
    std::string bytes;
    std::filesystem::path folder;
    std::filesystem::path target;
    std::filesystem::path temporary;

    explicit PlainReplacement(SessionWorld& w) {
        bench::must(use_cases::publish_workspace_session_snapshot(*w.state, w.world), "publish");
        std::stringstream text;
        text << std::ifstream(snapshot_file(w), std::ios::binary).rdbuf();
        bytes = text.str();
        folder = snapshot_file(w).parent_path();
        target = folder / "plain.json";
        temporary = folder / ".plain.partial";
    }

    void run(bool flush_folder) const {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
            std::abort();
        ::close(fd);
        if (std::rename(temporary.c_str(), target.c_str()) != 0) std::abort();
        if (!flush_folder) return;
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0 || ::fsync(dir) != 0) std::abort();
        ::close(dir);
    }
};

void write_flush_and_rename(benchmark::State& s, bool flush_folder) {
    const PlainReplacement plain(session_world());
    const double started = process_cpu_us();
    for (auto _ : s) plain.run(flush_folder);
    report_process_cpu(s, started);
    s.counters["bytes"] = static_cast<double>(plain.bytes.size());
}

void BM_WriteFlushAndRenameTheSameBytes(benchmark::State& s) { write_flush_and_rename(s, false); }
void BM_WriteFlushRenameAndFlushFolderTheSameBytes(benchmark::State& s) { write_flush_and_rename(s, true); }

// One publication, then one durable replacement of the same bytes, in turn; the medians of each and
// their ratio (the goal's figure) as counters. The iteration time is the pair's.
void BM_PublicationAgainstDurableReplacementInTurn(benchmark::State& s) {
    auto& w = session_world();
    const PlainReplacement plain(w);
    using Clock = std::chrono::steady_clock;
    std::vector<double> published;
    std::vector<double> replaced;
    for (auto _ : s) {
        const auto a = Clock::now();
        bench::must(use_cases::publish_workspace_session_snapshot(*w.state, w.world), "publish");
        const auto b = Clock::now();
        plain.run(true);
        const auto c = Clock::now();
        published.push_back(std::chrono::duration<double, std::micro>(b - a).count());
        replaced.push_back(std::chrono::duration<double, std::micro>(c - b).count());
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    if (published.empty()) return;
    const double p = median(published);
    const double r = median(replaced);
    s.counters["publish_us"] = p;
    s.counters["replace_us"] = r;
    s.counters["ratio"] = p / r;
}

BENCHMARK(BM_SelectTheSameRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFlushAndRenameTheSameBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFlushRenameAndFlushFolderTheSameBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PublishWorkspaceSessionSnapshot64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PublicationAgainstDurableReplacementInTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadWorkspaceSessionView64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
