// JSON core throughput against nlohmann-json and simdjson, all in one run over the same ~50 MB text shaped
// like world views (boxes, segments, posters: strings, integers, floats, nested arrays and objects).
//
//   vantarel_bench_json_bench [--size-mb=N] [--rounds=N] [--write-input=FILE] [google benchmark flags]
//
// The cases run in interleaved rounds; after the Google Benchmark table it prints the median MB/s per case
// and the ratios ours/nlohmann and ours/simdjson.

#include <benchmark/benchmark.h>

#include <simdjson.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json/parse.hpp"
#include "json/writer.hpp"

namespace {

using namespace vantarel::json;

std::size_t g_target_bytes = 50u << 20;
int g_rounds = 3;

struct Rng {
    std::uint64_t s = 0x9E3779B97F4A7C15ULL;
    std::uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
};

const char* const kColors[] = {"#8b5a2b", "#d9d9d9", "#ffffff", "#1e90ff", "#ffcc00", "#2e8b57"};
const char* const kSizes[] = {"small", "medium", "large", "wide"};
const char* const kWords[] = {
    "Quarterly", "report", "Photos",   "Caf\xC3\xA9", "notes",  "2024", "Budget", "\xE5\x9B\xBE\xE7\x89\x87",
    "draft",     "final",  "Vacation", "\"quoted\"",  "archive"};

std::string words(Rng& r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kWords[r.next() % (sizeof kWords / sizeof *kWords)];
    }
    return s;
}

// A float as positions and sizes hold them: half short (12.5), half full precision.
double coord(Rng& r) {
    if (r.next() & 1) return static_cast<double>(r.range(-400, 400)) / 4.0;
    return (r.unit() - 0.5) * 200.0;
}

