// A 2 MB page with 2,000 links and 2,000 images converted directly and through the page-reading
// program, against the tree builder's plain parse and destroy of the same bytes in the same run.
// The goals: the direct conversion within 2x of the plain parse; page to world (the page-reading
// program, the room, both manifests and the package without pictures) within 3x.
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "internet/https_client.hpp"
#include "internet/website/page_reading.hpp"
#include "internet/website/reader/page_conversion.hpp"
#include "internet/website/website_fetch.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace vantarel;
using namespace vantarel::internet::website;

const url::Url kPageUrl = url::parse("https://www.example.org/catalogue/index.html").value();

// Processor time of this process and of its ended children, in milliseconds: on a shared machine the
// wall time of a case that runs a program mostly measures the queue for a processor.
double processor_ms() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        for (const timeval& t : {usage.ru_utime, usage.ru_stime})
            total += static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    }
    return total;
}

// Reports the processor time per round, the page-reading program's included.
struct ProcessorTime {
    benchmark::State& state;
    double start = processor_ms();
    ~ProcessorTime() {
        state.counters["cpu_ms_with_children"] =
            (processor_ms() - start) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    }
};

const std::string& bench_page() {
    static const std::string page = [] {
        std::string html =
            "<!doctype html><html><head><title>Catalogue of many things</title>"
            "<meta name=description content='A long catalogue page'><meta name=theme-color content='#336699'>"
            "<style>body{background:#FAFAFA;color:#202020} .card{background-color:#FFFFFF} nav a{color:#003366}"
            " .card h2{color:#112233} footer{background:#222222;color:#EEEEEE}</style></head><body>"
            "<header><nav class=main-menu>";
        for (int i = 0; i < 8; ++i)
            html += "<a href='/section/" + std::to_string(i) + "'>Section " + std::to_string(i) + "</a>";
        html += "</nav></header><main>";
        for (int i = 0; i < 2'000; ++i) {
            const std::string n = std::to_string(i);
            html += "<div class=card id=item-" + n + "><h2>Item number " + n + "</h2><p>The description of item " + n +
                    ", with enough words to read like a real catalogue entry that a visitor might skim through "
                    "before following its link to the page of its own.</p><img src='/images/item-" +
                    n + ".jpg' alt='Photo of item " + n + "' srcset='/images/item-" + n +
                    "@2x.jpg 2x'><a href='/items/" + n + "' title='Open item " + n + "'>Read more about item " + n +
                    "</a>"
                    "<ul><li>Size: medium and comfortable</li><li>Colour: a pleasant shade</li></ul></div>";
        }
        html += "</main><footer class=site-footer>Copyright the catalogue</footer></body></html>";
        while (html.size() < 2'000'000) html.insert(html.size() - 14, "<p>Padding paragraph text.</p>");
        return html;
    }();
    return page;
}

void BM_GumboParseAndDestroy(benchmark::State& state) {
    const std::string& page = bench_page();
    const ProcessorTime timed{state};
    for (auto _ : state) {
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = 0;
        GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
        benchmark::DoNotOptimize(output);
        gumbo_destroy_output(&options, output);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_GumboParseAndDestroy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertPublicPage(benchmark::State& state) {
    const std::string& page = bench_page();
    const ProcessorTime timed{state};
    for (auto _ : state) {
        auto converted = convert_public_page(PageDocument::parse(page), kPageUrl, {});
        benchmark::DoNotOptimize(converted);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ConvertPublicPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertThroughPageReader(benchmark::State& state) {
    const std::string& page = bench_page();
    const ProcessorTime timed{state};
    const PageReader reader{VANTAREL_PAGE_READER};
    for (auto _ : state) {
        auto converted = reader.read_public_page(
            page, kPageUrl, [](std::span<const std::string>) { return std::vector<FetchedStyleSheet>(); }, nullptr);
        if (!converted || converted->sections.empty()) state.SkipWithError("the page reader gave the empty page");
        benchmark::DoNotOptimize(converted);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ConvertThroughPageReader)->Unit(benchmark::kMillisecond)->UseRealTime();

// Page to world: what the internet-world load does with a page once its bytes are in (its fetch stops at
// 1 MiB, so the bytes are handed over here): one run of the page-reading program (the page parsed, its
// style sheets named and fetched, the page converted), the media downloads, the room, both manifests and
// the package. The client reaches no
// address, so every download fails at once and the package holds no pictures.
void BM_PageToWorld(benchmark::State& state) {
    const std::string& page = bench_page();
    internet::HttpsClientOptions unreachable;
    unreachable.resolver = [](std::string_view, std::uint16_t) -> Result<std::vector<internet::IpAddress>> {
        return fail(ErrorKind::InternetWorldNetwork);
    };
    const WebsiteFetchServices services{std::make_shared<const internet::HttpsClient>(std::move(unreachable)),
                                        program_page_reading(VANTAREL_PAGE_READER), "http://vantarel-media.localhost/"};
    const std::atomic<bool> cancel{false};
    testing::TempDir dir;
    const auto folder = dir / "session";
    std::uint64_t file_bytes = 0;
    const ProcessorTime timed{state};
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        std::vector<std::uint8_t> bytes(page.begin(), page.end());
        state.ResumeTiming();
        auto world = build_website_page_world(services, std::move(bytes), kPageUrl, kPageUrl.href(), folder, cancel);
        if (!world || !world->view.room.name.starts_with("Catalogue"))
            state.SkipWithError("the page gave no world, or the page reader gave the empty page");
        else
            file_bytes = world->source_size + world->package_size;
    }
    state.counters["file_bytes"] = static_cast<double>(file_bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_PageToWorld)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
