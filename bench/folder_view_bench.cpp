// One folder-view page of a folder of 10,000 entries (the whole folder listed and sorted, one page
// registered, previews of its small images) against a plain directory listing of the same folder in
// the same run. The plain listing reads each entry's own metadata too, as the view must.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "native/folder_entries.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;

constexpr int kEntries = 10'000;

// 500 folders, then files of mixed names, a tenth of them small PNG-named files that get previews.
const fs::path& bench_folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "vantarel-folder-view-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        const fs::path root = pattern;
        for (int i = 0; i < kEntries; ++i) {
            const std::string stem = (i % 3 == 0 ? "Report " : i % 3 == 1 ? "photo_" : "Notes-") + std::to_string(i);
            if (i < 500) {
                fs::create_directory(root / ("Folder " + std::to_string(i)));
            } else if (i % 10 == 0) {
                std::ofstream(root / (stem + ".png"), std::ios::binary) << std::string(2'048, 'p');
            } else {
                std::ofstream(root / (stem + ".txt"), std::ios::binary) << "x";
            }
        }
        std::atexit([] { fs::remove_all(bench_folder()); });
        return root;
    }();
    return folder;
}

void BM_FolderViewPage(benchmark::State& state) {
    const fs::path& root = bench_folder();
    native::FolderEntryRegistry registry;
    std::atomic<std::uint64_t> counter{0};
    std::uint32_t page = 0;
    for (auto _ : state) {
        native::FolderViewRequest request;
        request.box_id = "bench-box";
        request.root = root;
        request.box_name = "Bench";
        request.page = page++ % 400;  // pages of folders, images and plain files alike
        request.generation = counter.fetch_add(1) + 1;
        auto view = native::build_folder_view_page(registry, counter, request);
        if (!view) state.SkipWithError("folder view failed");
        benchmark::DoNotOptimize(view);
    }
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_FolderViewPage)->Unit(benchmark::kMillisecond);

void BM_PlainDirectoryListing(benchmark::State& state) {
    const fs::path& root = bench_folder();
    for (auto _ : state) {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(root)) {
            benchmark::DoNotOptimize(fs::symlink_status(entry.path()));  // one lstat each, as the view does
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_PlainDirectoryListing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
