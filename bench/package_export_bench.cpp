// A world export with its sources against the system tool doing the same work in the same run: the
// content collection (every file read and hashed), the package documents, the archive written into the
// temporary file, flushed and read back through the package reader, and the publication, for a
// package-shaped tree (a world and about 100 MB in about 1,200 files), against `zip -r -q` of that tree.
// Prints both times and their ratio; the goal is at most 2.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "package/export/export_publication.hpp"
#include "package/export/included_content.hpp"
#include "package/export/package_documents.hpp"
#include "support/package_bench_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

void must_ok(const Result<void>& result, const char* what) {
    if (!result) {
        std::fprintf(stderr, "%s failed: %s\n", what, result.error().log_text().c_str());
        std::exit(1);
    }
}

// The world that shows the tree: one folder source on one box, its content included.
records::world::WorldPackageManifest world_of_tree(const std::string& source_key) {
    auto m = package::testing::valid_envelope(5);
    m.content_mode = records::package::PackageContentMode::WithSources;
    auto& w = m.world;
    for (std::string* color : {&w.ceiling_color, &w.floor_color, &w.boundary_north_color, &w.boundary_south_color,
                               &w.boundary_west_color, &w.boundary_east_color})
        *color = "#FFFFFF";
    w.poster_assets = std::vector<records::world::PosterAssetBlueprint>{};
    records::world::SourceBlueprint source;
    source.key = source_key;
    source.display_name = "tree";
    source.kind = records::SourceKind::Directory;
    source.uri = "content/" + source_key + "/tree";
    source.availability = records::world::SourceAvailability::Included;
    w.sources.push_back(source);
    records::world::SourceObjectBlueprint object;
    object.key = bench::key_of("object", 0);
    object.source_key = source.key;
    object.name = "tree";
    object.color = "#112233";
    w.objects.push_back(object);
    auto chunks = package::build_spatial_chunks(*w.id, package::SpatialEntities::of(w));
    bench::must(chunks, "chunks");
    w.spatial_chunks = *chunks;
    return m;
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("vantarel-export-bench-" + std::to_string(::getpid()));
    const fs::path tree = dir / "tree";
    fs::create_directories(tree / "sub");
    std::mt19937 random(7);
    std::string text(83'000, ' ');
    for (int i = 0; i < 1200; ++i) {
        for (char& c : text) c = static_cast<char>("abcdefghij klmnop\n"[random() % 18]);
        char name[32];
        std::snprintf(name, sizeof name, "%sf%05d.txt", i % 3 == 0 ? "sub/" : "", i);
        std::ofstream(tree / name, std::ios::binary) << text;
    }
    const std::string key = bench::key_of("source", 0);
    const auto manifest = world_of_tree(key);
    const std::optional<std::string> no_guide;

    // Best of three each, alternating, so that both sides meet the same load of a shared machine.
    double ours = 1e300, anchor = 1e300;
    for (int i = 0; i < 3; ++i) {
        const fs::path destination = dir / ("world" + std::to_string(i) + ".vantarel");
        ours = std::min(ours, seconds([&] {
                            package::IncludedSourceContent source{
                                key, "content/" + key + "/tree", tree, records::SourceKind::Directory, false, {}};
                            std::vector<package::IncludedSourceEntry> entries;
                            package::IncludedContentBudget budget;
                            must_ok(package::collect_included_source(source, entries, budget), "collection");
                            auto m = manifest;
                            auto documents = package::prepare_package_documents(m, entries, {});
                            bench::must(documents, "documents");
                            const std::vector<package::PosterAssetPayload> assets;
                            const package::PackageContents contents{
                                documents->world_json, documents->chunk_documents, entries, assets, no_guide, true};
                            bench::must(package::export_world_package(destination, contents), "export");
                        }));
        fs::remove(destination);
        const fs::path zipped = dir / ("zip" + std::to_string(i) + ".zip");
        anchor = std::min(
            anchor, seconds([&] { run("cd '" + dir.string() + "' && zip -r -q '" + zipped.string() + "' tree"); }));
        fs::remove(zipped);
    }
    std::printf("| %-58s | %8.3f s | %8.3f s | %5.2f |\n",
                "export with sources (collect, write, read back) vs zip -r -q", ours, anchor, ours / anchor);
    fs::remove_all(dir);
    return 0;
}
