// Internet-world loading against the system tools doing the same file work in the same run:
//  1. `install_internet_package` of a package-shaped archive (1,000 files, about 74 MB) into a fresh
//     session folder against `unzip -q` of the same archive followed by an fsync of every file (`sync`
//     with the file names). Goal: at most 1.3 times.
//  2. a chunk load of a world published as a document: nine chunks whose chunk documents are in the
//     HTTP cache, one of them showing a folder of 10,000 entries that the load catalogues afresh, against
//     `find -printf` over that folder. Goal: at most 4 times, for the folder as the session wrote it
//     (printed too: the same folder as another program's, every file classified from the disk).
// Prints both times of each and their ratio (best of five runs).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>

#include "internet/chunk_loading.hpp"
#include "internet/internet_sessions.hpp"
#include "internet/online_restrictions.hpp"
#include "internet/package_installation.hpp"
#include "internet/session_files.hpp"
#include "package/chunk_anchors.hpp"
#include "package/package_reader.hpp"
#include "support/package_bench_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
using namespace records::world;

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

std::shared_ptr<internet::InternetWorldService> make_service(const fs::path& dir) {
    return internet::prepare_internet_session_root(dir, util::LocalAccessGate::create(), internet::MediaSite{});
}

void installation(const fs::path& dir) {
    const fs::path archive = dir / "bench.vantarel";
    bench::write_package(archive, 1000, 74'000'000 / 1000);
    const auto service = make_service(dir);
    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < 5; ++round) {
        auto folder = service->create_session_folder();
        bench::must(folder, "session folder");
        const fs::path package = folder->path() / "world.vantarel";
        fs::copy_file(archive, package);
        const std::atomic<bool> cancel{false};
        ours = std::min(ours, seconds([&] {
                            bench::must(
                                internet::install_internet_package(
                                    folder->path(), package, "https://bench.test/w/index.vantarel", cancel, *service),
                                "install");
                        }));
        const fs::path out = dir / ("unzipped" + std::to_string(round));
        theirs = std::min(theirs, seconds([&] {
                              run("unzip -q '" + archive.string() + "' -d '" + out.string() + "'");
                              run("find '" + out.string() + "' -type f -print0 | xargs -0 sync");
                          }));
        fs::remove_all(out);
    }
    std::printf("of which reading and validating the package: %.3f s\n",
                seconds([&] { bench::must(package::read_world_package_source(archive), "read"); }));
    std::printf(
        "install_internet_package, 1,000 files / 74 MB: %.3f s; unzip -q + fsync per file: %.3f s; "
        "ratio %.2f (goal <= 1.3)\n",
        ours, theirs, ours / theirs);
}

// Nine chunks of 32 x 32 cells, each in a chunk document of its own with one box; the first chunk's box
// shows the folder `tree` below the session's package folder.
struct ChunkWorld {
    WorldPackageManifest manifest;
    std::vector<std::pair<std::string, std::string>> documents;  // digest, bytes
};

ChunkWorld chunk_world() {
    ChunkWorld out;
    WorldPackageManifest m = package::testing::valid_envelope(5);
    m.content_mode = records::package::PackageContentMode::WithSources;
    auto& w = m.world;
    w.grid_width = w.grid_depth = 96;
    SourceBlueprint source;
    source.key = bench::key_of("source", 0);
    source.display_name = "tree";
    source.kind = records::SourceKind::Directory;
    source.uri = "content/tree";
    source.availability = SourceAvailability::Included;
    w.sources.push_back(source);
    // The other boxes show a source the package left out, which has no tree.
    SourceBlueprint left_out = source;
    left_out.key = bench::key_of("source", 1);
    left_out.uri = "content/gone";
    left_out.availability = SourceAvailability::Placeholder;
    w.sources.push_back(left_out);
    for (int i = 0; i < 9; ++i) {
        SourceObjectBlueprint object;
        object.key = bench::key_of("object", i);
        object.source_key = i == 0 ? source.key : left_out.key;
        object.name = "tree";
        object.color = "#112233";
        object.grid_x = 5 + 32 * (i % 3);
        object.grid_z = 5 + 32 * (i / 3);
        w.objects.push_back(object);
    }
    auto chunks = package::build_spatial_chunks(*w.id, package::SpatialEntities::of(w));
    bench::must(chunks, "chunks");
    w.spatial_chunks = std::move(*chunks);
    m.integrity.emplace();
    m.integrity->algorithm = "sha256";
    m.integrity->canonicalization = "JCS-RFC8785";
    for (auto& chunk : *w.spatial_chunks) {
        WorldChunkDocument document;
        document.format = "vantarel.world-chunk";
        document.format_version = 5;
        document.world_id = *w.id;
        document.room_id = *w.room_id;
        document.chunk_id = chunk.id;
        for (const auto& object : w.objects)
            if (std::find(chunk.object_keys.begin(), chunk.object_keys.end(), object.key) != chunk.object_keys.end())
                document.objects.push_back(object);
        const std::string bytes = document.canonical_bytes();
        const std::string digest = util::sha256_hex(bytes);
        chunk.uri = "chunks/sha256-" + digest + ".json";
        chunk.media_type = std::string(kChunkDocumentMediaType);
        chunk.size_bytes = bytes.size();
        chunk.sha256 = digest;
        m.integrity->files.push_back({*chunk.uri, *chunk.media_type, bytes.size(), digest});
        out.documents.emplace_back(digest, bytes);
    }
    w.objects.clear();
    std::sort(m.integrity->files.begin(), m.integrity->files.end(),
              [](const auto& a, const auto& b) { return a.uri < b.uri; });
    package::testing::seal(m);
    out.manifest = std::move(m);
    return out;
}

