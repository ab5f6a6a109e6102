// Folder worlds: planning time for the large shapes the planner must handle, and the folder scan of a
// generated 100,000-entry tree against `find -printf '%i %s %T@'` over the same tree in the same run (the
// tool a user would reach for to learn the same of every entry: its inode, size and time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "planning/folder_scan.hpp"
#include "planning/folder_world.hpp"

namespace {

using namespace vantarel::planning;
namespace fs = std::filesystem;

std::size_t add_node(ScannedFolderTree& t, std::string name, bool is_file, BoxSize size, FileCategory category) {
    ScannedNode n;
    n.source.display_name = std::move(name);
    n.is_file = is_file;
    n.size = size;
    n.category = category;
    n.modified_at = 1'600'000'000'000;
    t.nodes.push_back(std::move(n));
    return t.nodes.size() - 1;
}

// Entry sizes of a typical folder: mostly small files, some larger ones.
BoxSize size_of(std::size_t i) {
    static constexpr BoxSize kMix[] = {BoxSize::Normal, BoxSize::Normal, BoxSize::Normal, BoxSize::Wide,
                                       BoxSize::Normal, BoxSize::Deep,   BoxSize::Normal, BoxSize::Large};
    return kMix[i % 8];
}

ScannedFolderTree folders_tree(std::size_t folders, std::size_t entries) {
    ScannedFolderTree t;
    t.world_name = "bench";
    for (std::size_t f = 0; f < folders; ++f) {
        ScannedRoom room;
        room.name = "folder " + std::to_string(f);
        room.folder_node = add_node(t, room.name, false, BoxSize::Deep, FileCategory::Document);
        room.dominant_category = static_cast<FileCategory>(f % 13);
        for (std::size_t e = 0; e < entries; ++e)
            room.child_nodes.push_back(
                add_node(t, room.name + " file " + std::to_string(e), true, size_of(e + f), FileCategory::Image));
        t.rooms.push_back(std::move(room));
    }
    return t;
}

ScannedFolderTree top_files_tree(std::size_t files) {
    ScannedFolderTree t;
    t.world_name = "bench";
    for (std::size_t i = 0; i < files; ++i)
        t.top_level_files.push_back(add_node(t, "file " + std::to_string(i), true, BoxSize::Normal, FileCategory::Pdf));
    return t;
}

void plan(benchmark::State& state, const ScannedFolderTree& tree) {
    std::string outcome;
    for (auto _ : state) {
        auto result = plan_folder_world(tree, 1'700'000'000'000);  // a fresh memo every run
        outcome = result ? std::to_string(result->grid_width) + "x" + std::to_string(result->grid_depth) + ", " +
                               std::to_string(result->room_count) + " rooms"
                         : std::string(result.error().name());
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(outcome);
}

void BM_Plan234FoldersOf50(benchmark::State& state) { plan(state, folders_tree(234, 50)); }
void BM_PlanOneFolderOf10000(benchmark::State& state) { plan(state, folders_tree(1, 10'000)); }
void BM_Plan1248TopLevelFiles(benchmark::State& state) { plan(state, top_files_tree(1'248)); }
BENCHMARK(BM_Plan234FoldersOf50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlanOneFolderOf10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Plan1248TopLevelFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// 50 top-level folders x 20 subfolders x 98 files, plus the folders: 99,050 entries.
class GeneratedTree {
public:
    GeneratedTree() {
        std::string pattern = (fs::temp_directory_path() / "vantarel-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        base_ = pattern;
        root_ = base_ / "Scan Root";
        for (int a = 0; a < 50; ++a)
            for (int b = 0; b < 20; ++b) {
                const fs::path dir = root_ / ("top " + std::to_string(a)) / ("sub " + std::to_string(b));
                fs::create_directories(dir);
                for (int c = 0; c < 98; ++c) {
                    const std::string name = (dir / ("file " + std::to_string(c) + (c % 3 ? ".txt" : ".png"))).string();
                    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
                    if (fd < 0 || ::write(fd, "x", c % 2) < 0) std::abort();
                    ::close(fd);
                }
            }
    }
    ~GeneratedTree() { fs::remove_all(base_); }
    const fs::path& root() const { return root_; }

private:
    fs::path base_, root_;
};

GeneratedTree& generated_tree() {
    static GeneratedTree tree;
    return tree;
}

// What the scan must learn of every entry, through find: the walk without following links, and the inode,
// size and modification time of each entry, written to nowhere.
void find_walk(const fs::path& root) {
    const std::string command = "find '" + root.string() + "' -printf '%i %s %T@\\n' > /dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
}

void BM_ScanFolderTree100k(benchmark::State& state) {
    const fs::path& root = generated_tree().root();
    for (auto _ : state) {
        auto tree = scan_folder_tree(root.string(), false);
        if (!tree) state.SkipWithError("scan failed");
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(BM_ScanFolderTree100k)->Unit(benchmark::kMillisecond)->UseRealTime();

double seconds(auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The figure to watch: scan time over find's time, interleaved rounds on a warm cache, medians.
    const fs::path& root = generated_tree().root();
    std::vector<double> scan, walk;
    for (int round = 0; round < 5; ++round) {
        scan.push_back(seconds([&] { benchmark::DoNotOptimize(scan_folder_tree(root.string(), false)); }));
        walk.push_back(seconds([&] { find_walk(root); }));
    }
    std::sort(scan.begin(), scan.end());
    std::sort(walk.begin(), walk.end());
    std::printf("folder scan %.1f ms, find -printf %.1f ms, ratio scan/find %.2f (goal <= 1.0)\n", scan[2] * 1e3,
                walk[2] * 1e3, scan[2] / walk[2]);
    benchmark::Shutdown();
    return 0;
}
