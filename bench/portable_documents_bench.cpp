// Reading a workspace document (file checks, bounded read, the strict parse with its size and nesting
// walk, the record's strict reader) against the JSON core's plain parse of the same bytes already in
// memory, in one run: a change file near its 4 MiB cap and a checkpoint near its 32 MiB cap.
//
//   vantarel_bench_portable_documents_bench [google benchmark flags]
//
// After the table it prints the ratio read/parse for each document (goal: at most 2.5x).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "json/parse.hpp"
#include "portable/workspace_documents.hpp"
#include "records/workspace/change_envelope.hpp"
#include "records/workspace/checkpoint.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace ws = vantarel::records::workspace;
using namespace vantarel;

// Serves as both the device id and the vector clock key in each document, so the two stay in step.
const std::string kDevice = "0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10";

// Builds one entry as compact JSON; the modulo terms vary the grid position, so i = 100 gives
// gridX 20 and gridZ 15. The 120-character note is padding: changing its length shifts the size of
// both documents against their caps.
std::string payload_text(int i) {
    return R"({"name":"Box )" + std::to_string(i) + R"( Quarterly report","gridX":)" + std::to_string(i % 40) +
           R"(,"gridZ":)" + std::to_string(i % 17) +
           R"(,"rotation":1,"color":"#8b5a2b","height":1.25,)"
           R"("tags":["photos","2024","archive"],"notes":")" +
           std::string(120, 'n') + R"("})";
}

// The parse result is dereferenced without a check, so payload_text must keep yielding valid JSON
// for any i.
json::Tree payload(int i) { return json::Tree(*json::parse(payload_text(i))); }

std::string change_file_text() {
    ws::ChangeEnvelope e;
    e.format = std::string(ws::kChangeEnvelopeFormat);
    e.schema_version = e.protocol_version = 1;
    e.workspace_id = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
    e.operation_id = "2c1d0e9f-8a7b-4c6d-9e5f-4a3b2c1d0e9f";
    e.device_id = kDevice;
    e.sequence = e.lamport_clock = 1;
    e.vector_clock[kDevice] = 1;
    e.created_at = "2026-03-01T09:15:00.250Z";
    // 512 mutations, each payload a list of entries, up to just under the cap.
    for (int i = 0; i < 512; ++i) {
        std::string text = "[";
        // The comma goes before every entry but the first, and the closing bracket is added at the
        // parse below. With 18 entries per mutation the numbers i * 100 + j never overlap:
        // mutation 3 holds 300 to 317.
        for (int j = 0; j < 18; ++j) text += (j ? "," : "") + payload_text(i * 100 + j);
        e.mutations.push_back(
            {ws::MutationKind::Upsert, "box", "box-" + std::to_string(i), json::Tree(*json::parse(text + "]"))});
    }
    e.integrity_sha256 = std::string(64, '0');
    return *ws::to_indented_finite(e);
}

std::string checkpoint_text() {
    ws::WorkspaceCheckpoint c;
    c.format = "vantarel.workspace-checkpoint";
    c.schema_version = c.protocol_version = 1;
    c.workspace_id = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
    c.checkpoint_id = "3c1d0e9f-8a7b-4c6d-9e5f-4a3b2c1d0e9f";
    c.device_id = kDevice;
    c.sequence = 100;
    c.vector_clock[kDevice] = 100;
    c.created_at = "2026-03-01T09:15:00.250Z";
    // Each entity carries a single entry, not a list, so here the size is governed by the entity
    // count.
    for (int i = 0; i < 52'000; ++i)
        c.entities.push_back(
            {"box", "box-" + std::to_string(i), payload(i), 7, kDevice, "4c1d0e9f-8a7b-4c6d-9e5f-4a3b2c1d0e9f"});
    c.integrity_sha256 = std::string(64, '0');
    return *ws::to_indented_finite(c);
}

// One input in both its forms: `text` is parsed straight from memory, and the same bytes are
// written to `file` for the bounded read, which is given `cap`.
struct Document {
    std::string name;
    std::string text;
    std::size_t cap;
    fs::path file;
};

testing::TempDir& folder() {
    static testing::TempDir dir;
    return dir;
}

// The static is built on the first call, so the costly text is generated once and both benchmarks
// of the pair work on identical bytes.
Document& change_file() {
    static Document d{"change file", change_file_text(), portable::kChangeFileCap, folder() / "change.json"};
    return d;
}
Document& checkpoint() {
    static Document d{"checkpoint", checkpoint_text(), portable::kCheckpointFileCap, folder() / "checkpoint.json"};
    return d;
}

// Time per iteration by benchmark name, in the unit the benchmark is registered with (milliseconds
// here). Only ratios are taken from it, so the two halves of a pair must share a unit.
std::map<std::string, double> g_seconds;

template <class T>
void read_document(benchmark::State& state, Document& d) {
    {
        // The library may call this function several times while settling the iteration count, so
        // the file is truncated and rewritten each time. The inner scope closes the stream, which
        // flushes it, before the first read.
        std::ofstream out(d.file, std::ios::binary | std::ios::trunc);
        out << d.text;
    }
    for (auto _ : state) {
        auto read = portable::read_workspace_document<T>(d.file, d.cap);
        if (!read) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError(read.error().log_text().c_str());
            break;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
}

void plain_parse(benchmark::State& state, Document& d) {
    for (auto _ : state) {
        // The result is destroyed at the end of each pass, so releasing it is timed too, as it is
        // in read_document.
        auto doc = json::parse(d.text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
}

class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // A repeated name overwrites the earlier value, so with repetitions the last one counts.
        for (const Run& run : runs) g_seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The names must stay "read " or "parse " plus the document names listed after the run, since
    // the ratios are looked up by them. Options such as UseRealTime extend the reported name and
    // would break the match.
    benchmark::RegisterBenchmark("read change file", [](benchmark::State& s) {
        read_document<ws::ChangeEnvelope>(s, change_file());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("parse change file", [](benchmark::State& s) {
        plain_parse(s, change_file());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read checkpoint", [](benchmark::State& s) {
        read_document<ws::WorkspaceCheckpoint>(s, checkpoint());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("parse checkpoint", [](benchmark::State& s) {
        plain_parse(s, checkpoint());
    })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    // Building both documents here keeps that work ahead of all the benchmarks, whatever filter is
    // given.
    std::printf("change file %zu bytes (cap %zu), checkpoint %zu bytes (cap %zu)\n", change_file().text.size(),
                portable::kChangeFileCap, checkpoint().text.size(), portable::kCheckpointFileCap);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    for (const char* name : {"change file", "checkpoint"}) {
        const double read = g_seconds[std::string("read ") + name];
        const double parse = g_seconds[std::string("parse ") + name];
        // A parse benchmark that was filtered out reads as 0 from the map, so its ratio is left
        // out. A read of 50 ms against a parse of 25 ms prints 2.00x.
        if (parse > 0) std::printf("%s: read/parse %.2fx (goal <= 2.5x)\n", name, read / parse);
    }
    benchmark::Shutdown();
    return 0;
}
