// The room generated from a page that publishes no world: the room, both manifests and the package
// without pictures for a page at every list bound, against writing the same two files' bytes durably
// (the floor the builder cannot go below); and one oversized page picture made into a package PNG
// (decode, Lanczos resampling, PNG encoding) against gdk-pixbuf's plain decode of the same bytes.

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "internet/website/poster_images.hpp"
#include "internet/website/website_room.hpp"
#include "platform/durable_files.hpp"
#include "support/temp_dir.hpp"
#include "util/uuid.hpp"

namespace {
using namespace vantarel;
using namespace vantarel::internet::website;

// Passed to the builder twice, as this text and in parsed form; the parse result is dereferenced
// without a check, so the address must stay one that url::parse accepts.
constexpr std::string_view kAddress = "https://bench.test/page";

// The list lengths come from the library's own constants, so the page grows or shrinks with those
// bounds and the benchmark needs no edit when they change.
ConvertedPage full_page() {
    const ElementPalette colours{"#FFFFFF", "#111111", "#2563EB"};
    ConvertedPage page;
    page.title = "A page at every bound";
    page.description = std::string(280, 'd');
    page.palette = page.footer_palette = colours;
    for (std::size_t i = 0; i < kMaxPageSections; ++i)
        page.sections.push_back({"Section " + std::to_string(i), colours, std::string(480, 's'), 2});
    for (std::size_t i = 0; i < kMaxNavigationLinks; ++i)
        page.navigation_links.push_back(
            {"Door " + std::to_string(i), "https://bench.test/n" + std::to_string(i), colours});
    for (std::size_t i = 0; i < kMaxContentLinks; ++i)
        page.content_links.push_back(
            {"Link " + std::to_string(i), "https://bench.test/l" + std::to_string(i), colours});
    page.footer_text = std::string(480, 'f');
    return page;
}

// Writes 24 real files into the folder and returns records that point at them by path, so the
// folder must outlive the records.
std::vector<DownloadedPageMedium> files(const std::filesystem::path& folder) {
    std::vector<DownloadedPageMedium> media;
    for (int i = 0; i < 24; ++i) {
        DownloadedPageMedium m;
        m.title = "File " + std::to_string(i);
        m.asset_id = util::Uuid::new_v7().to_string();
        m.path = folder / ("asset-" + std::to_string(i) + ".pdf");
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before its record is stored.
        std::ofstream(m.path) << "%PDF-1.4";
        m.media_type = "application/pdf";
        // Must equal the length of the text written above: "%PDF-1.4" is 8 bytes.
        m.size = 8;
        m.kind = PageMediaKind::Document;
        m.detected = {records::InternetContentKind::Pdf, "application/pdf"};
        media.push_back(std::move(m));
    }
    return media;
}

void BM_RoomBothManifestsAndPackage(benchmark::State& state) {
    testing::TempDir dir;
    const auto page = full_page();
    const auto media = files(dir.path());
    const auto url = *url::parse(kAddress);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        auto world = build_website_fallback_world(dir.path(), kAddress, url, page, media, "http://m.localhost/");
        if (!world) state.SkipWithError("the room was not built");
        // Overwritten on each pass, so the counter reports the size of one build and not a sum.
        bytes = world->source_size + world->package_size;
        // Clears the package so that the next pass does not find the previous one; the removal
        // falls inside the measured time.
        std::filesystem::remove(dir / "generated-website-world.vantarel");
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_BaselineDurableWritesOfTheSameBytes(benchmark::State& state) {
    testing::TempDir dir;
    // Built once before the loop, only to learn the two sizes; the baseline then writes filler of
    // the same lengths.
    auto world = build_website_fallback_world(dir.path(), kAddress, *url::parse(kAddress), full_page(),
                                              files(dir.path()), "http://m.localhost/");
    const std::string document(world->source_size, 'j');
    const std::string package(world->package_size, 'z');
    for (auto _ : state) {
        // The first pass creates both files and later passes replace them. The second write is not
        // attempted if the first fails.
        if (!platform::replace_file_durably(dir / "a.json", document, 0600) ||
            !platform::replace_file_durably(dir / "b.vantarel", package, 0600))
            state.SkipWithError("write failed");
    }
}

// The picture is 10,000 by 500 pixels with 4 channels of 8 bits, about 20 MB once decoded, though
// its single opaque colour compresses to far less.
std::string wide_png() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 10'000, 500);
    gdk_pixbuf_fill(pixbuf, 0x3366CCFF);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    // The size is passed explicitly because PNG data contains zero bytes; the copy is made before
    // the buffer is freed.
    std::string out(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

void BM_PosterPictureFromWidePng(benchmark::State& state) {
    testing::TempDir dir;
    std::ofstream(dir / "wide.png", std::ios::binary) << wide_png();
    for (auto _ : state) {
        auto image = prepare_poster_image(dir / "wide.png", "image/png");
        if (!image) state.SkipWithError("no picture");
        benchmark::DoNotOptimize(image);
    }
}

void BM_BaselinePixbufDecodeOfTheSamePng(benchmark::State& state) {
    const std::string bytes = wide_png();
    for (auto _ : state) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
        // Closing tells the loader that no more data will come and completes the decode, so it
        // precedes the request for the pixbuf.
        gdk_pixbuf_loader_close(loader, nullptr);
        // The loader owns this pixbuf, so it is used before the loader is released and is not
        // unreferenced here.
        benchmark::DoNotOptimize(gdk_pixbuf_loader_get_pixbuf(loader));
        g_object_unref(loader);
    }
}

// Wall time is used because waiting for the disk does not show up in processor time.
BENCHMARK(BM_RoomBothManifestsAndPackage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineDurableWritesOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PosterPictureFromWidePng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselinePixbufDecodeOfTheSamePng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
