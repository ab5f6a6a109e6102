// A 2 MB page with 2,000 links and 2,000 images converted directly and through the page-reading
// program, against the tree builder's plain parse and destroy of the same bytes in the same run.
// The goal: the direct conversion within 2x of the plain parse.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <string>

#include "internet/website/page_reading.hpp"
#include "internet/website/reader/page_conversion.hpp"

namespace {

using namespace vantarel;
using namespace vantarel::internet::website;

const url::Url kPageUrl = url::parse("https://www.example.org/catalogue/index.html").value();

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
    for (auto _ : state) {
        auto converted = convert_public_page(page, kPageUrl, {});
        benchmark::DoNotOptimize(converted);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ConvertPublicPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertThroughPageReader(benchmark::State& state) {
    const std::string& page = bench_page();
    const PageReader reader{VANTAREL_PAGE_READER};
    for (auto _ : state) {
        auto converted = reader.convert_public_page(page, kPageUrl, {}, nullptr);
        if (!converted || converted->sections.empty()) state.SkipWithError("the page reader gave the empty page");
        benchmark::DoNotOptimize(converted);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ConvertThroughPageReader)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
