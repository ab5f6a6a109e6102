// A program window's preview: a 3840 × 2160 capture tested for content, resampled to 1920 × 1080,
// PNG-encoded and written as a base64 data URL, against zlib level 6 of a 1920 × 1080 RGBA image (the
// anchor: the cost of compressing one preview's pixels at all). The ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "native/portal/preview_image.hpp"

namespace {

using vantarel::platform::CapturedImage;

// What a desktop program looks like: flat panels, text-like strokes and a photo-like gradient area.
CapturedImage desktop_like(std::uint32_t width, std::uint32_t height) {
    CapturedImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    std::uint32_t seed = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            seed = seed * 1103515245u + 12345u;
            if (x < width / 4) {  // side panel
                p[0] = 40, p[1] = 44, p[2] = 52;
            } else if (y % 18 < 12 && (x / 3 + y / 18) % 5 != 0 && x < width * 3 / 4) {  // text lines
                const bool ink = ((seed >> 16) & 3) == 0;
                p[0] = ink ? 20 : 250, p[1] = ink ? 20 : 250, p[2] = ink ? 30 : 248;
            } else {  // picture area
                p[0] = static_cast<std::uint8_t>(x * 255 / width), p[1] = static_cast<std::uint8_t>(y * 255 / height),
                p[2] = static_cast<std::uint8_t>((seed >> 24) & 0x3f);
            }
            p[3] = 255;
        }
    }
    return image;
}

double preview_seconds = 0;
double anchor_seconds = 0;

void BM_PreviewOf4KCapture(benchmark::State& state) {
    const CapturedImage capture = desktop_like(3840, 2160);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const bool usable = vantarel::native::portal::capture_looks_usable(capture);
        auto url = vantarel::native::portal::encode_preview(capture, {1920, 1080});
        benchmark::DoNotOptimize(usable);
        bytes = url ? url->size() : 0;
        benchmark::DoNotOptimize(url);
    }
    state.counters["data_url_kB"] = static_cast<double>(bytes) / 1000.0;
}

void BM_Zlib6Of1080pRgba(benchmark::State& state) {
    const CapturedImage frame = desktop_like(1920, 1080);
    std::vector<Bytef> out(compressBound(frame.rgba.size()));
    for (auto _ : state) {
        uLongf length = out.size();
        compress2(out.data(), &length, frame.rgba.data(), frame.rgba.size(), 6);
        benchmark::DoNotOptimize(length);
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;  // means and deviations of repetitions
            // CPU time: on a shared machine the wall time mostly measures the neighbours.
            const double seconds = run.GetAdjustedCPUTime() / 1e3;  // milliseconds → seconds
            if (run.benchmark_name().find("Preview") != std::string::npos) preview_seconds = seconds;
            if (run.benchmark_name().find("Zlib") != std::string::npos) anchor_seconds = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_PreviewOf4KCapture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Zlib6Of1080pRgba)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (anchor_seconds > 0)
        std::printf("preview / zlib-6 anchor (CPU time): %.2f (goal at most 2.0)\n", preview_seconds / anchor_seconds);
    benchmark::Shutdown();
    return 0;
}
