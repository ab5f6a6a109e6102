// The package reader against the system tools doing comparable work in the same run: the version-5 pass
// over a package-shaped archive (world.json and about 100 MB in about 1,200 files) against `unzip -tq`
// of it; SHA-256 of 1 GiB through Sha256Hasher in 64 KiB blocks against `sha256sum`; the validation of a
// level_2 world of 100,000 entities against the strict parse of its world.json. Prints each time and
// the ratio to its anchor.
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "json/parse.hpp"
#include "package/package_fixtures.hpp"
#include "package/package_reader.hpp"
#include "package/spatial_chunks.hpp"
#include "package/world_validation.hpp"
#include "support/package_bench_support.hpp"
#include "util/sha.hpp"
#include "util/uuid.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
using bench::key_of;
using bench::must;
using bench::write_package;
using records::world::WorldPackageManifest;

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of three: the machine is shared, and the least disturbed run is the one to compare.
double best_of_three(const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) best = std::min(best, seconds(work));
    return best;
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

void row(const char* what, double ours, double anchor) {
    std::printf("| %-58s | %8.3f s | %8.3f s | %5.2f |\n", what, ours, anchor, ours / anchor);
}

// A level_2 world of 2,048 by 2,048 cells with 50,000 walls and 50,000 floor lines, in its chunks.
WorldPackageManifest large_world() {
    WorldPackageManifest m = package::testing::valid_envelope(5);
    m.conformance_level = records::package::ConformanceLevel::Level2;
    auto& w = m.world;
    w.grid_width = w.grid_depth = 2048;
    for (std::string* color : {&w.ceiling_color, &w.floor_color, &w.boundary_north_color, &w.boundary_south_color,
                               &w.boundary_west_color, &w.boundary_east_color})
        *color = "#FFFFFF";
    w.poster_assets = std::vector<records::world::PosterAssetBlueprint>{};
    for (int i = 0; i < 50'000; ++i) {
        records::world::SegmentBlueprint s;
        s.key = key_of("segment", i);
        s.grid_x = i % 2048;
        s.grid_z = 1 + 2 * (i / 2048);
        s.span = 1;
        s.color = s.negative_color = s.positive_color = "#C0C0C0";
        w.segments.push_back(std::move(s));
        w.floor_lines.push_back({key_of("line", i), i % 2048, 2 * (i / 2048), i % 2048 + 1, 2 * (i / 2048), "#000000"});
    }
    auto chunks = package::build_spatial_chunks(*w.id, package::SpatialEntities::of(w));
    must(chunks, "chunks");
    w.spatial_chunks = *chunks;
    return m;
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("vantarel-package-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::printf("| %-58s | %10s | %10s | %5s |\n|---|---|---|---|\n", "work", "ours", "anchor", "ratio");

    const fs::path package_path = dir / "package.vantarel";
    write_package(package_path, 1200, 83'000);
    must(package::load_and_validate_world_package(package_path), "package read");
    const double read =
        best_of_three([&] { must(package::load_and_validate_world_package(package_path), "package read"); });
    const double unzip = best_of_three([&] { run("unzip -tq '" + package_path.string() + "' > /dev/null"); });
    row("version-5 package, 1,200 files, ~100 MB vs unzip -tq", read, unzip);

    const fs::path big = dir / "gib.bin";
    std::ofstream(big).close();
    fs::resize_file(big, 1ull << 30);
    const double hashed = best_of_three([&] {
        std::ifstream in(big, std::ios::binary);
        std::vector<char> block(65536);
        util::Sha256Hasher hasher;
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
            hasher.update(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
        (void)hasher.finish();
    });
    const double sha256sum = best_of_three([&] { run("sha256sum '" + big.string() + "' > /dev/null"); });
    row("SHA-256 of 1 GiB, 64 KiB blocks vs sha256sum", hashed, sha256sum);

    const WorldPackageManifest world = large_world();
    must(package::validate_world_blueprint(world), "validation");
    const std::string text = world.to_pretty_json();
    const double validated = best_of_three([&] { must(package::validate_world_blueprint(world), "validation"); });
    const double parsed = best_of_three([&] {
        if (!json::parse(text)) std::exit(1);
    });
    row("validate a level_2 world of 100,000 entities vs its parse", validated, parsed);

    fs::remove_all(dir);
    return 0;
}
