/*
 * Builds a reproducible package file on disk: a manifest describing one included folder, then the
 * folder's generated text files. The manifest grows in steps that depend on each other: source and
 * object first, then the spatial chunks computed from them, then one integrity entry for each
 * file's finished text, then sealing and serialising. Only after that is the zip written, with
 * world.json as its first entry. A fixed random seed and name-based keys give the same texts and
 * keys on each run, so figures from different runs can be compared. A failed chunk build or zip
 * step ends the process.
 */
#pragma once
// The package-shaped archive the package benchmarks read and import: a version-5 package whose one
// included folder holds many text files, each bound by its integrity entry.

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "package/package_fixtures.hpp"
#include "package/spatial_chunks.hpp"
#include "util/sha.hpp"
#include "util/uuid.hpp"

namespace vantarel::bench {

namespace fs = std::filesystem;
using records::world::WorldPackageManifest;

template <class T>
void must(const Result<T>& result, const char* what) {
    if (!result) {
        std::fprintf(stderr, "%s failed: %s\n", what, result.error().log_text().c_str());
        std::exit(1);
    }
}

// Name-based, so the same kind and number give the same key in each run: key_of("object", 0)
// hashes the name "object0" within the fixed namespace.
inline std::string key_of(std::string_view kind, int i) {
    static const util::Uuid space = *util::Uuid::parse("6ba7b811-9dad-11d1-80b4-00c04fd430c8");
    return util::Uuid::new_v5(space, std::string(kind) + std::to_string(i)).to_string();
}

// A version-5 package: one included folder of `files` text files of `bytes` each.
inline void write_package(const fs::path& path, int files, std::size_t bytes) {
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
    // The chunks are computed from what `w` holds at this point, so the object has to be in place
    // already; one pushed later would be missing from them.
    auto chunks = package::build_spatial_chunks(*w.id, package::SpatialEntities::of(w));
    must(chunks, "chunks");
    w.spatial_chunks = *chunks;

    // The standard fixes mt19937's sequence, so seed 7 yields the same texts everywhere. The
    // alphabet below has 18 characters, hence % 18: indices 0 to 17, which leave out the literal's
    // closing zero byte.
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
        // Size and digest describe the text as it is now; changing `contents` after this would
        // leave its entry wrong.
        m.integrity->files.push_back({name, "text/plain", text.size(), util::sha256_hex(text)});
    }
    package::testing::seal(m);
    const std::string world_json = m.to_pretty_json();

    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // With a last argument of 0 libzip neither copies nor frees the data, and it reads it only in
    // zip_close. `world_json` and `contents` therefore have to stay alive and unchanged until
    // then.
    const auto add = [&](const std::string& name, const std::string& data) {
        zip_source_t* src = zip_source_buffer(zip, data.data(), data.size(), 0);
        if (!src || zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) std::exit(1);
    };
    add("world.json", world_json);
    // Entry names come from the integrity list itself, so file 7 is stored as
    // content/data/tree/f00007.txt, exactly as the manifest names it.
    for (int i = 0; i < files; ++i)
        add(m.integrity->files[static_cast<std::size_t>(i)].uri, contents[static_cast<std::size_t>(i)]);
    if (zip_close(zip) != 0) std::exit(1);
}

}  // namespace vantarel::bench