template <class W>
void write_world(W& w, Rng& r, int index) {
    w.begin_object();
    w.key("id");
    w.string("world-" + std::to_string(index) + "-6f1c2e7a-4b1d-4c5e-9a3b-" + std::to_string(r.next() % 1000000));
    w.key("name");
    w.string(words(r, 3));
    w.key("revision");
    w.uinteger(r.next() % 100000);
    w.key("gridWidth");
    w.integer(r.range(8, 64));
    w.key("gridDepth");
    w.integer(r.range(8, 64));
    w.key("ceilingColor");
    w.string(kColors[r.next() % 6]);
    w.key("entryPose");
    w.begin_object();
    w.key("x");
    w.floating(coord(r));
    w.key("z");
    w.floating(coord(r));
    w.key("yaw");
    w.floating(r.unit() * 6.283185307179586);
    w.end_object();

    w.key("boxes");
    w.begin_array();
    for (int i = 0; i < 120; ++i) {
        w.begin_object();
        w.key("id");
        w.string("box-" + std::to_string(r.next() % 100000000));
        w.key("sourceId");
        w.string("src-" + std::to_string(r.next() % 1000));
        w.key("name");
        w.string(words(r, r.range(1, 4)));
        w.key("path");
        w.string("C:\\Users\\someone\\Documents\\" + words(r, 1) + "\\file_" + std::to_string(i) + ".pdf");
        w.key("color");
        w.string(kColors[r.next() % 6]);
        w.key("size");
        w.string(kSizes[r.next() % 4]);
        w.key("gridX");
        w.integer(r.range(-30, 30));
        w.key("gridY");
        w.integer(r.range(0, 3));
        w.key("gridZ");
        w.integer(r.range(-30, 30));
        w.key("rotationQuarterTurns");
        w.integer(r.range(0, 3));
        w.key("sizeBytes");
        w.uinteger(r.next() % 10000000000ULL);
        w.key("modifiedAtUtcMs");
        w.integer(1700000000000LL + static_cast<std::int64_t>(r.next() % 100000000000ULL));
        w.key("opacity");
        w.floating(static_cast<double>(r.range(0, 100)) / 100.0);
        w.key("tags");
        w.begin_array();
        for (int t = r.range(0, 3); t > 0; --t) w.string(kWords[r.next() % 13]);
        w.end_array();
        w.key("mounted");
        if (r.next() % 4 == 0) {
            w.begin_object();
            w.key("segmentKey");
            w.string("seg-" + std::to_string(r.next() % 1000));
            w.key("side");
            w.string((r.next() & 1) ? "positive" : "negative");
            w.end_object();
        } else {
            w.null();
        }
        w.end_object();
    }
    w.end_array();

    w.key("segments");
    w.begin_array();
    for (int i = 0; i < 60; ++i) {
        w.begin_object();
        w.key("id");
        w.string("seg-" + std::to_string(r.next() % 1000000));
        w.key("gridX");
        w.integer(r.range(-30, 30));
        w.key("gridZ");
        w.integer(r.range(-30, 30));
        w.key("orientation");
        w.string((r.next() & 1) ? "horizontal" : "vertical");
        w.key("kind");
        w.string((r.next() % 3) ? "wall" : "door");
        w.key("span");
        w.integer(r.range(1, 8));
        w.key("color");
        w.string(kColors[r.next() % 6]);
        w.key("label");
        if (r.next() & 1)
            w.string(words(r, 2));
        else
            w.null();
        w.key("points");
        w.begin_array();
        for (int p = r.range(2, 5); p > 0; --p) {
            w.begin_array();
            w.floating(coord(r));
            w.floating(coord(r));
            w.end_array();
        }
        w.end_array();
        w.key("hidden");
        w.boolean(r.next() % 5 == 0);
        w.end_object();
    }
    w.end_array();

    w.key("posters");
    w.begin_array();
    for (int i = 0; i < 30; ++i) {
        w.begin_object();
        w.key("id");
        w.string("poster-" + std::to_string(r.next() % 1000000));
        w.key("segmentId");
        w.string("seg-" + std::to_string(r.next() % 1000000));
        w.key("side");
        w.string((r.next() & 1) ? "positive" : "negative");
        w.key("kind");
        w.string((r.next() & 1) ? "website" : "image");
        w.key("title");
        w.string(words(r, r.range(2, 6)));
        w.key("websiteUrl");
        w.string("https://example.org/" + words(r, 1) + "/page?id=" + std::to_string(r.next() % 100000));
        w.key("presentation");
        w.begin_object();
        w.key("scale");
        w.floating(0.5 + r.unit());
        w.key("offsetX");
        w.floating(coord(r) / 100.0);
        w.key("offsetY");
        w.floating(coord(r) / 100.0);
        w.key("fit");
        w.string("contain");
        w.key("crop");
        w.begin_array();
        for (int c = 0; c < 4; ++c) w.floating(static_cast<double>(r.range(0, 1000)) / 1000.0);
        w.end_array();
        w.end_object();
        w.key("requiresUserRelink");
        w.boolean(false);
        w.end_object();
    }
    w.end_array();
    w.end_object();
}

const std::string& input() {
    static const std::string text = [] {
        CompactWriter w;
        Rng r;
        w.begin_object();
        w.key("format");
        w.string("vantarel-world-views");
        w.key("worlds");
        w.begin_array();
        for (int i = 0; w.text().size() < g_target_bytes; ++i) write_world(w, r, i);
        w.end_array();
        w.end_object();
        return w.take();
    }();
    return text;
}

const Document& parsed() {
    static const Document doc = [] {
        auto r = parse(input());
        if (!r) {
            std::fprintf(stderr, "generated input does not parse: %s\n", r.error().text().c_str());
            std::abort();
        }
        return std::move(*r);
    }();
    return doc;
}

const nlohmann::json& nlohmann_tree() {
    static const nlohmann::json j = nlohmann::json::parse(input());
    return j;
}

