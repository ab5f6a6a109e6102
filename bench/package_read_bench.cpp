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
#include "util/sha.hpp"
#include "util/uuid.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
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

template <class T>
void must(const Result<T>& result, const char* what) {
    if (!result) {
        std::fprintf(stderr, "%s failed: %s\n", what, result.error().log_text().c_str());
        std::exit(1);
    }
}

std::string key_of(std::string_view kind, int i) {
    static const util::Uuid space = *util::Uuid::parse("6ba7b811-9dad-11d1-80b4-00c04fd430c8");
    return util::Uuid::new_v5(space, std::string(kind) + std::to_string(i)).to_string();
}

void row(const char* what, double ours, double anchor) {
    std::printf("| %-58s | %8.3f s | %8.3f s | %5.2f |\n", what, ours, anchor, ours / anchor);
}

// A version-5 package: one included folder of `files` text files of `bytes` each.
void write_package(const fs::path& path, int files, std::size_t bytes) {
    WorldPackageManifest m = package::testing::valid_envelope(5);
    m.content_mode = records::package::PackageContentMode::WithSources;
    auto& w = m.world;
    for (std::string* color : {&w.ceiling_color, &w.floor_color, &w.boundary_north_color, &w.boundary_south_color,
                               &w.boundary_west_color, &w.boundary_east_color})
        *color = "#FFFFFF";
    w.poster_assets = std::vector<records::world::PosterAssetBlueprint>{};
    records::world::SourceBlueprint source;
    source.key = key_of("source", 0);
    source.display_name = "tree";
    source.kind = records::SourceKind::Directory;
    source.uri = "content/data/tree";
    source.availability = records::world::SourceAvailability::Included;
    w.sources.push_back(source);
    records::world::SourceObjectBlueprint object;
    object.key = key_of("object", 0);
    object.source_key = source.key;
    object.name = "tree";
    object.color = "#112233";
    w.objects.push_back(object);
    auto chunks = package::build_spatial_chunks(*w.id, package::SpatialEntities::of(w));
    must(chunks, "chunks");
    w.spatial_chunks = *chunks;

    std::mt19937 random(7);
    std::vector<std::string> contents(static_cast<std::size_t>(files), std::string(bytes, ' '));
    m.integrity.emplace();
    m.integrity->algorithm = "sha256";
    m.integrity->canonicalization = "JCS-RFC8785";
    for (int i = 0; i < files; ++i) {
        std::string& text = contents[static_cast<std::size_t>(i)];
        for (char& c : text) c = static_cast<char>("abcdefghij klmnop\n"[random() % 18]);
        char name[64];
        std::snprintf(name, sizeof name, "content/data/tree/f%05d.txt", i);
        m.integrity->files.push_back({name, "text/plain", text.size(), util::sha256_hex(text)});
    }
    package::testing::seal(m);
    const std::string world_json = m.to_pretty_json();

    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const auto add = [&](const std::string& name, const std::string& data) {
        zip_source_t* src = zip_source_buffer(zip, data.data(), data.size(), 0);
        if (!src || zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) std::exit(1);
    };
    add("world.json", world_json);
    for (int i = 0; i < files; ++i) add(m.integrity->files[static_cast<std::size_t>(i)].uri, contents[static_cast<std::size_t>(i)]);
    if (zip_close(zip) != 0) std::exit(1);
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
    const double read = best_of_three([&] { must(package::load_and_validate_world_package(package_path), "package read"); });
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