void chunk_load(const fs::path& dir) {
    const auto service = make_service(dir);
    ChunkWorld world = chunk_world();
    {
        std::lock_guard hold(service->fetch_cache().lock);
        for (const auto& [digest, bytes] : world.documents)
            service->fetch_cache().cache.insert_body(
                digest, std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()), bytes.size());
    }
    auto folder = service->create_session_folder();
    bench::must(folder, "session folder");
    // The tree as a session that downloaded it wrote it.
    const fs::path tree = folder->path() / "package" / "content" / "tree";
    auto written = std::make_shared<internet::WrittenFiles>();
    const std::string entry = "entry";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(entry.data()), entry.size());
    for (int d = 0; d < 100; ++d)
        for (int f = 0; f < 99; ++f)
            bench::must(written->write(tree / ("d" + std::to_string(d)) / ("f" + std::to_string(f) + ".txt"), bytes),
                        "write");
    internet::InternetWorldSession session;
    session.session_id = util::Uuid::new_v7().to_string();
    session.session_folder = std::move(*folder);
    session.source_url = *url::parse("https://bench.test/w/world.json");
    for (const auto& chunk : *world.manifest.world.spatial_chunks) session.chunks.emplace(chunk.id, chunk);
    records::BoxDto portal;
    portal.id = util::Uuid::new_v7().to_string();
    portal.name = "Return portal";
    session.view.return_portal_id = portal.id;
    session.view.boxes.push_back(portal);
    session.package_document = world.manifest;
    session.written_files = written;
    const std::string id = session.session_id;
    bench::must(service->install_internet_session(std::move(session), std::nullopt), "install session");

    std::vector<std::string> all, others;
    for (const auto& chunk : *world.manifest.world.spatial_chunks) all.push_back(chunk.id);
    others.assign(all.begin() + 1, all.end());
    const internet::HttpsClient client{internet::HttpsClientOptions{}};
    // Once with the tree as the session wrote it, once as if another program had written every file,
    // which the catalogue then classifies from the disk.
    for (const bool recorded : {true, false}) {
        bench::must(service->write_session(id,
                                           [&](internet::InternetWorldSession& s) {
                                               s.written_files = recorded ? written : nullptr;
                                               return true;
                                           }),
                    "session");
        double ours = 1e9, theirs = 1e9;
        for (int round = 0; round < 5; ++round) {
            // The chunks without the tree first, so the timed load catalogues the tree again.
            bench::must(internet::load_internet_world_chunks(*service, &client, id, {others.front()}), "others");
            ours = std::min(ours, seconds([&] {
                                bench::must(internet::load_internet_world_chunks(*service, &client, id, all), "chunks");
                            }));
            theirs =
                std::min(theirs, seconds([&] { run("find '" + tree.string() + "' -printf '%s %p\\n' > /dev/null"); }));
        }
        std::printf(
            "load_internet_world_chunks, 9 cached chunk documents, 10,100-entry tree %s: %.4f s; find -printf: "
            "%.4f s; ratio %.2f%s\n",
            recorded ? "the session wrote" : "written by another program", ours, theirs, ours / theirs,
            recorded ? " (goal <= 4)" : "");
    }
}

}  // namespace

int main() {
    char pattern[] = "/tmp/vantarel-internet-load-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) return 1;
    const fs::path dir(made);
    installation(dir);
    chunk_load(dir);
    fs::remove_all(dir);
    return 0;
}
