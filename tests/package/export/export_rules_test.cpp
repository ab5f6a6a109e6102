// The pure rules of an export: the proposed file name, the media type of included files, where the
// entities of a world go (world.json or chunk documents) and the integrity block that binds them.

#include <gtest/gtest.h>

#include <fstream>

#include "package/export/build_guide.hpp"
#include "package/export/export_checks.hpp"
#include "package/export/package_documents.hpp"
#include "package/package_integrity.hpp"
#include "package/spatial_chunks.hpp"
#include "support/temp_dir.hpp"
#include "util/sha.hpp"
#include "util/uuid.hpp"

namespace vantarel::package {
namespace {

// Each unsafe or blank character becomes one hyphen and runs are not merged: the colon and the
// space in `room: draft` give two. Spaces and dots at the ends are trimmed rather than replaced,
// so `"  . .  "` leaves nothing and falls back to `World`. The stem is cut at 60 characters before
// the extension is added. Unicode blanks count as blanks, while letters such as ö are kept.
TEST(ExportFileName, TheWorldNameBecomesASafeFileName) {
    const struct {
        std::string name, file;
    } cases[] = {
        {"My  room: draft?", "My--room--draft-.vantarel"},
        {std::string(80, 'a'), std::string(60, 'a') + ".vantarel"},
        {"  . .  ", "World.vantarel"},
        {"", "World.vantarel"},
        {"Plan .", "Plan.vantarel"},
        {"a\tb", "a-b.vantarel"},
        {"My room 2", "My-room-2.vantarel"},
        {"no\u00A0break\u3000wide", "no-break-wide.vantarel"},
        {"a/b\\c|d*e\"f<g>h", "a-b-c-d-e-f-g-h.vantarel"},
        {"K\u00F6ln", "K\u00F6ln.vantarel"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_export_file_name(c.name), c.file) << c.name;
}

// Only the text after the last dot of the last component counts, so `archive.tar.gz` is looked up
// as `gz` and the dot in the folder `k.d` is ignored. A leading dot starts a name, not an
// extension, which makes `.json` an unknown type. Whatever is not recognised becomes
// `application/octet-stream`.
TEST(ExportMediaTypes, ByTheLowerCasedExtensionOfTheLastComponent) {
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"content/k/Notes.MD", "text/plain"},
        {"content/k/a.txt", "text/plain"},
        {"content/k/clip.MP4", "video/mp4"},
        {"content/k/archive.tar.gz", "application/octet-stream"},
        {"content/k/README", "application/octet-stream"},
        {"content/k/.json", "application/octet-stream"},
        {"content/k.d/file", "application/octet-stream"},
        {"content/k/photo.JPEG", "image/jpeg"},
        {"content/k/a.webm", "video/webm"},
        {"content/k/a.wav", "audio/wav"},
        {"content/k/a.mp3", "audio/mpeg"},
        {"content/k/a.pdf", "application/pdf"},
        {"content/k/a.json", "application/json"},
        {"content/k/a.webp", "image/webp"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_media_type(c.path), c.type) << c.path;
    IncludedSourceEntry folder;
    folder.archive_path = "content/k/";
    folder.is_directory = true;
    // A folder has no bytes to hash, so it yields no integrity entry.
    EXPECT_FALSE(content_file_integrity_entry(folder));
}

// A level-1 manifest of `lights` lights on a 40 x 40 grid, chunked as an export chunks it.
records::world::WorldPackageManifest manifest_with(std::size_t lights) {
    records::world::WorldPackageManifest m;
    m.format = "vantarel.world-package";
    m.format_version = 5;
    m.min_reader_version = 5;
    m.profiles = std::vector{records::package::WorldProfile::Archive, records::package::WorldProfile::Web};
    m.conformance_level = records::package::ConformanceLevel::Level1;
    m.required_features = std::vector<std::string>{
        "stable-uuids",    "source-placeholders", "relative-asset-uris",  "sha256-assets",    "spatial-chunks",
        "external-chunks", "jcs-integrity",       "snapshot-root-digest", "world-deep-links", "conformance-levels"};
    m.optional_features = std::vector<std::string>{"poster-presentation", "world-portals"};
    m.extensions.emplace();
    m.metadata = records::package::WorldMetadataBlueprint{"Lights", {}, {}, {}, {}, "en", {}, {}};
    m.permissions = records::package::WorldPermissionsBlueprint{true, false, false, false, false, true};
    m.safety = records::package::WorldSafetyBlueprint{true, false, {"relative"}, false};
    auto& w = m.world;
    // The fixed world id feeds the entity ids and the chunks below, so repeated calls with the
    // same count build the same manifest. It must be set before either is derived, because both
    // dereference it.
    w.id = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
    w.room_id = "3f2504e0-4f89-41d3-9a0c-0305e82c3302";
    w.revision = 1;
    w.name = "Lights";
    w.grid_width = 40;
    w.grid_depth = 40;
    w.ceiling_color = w.floor_color = w.boundary_north_color = w.boundary_south_color = w.boundary_west_color =
        w.boundary_east_color = "#98A497";
    for (std::size_t i = 0; i < lights; ++i) {
        // Floor lines stand in for any entity: each one of its own, across two chunks.
        const auto n = static_cast<std::int32_t>(i);
        // The version 5 UUID is derived from the world id and the index, which makes it distinct
        // and repeatable. Rows hold 39 lines so that the far end stays within the 40-wide grid:
        // index 128 runs from (11, 3) to (12, 3), as 128 = 3 * 39 + 11.
        w.floor_lines.push_back({util::Uuid::new_v5(*util::Uuid::parse(*w.id), std::to_string(i)).to_string(), n % 39,
                                 n / 39, n % 39 + 1, n / 39, "#2563EB"});
    }
    w.poster_assets.emplace();
    // The chunks are computed from the entities present at this moment, so this has to follow the
    // loop; lines added later would belong to no chunk.
    w.spatial_chunks = *build_spatial_chunks(*w.id, SpatialEntities::of(w));
    return m;
}

TEST(ExportDocuments, ALevelOneWorldKeeps128EntitiesInlineAndChunks129) {
    // `prepare_package_documents` changes the manifest it is given, filling in the integrity block
    // and possibly emptying collections, so each half of the test builds its own.
    auto inline_world = manifest_with(128);
    const auto kept = prepare_package_documents(inline_world, {}, {});
    ASSERT_TRUE(kept) << kept.error().log_text();
    EXPECT_TRUE(kept->chunk_documents.empty());
    EXPECT_EQ(inline_world.world.floor_lines.size(), 128u);
    ASSERT_TRUE(inline_world.integrity);
    // The block exists even when the package has no separate files to bind; it then covers the
    // manifest alone.
    EXPECT_TRUE(inline_world.integrity->files.empty());
    EXPECT_TRUE(verify_world_package_integrity(inline_world));

    auto chunked = manifest_with(129);
    const auto moved = prepare_package_documents(chunked, {}, {});
    ASSERT_TRUE(moved) << moved.error().log_text();
    // Past the threshold all the lines leave the manifest, not just the one above 128.
    EXPECT_TRUE(chunked.world.floor_lines.empty());
    std::size_t with_anchors = 0;
    for (const auto& chunk : *chunked.world.spatial_chunks) {
        // The comparison adds 1 for each chunk that holds something. Empty chunks stay listed but
        // get no URI, since no document is written for them.
        with_anchors += !chunk.anchors.empty();
        EXPECT_EQ(chunk.uri.has_value(), !chunk.anchors.empty());
    }
    ASSERT_EQ(moved->chunk_documents.size(), with_anchors);
    ASSERT_EQ(with_anchors, 2u);
    for (const auto& document : moved->chunk_documents) {
        // The name is the hash of the document's own bytes, so any change to how a chunk is
        // serialised also changes its URI.
        EXPECT_EQ(document.uri, "chunks/sha256-" + util::sha256_hex(document.bytes) + ".json");
        // `rfind` with position 0 can match at the start alone, which makes this a prefix test.
        EXPECT_EQ(document.bytes.rfind(R"({"chunkId":")", 0), 0u) << document.bytes.substr(0, 40);
    }
    EXPECT_NE(moved->chunk_documents[0].uri, moved->chunk_documents[1].uri);
    // No sources are included here, so the bound files are exactly the two chunk documents.
    ASSERT_EQ(chunked.integrity->files.size(), 2u);
    EXPECT_TRUE(verify_world_package_integrity(chunked));
    const auto reread = records::world::WorldPackageManifest::from_json_bytes(moved->world_json);
    ASSERT_TRUE(reread);
    // The written bytes must describe the manifest as it stands after the call, with the emptied
    // collections, the chunk URIs and the integrity block. A field changed after serialising would
    // show up here.
    EXPECT_EQ(*reread, chunked);
}

TEST(ExportDocuments, BoundFilesThatOneCaseInsensitiveFolderCannotHoldAreRefused) {
    auto m = manifest_with(1);
    std::vector<IncludedSourceEntry> entries(2);
    entries[0].archive_path = "content/k/Photo.jpg";
    entries[1].archive_path = "content/k/photo.jpg";
    // Both entries carry the same digest, so the names are the only difference between them. They
    // are distinct as bytes and clash once case is ignored.
    for (auto& e : entries) e.sha256 = std::string(64, 'a');
    EXPECT_EQ(prepare_package_documents(m, entries, {}).error().kind(), ErrorKind::UnsafeWorldPackage);
    auto other = manifest_with(1);
    // Older versions remain readable, as the guide test below expects, but an export is prepared
    // for version 5 and refuses a manifest of version 4.
    other.format_version = 4;
    EXPECT_EQ(prepare_package_documents(other, {}, {}).error().kind(), ErrorKind::InvalidWorldPackage);
}

}  // namespace
}  // namespace vantarel::package

namespace vantarel::package {
namespace {

TEST(BuildGuide, FillsInTheIdentityTheBudgetsOfTheLevelAndTheOmissions) {
    auto m = manifest_with(1);
    // The id can be dropped only after `manifest_with` has used it. A world without one appears in
    // the guide as `legacy-world`.
    m.world.id.reset();
    m.world.grid_width = 37;
    m.world.grid_depth = 12;
    m.conformance_level = records::package::ConformanceLevel::Level2;
    m.content_mode = records::package::PackageContentMode::WithSources;
    // This is the one omission switched on, so the other omission lines checked below must read
    // `false`. A flag wired to the wrong line would be noticed.
    m.omissions.door_lock_answers_excluded = true;
    m.exported_at_utc_ms = 1'700'000'000'123;
    const std::string guide = render_build_guide(m);
    EXPECT_EQ(guide.rfind("# Vantarel World Standard build guide\n", 0), 0u);
    for (const char* line :
         {"This guide describes how to rebuild the world **Lights**.", "- permanent world UUID: `legacy-world`",
          "- conformance level: `level_2`", "- content mode: `with_sources`",
          "- exported at UTC Unix milliseconds: `1700000000123`",
          "`storageContainers`, `wallPosters` and `doorLocks`: 100000", "- ceiling-light records: 1024",
          "The world uses an integer X/Z floor grid of 37 by 12",
          "- The room is 37 x 12; all geometry is within bounds.", "- world password excluded: false",
          "- door lock answers excluded: true", "- native program targets excluded: false",
          "- cross-world portals require relinking: false", "versions 1 through 5; new exports use exactly 5"})
        EXPECT_NE(guide.find(line), std::string::npos) << line;
    // The sections in their order.
    std::size_t at = 0;
    // Each search begins where the previous heading was found, so a heading that exists but comes
    // too early is missed and fails. The check inside the loop is fatal because `npos` would be
    // useless as the next start.
    for (const char* heading :
         {"## Purpose and authority", "## Package files and local validation", "## Exact package limits",
          "## Exact ZIP and content rules", "## Exact JSON rules", "## Non-negotiable Vantarel rules",
          "## Coordinate system and world shell", "## Manifest collections", "## Complete runtime behavior",
          "## Deterministic build order", "## Validation checklist for an AI builder",
          "## Export-specific omissions"}) {
        const std::size_t found = guide.find(heading, at);
        ASSERT_NE(found, std::string::npos) << heading;
        at = found;
    }
    EXPECT_LE(guide.size(), 1'048'576u);
}

}  // namespace
}  // namespace vantarel::package

namespace vantarel::package {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the entries, so comparing the result checks the sequence as well as the set.
std::vector<std::string> archive_paths(const std::vector<IncludedSourceEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.archive_path);
    return out;
}

TEST(IncludedContent, TheWorkspaceRootLeavesOutOnlyItsOwnLocalWorldsFolder) {
    testing::TempDir dir;
    const fs::path root = dir / "Workspace";
    // The tree holds two folders of nearly the same name: one directly under the root, spelled
    // with capitals, and one nested in `b`. Only the first may be left out, and only when the
    // source is the workspace root.
    for (const char* folder : {"Local-Worlds/w", "b/local-worlds", "a", "empty"}) fs::create_directories(root / folder);
    std::ofstream(root / "b" / "local-worlds" / "kept.txt") << "kept";
    std::ofstream(root / "Local-Worlds" / "w" / "skipped.txt") << "skipped";
    std::ofstream(root / "a" / "Z.txt") << "z";
    std::ofstream(root / "a" / "B.txt") << "b";

    for (const bool is_root : {true, false}) {
        // Fresh entries and a fresh budget for each pass, because the collector adds to what it is
        // given.
        std::vector<IncludedSourceEntry> entries;
        IncludedContentBudget budget;
        const IncludedSourceContent source{
            "key", "content/key/Workspace", root, records::SourceKind::Directory, is_root, {}};
        ASSERT_TRUE(collect_included_source(source, entries, budget));
        // A folder's path ends in a slash and comes before its contents. Siblings are in byte
        // order, so the capital L of `Local-Worlds` sorts before `a`.
        std::vector<std::string> expected = {"content/key/Workspace/",
                                             "content/key/Workspace/Local-Worlds/",
                                             "content/key/Workspace/Local-Worlds/w/",
                                             "content/key/Workspace/Local-Worlds/w/skipped.txt",
                                             "content/key/Workspace/a/",
                                             "content/key/Workspace/a/B.txt",
                                             "content/key/Workspace/a/Z.txt",
                                             "content/key/Workspace/b/",
                                             "content/key/Workspace/b/local-worlds/",
                                             "content/key/Workspace/b/local-worlds/kept.txt",
                                             "content/key/Workspace/empty/"};
        // Removes positions 1 to 3: the folder, its subfolder `w` and the file in it. The root's
        // own entry at position 0 stays.
        if (is_root) expected.erase(expected.begin() + 1, expected.begin() + 4);
        EXPECT_EQ(archive_paths(entries), expected) << is_root;
        // The full tree has four files and seven folders, counting the root itself. Leaving out
        // the local worlds takes away one file and two folders, which gives 3 and 5, so skipped
        // items do not use up the budget.
        EXPECT_EQ(budget.file_count, is_root ? 3u : 4u);
        EXPECT_EQ(budget.directory_count, is_root ? 5u : 7u);
    }
}

TEST(IncludedContent, AFileSourceIsOneEntryAndAnEmptyFolderIsItsOwnEntry) {
    testing::TempDir dir;
    std::ofstream(dir / "notes.md") << "# notes";
    fs::create_directories(dir / "Empty");
    std::vector<IncludedSourceEntry> entries;
    IncludedContentBudget budget;
    ASSERT_TRUE(collect_included_source(
        {"f", "content/f/notes.md", dir / "notes.md", records::SourceKind::File, false, {}}, entries, budget));
    // The second source goes into the same list and budget, so its entry follows the file's, as it
    // would when several sources make up one package.
    ASSERT_TRUE(collect_included_source(
        {"e", "content/e/Empty", dir / "Empty", records::SourceKind::Directory, false, {}}, entries, budget));
    // The trailing slash is all that marks the empty folder in the archive; without an entry of
    // its own it would be lost, having no files to imply it.
    EXPECT_EQ(archive_paths(entries), (std::vector<std::string>{"content/f/notes.md", "content/e/Empty/"}));
    EXPECT_EQ(entries[0].sha256, util::sha256_hex(std::string_view("# notes")));
    EXPECT_EQ(entries[0].size_bytes, 7u);
    // A source whose kind changed, and a key that is no package key.
    EXPECT_EQ(collect_included_source({"f", "content/f/x", dir / "Empty", records::SourceKind::File, false, {}},
                                      entries, budget)
                  .error()
                  .kind(),
              ErrorKind::SourceChanged);
    // The folder and its kind are valid this time, so the space in the key is what has to be
    // refused, and with a different error kind from a changed source.
    EXPECT_EQ(collect_included_source(
                  {"bad key", "content/x/y", dir / "Empty", records::SourceKind::Directory, false, {}}, entries, budget)
                  .error()
                  .kind(),
              ErrorKind::InvalidWorldPackage);
}

}  // namespace
}  // namespace vantarel::package