void BM_Ours_Parse(benchmark::State& state) {
    const std::string& text = input();
    for (auto _ : state) {
        auto r = parse(text);
        if (!r) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Nlohmann_Parse(benchmark::State& state) {
    const std::string& text = input();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Simdjson_Parse(benchmark::State& state) {
    const std::string& text = input();
    simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto doc = parser.parse(padded);
        if (doc.error()) state.SkipWithError("simdjson parse failed");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Ours_CompactWrite(benchmark::State& state) {
    const Document& doc = parsed();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = to_compact(doc.root());
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Nlohmann_Dump(benchmark::State& state) {
    const nlohmann::json& j = nlohmann_tree();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = j.dump();
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Ours_IndentedWrite(benchmark::State& state) {
    const Document& doc = parsed();
    std::size_t bytes = 0;
    for (auto _ : state) {
        IndentedWriter writer(ExponentForm::Signed);
        write_value(writer, doc.root());
        std::string out = writer.take();
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Ours_CanonicalWrite(benchmark::State& state) {
    const Document& doc = parsed();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = to_canonical(doc.root());
        bytes = out ? out->size() : 0;
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Ours_CompactEvents(benchmark::State& state) {
    // The path of the record writers: one event per value into a CompactWriter (no size estimate).
    const Document& doc = parsed();
    std::size_t bytes = 0;
    for (auto _ : state) {
        CompactWriter w;
        write_value(w, doc.root());
        std::string out = w.take();
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

struct Case {
    const char* name;
    void (*fn)(benchmark::State&);
};

// Registration order is run order: the cases run in rounds, so that a slow spell of the machine touches
// every case alike, and the summary takes the median of the rounds.
const Case kCases[] = {
    {"Ours_Parse", BM_Ours_Parse},
    {"Nlohmann_Parse", BM_Nlohmann_Parse},
    {"Simdjson_Parse", BM_Simdjson_Parse},
    {"Ours_CompactWrite", BM_Ours_CompactWrite},
    {"Nlohmann_Dump", BM_Nlohmann_Dump},
    {"Ours_CompactEvents", BM_Ours_CompactEvents},
    {"Ours_IndentedWrite", BM_Ours_IndentedWrite},
    {"Ours_CanonicalWrite", BM_Ours_CanonicalWrite},
};

// Collects seconds per iteration and bytes per iteration of every case for the ratio table.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> figures;  // case -> MB/s of each round
    Collector() : benchmark::ConsoleReporter(benchmark::ConsoleReporter::OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            std::string name = run.benchmark_name();
            name = name.substr(0, name.find('/'));
            figures[name].push_back(it->second.value / 1e6);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double median(const std::string& name) const {
        const auto it = figures.find(name);
        if (it == figures.end() || it->second.empty()) return 0.0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    const char* write_input = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-input=", 14) == 0) {
            write_input = argv[i] + 14;
            continue;
        }
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            g_rounds = std::max(1, std::atoi(argv[i] + 9));
            continue;
        }
        if (std::strncmp(argv[i], "--size-mb=", 10) == 0) {
            g_target_bytes = static_cast<std::size_t>(std::atof(argv[i] + 10) * (1 << 20));
            continue;
        }
        args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    const std::string& text = input();
    if (write_input != nullptr) {  // for profiling the cases outside this program
        std::FILE* f = std::fopen(write_input, "wb");
        if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) return 1;
        std::fclose(f);
        return 0;
    }
    std::printf("input: %.1f MB of world views (%zu bytes)\n", static_cast<double>(text.size()) / 1e6, text.size());
    (void)parsed();
    (void)nlohmann_tree();

    for (int round = 1; round <= g_rounds; ++round) {
        for (const Case& c : kCases) {
            const std::string name = std::string(c.name) + "/round:" + std::to_string(round);
            benchmark::RegisterBenchmark(name.c_str(), c.fn)->Unit(benchmark::kMillisecond)->MinTime(1.0);
        }
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\nmedian of %d rounds (CPU time)\n%-22s %10s\n", g_rounds, "case", "MB/s");
    for (const Case& c : kCases) std::printf("%-22s %10.1f\n", c.name, collector.median(c.name));
    const double ours_parse = collector.median("Ours_Parse");
    const double nl_parse = collector.median("Nlohmann_Parse");
    const double simd_parse = collector.median("Simdjson_Parse");
    const double ours_write = collector.median("Ours_CompactWrite");
    const double ours_events = collector.median("Ours_CompactEvents");
    const double nl_dump = collector.median("Nlohmann_Dump");
    std::printf("\nparse:         ours/nlohmann %.2fx (goal >= 10x), ours/simdjson %.2fx (goal >= 0.6x)\n",
                ratio(ours_parse, nl_parse), ratio(ours_parse, simd_parse));
    std::printf("compact write: ours/nlohmann %.2fx (goal >= 2x); event path ours/nlohmann %.2fx\n",
                ratio(ours_write, nl_dump), ratio(ours_events, nl_dump));
    return 0;
}
