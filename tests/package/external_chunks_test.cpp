/*
 * Builds world manifests whose spatial chunks live as separate JSON documents in a zip archive,
 * then checks that reading them back either merges their lights or fails with the right text. A
 * test makes a document, takes its canonical bytes, declares those bytes in the manifest, puts
 * them (or something else) in the archive, and calls the fixture's read. The bytes link the steps:
 * the name, size and digest in the manifest are derived from them, so a document must have its
 * final form before it is declared.
 */
#include "package/external_chunks.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "package/package_fixtures.hpp"
#include "package/version_requirements.hpp"
#include "support/raw_zip_writer.hpp"
#include "support/temp_dir.hpp"
#include "util/sha.hpp"

namespace vantarel::package {
namespace {

using records::world::WorldChunkDocument;
using records::world::WorldPackageManifest;

// Lets a unique_ptr own the archive. zip_discard closes it without writing anything back, which
// fits an archive opened read-only, and unique_ptr skips the call when zip_open returned null.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Copies the ids from the manifest so that the document matches the chunk at this position. The
// manifest must already hold a world id, a room id and a chunk at the index: the optionals are
// dereferenced unchecked, and at() throws when the index is out of range.
WorldChunkDocument document_of(const WorldPackageManifest& m, std::size_t chunk, std::string light_key) {
    WorldChunkDocument d;
    d.format = "vantarel.world-chunk";
    d.format_version = 5;
    d.world_id = *m.world.id;
    d.room_id = *m.world.room_id;
    d.chunk_id = m.world.spatial_chunks->at(chunk).id;
    records::world::LightBlueprint light;
    // The key is the one thing that tells two documents' lights apart, so tests can see from it
    // which document a merged light came from.
    light.key = std::move(light_key);
    d.lights.push_back(light);
    return d;
}

// Declares chunk `index` as the external document `bytes` (with its integrity entry).
void declare(WorldPackageManifest& m, std::size_t index, const std::string& bytes) {
    auto& chunk = m.world.spatial_chunks->at(index);
    // One digest feeds the chunk, its URI and the integrity entry, so the three agree until a test
    // changes one of them.
    const std::string digest = util::sha256_hex(bytes);
    chunk.sha256 = digest;
    chunk.uri = "chunks/sha256-" + digest + ".json";
    chunk.media_type = std::string(kChunkMediaType);
    chunk.size_bytes = bytes.size();
    // Created only when absent, so that declaring a second chunk adds to the list instead of
    // dropping the first chunk's entry.
    if (!m.integrity) m.integrity.emplace();
    m.integrity->files.push_back({*chunk.uri, *chunk.media_type, bytes.size(), digest});
}

class ExternalChunks : public ::testing::Test {
protected:
    // Writes the archive to disk and runs both steps on it, the declarations before the documents,
    // so a fault in the manifest is reported without depending on what the archive holds. The
    // manifest is changed in place, and a second successful call would work on one that is already
    // merged.
    Result<void> read(WorldPackageManifest& m, const vantarel::testing::RawZipWriter& zip) {
        const auto path = dir_ / "package.vantarel";
        zip.write(path);
        int error = 0;
        std::unique_ptr<zip_t, ZipCloser> archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
        EXPECT_TRUE(archive);
        VANTAREL_TRY(check_external_chunk_declarations(m));
        return read_external_chunk_documents(m, archive.get());
    }

    // Gives an empty string for success and falls back to the name of the error when it carries no
    // detail, so a comparison with the expected text fails readably in both cases.
    static std::string message(const Result<void>& r) {
        return r ? "" : r.error().detail() ? *r.error().detail() : std::string(r.error().name());
    }

    vantarel::testing::TempDir dir_;
};

TEST_F(ExternalChunks, DocumentsAreMergedInChunkOrderAfterTheWorldsOwnEntities) {
    WorldPackageManifest m = testing::valid_chunked(5);
    records::world::SpatialChunkBlueprint second;
    // The second chunk needs an id other than the first one's, because a document is matched to
    // its chunk by id.
    second.id = testing::kRoomId;
    m.world.spatial_chunks->push_back(second);
    const std::string first_bytes = document_of(m, 0, "first").canonical_bytes();
    const std::string second_bytes = document_of(m, 1, "second").canonical_bytes();
    declare(m, 0, first_bytes);
    declare(m, 1, second_bytes);
    vantarel::testing::RawZipWriter zip;
    // The archive holds the documents in the reverse of chunk order, so the order checked below
    // has to come from the chunk list and not from the zip.
    zip.file(*m.world.spatial_chunks->at(1).uri, second_bytes).file(*m.world.spatial_chunks->at(0).uri, first_bytes);
    // The read in the streamed message runs only if the assertion fails. On success the documents
    // are therefore merged once, which the count of three relies on: one light from the fixture
    // and one from each document.
    ASSERT_TRUE(read(m, zip)) << message(read(m, zip));
    ASSERT_EQ(m.world.lights.size(), 3u);
    EXPECT_EQ(m.world.lights[0].key, testing::kLightKey);
    EXPECT_EQ(m.world.lights[1].key, "first");
    EXPECT_EQ(m.world.lights[2].key, "second");
}

TEST_F(ExternalChunks, EachFaultGivesItsMessage) {
    struct Case {
        const char* name;
        // The document as written, then the manifest after the chunk is declared.
        std::function<void(WorldPackageManifest&, WorldChunkDocument&)> document;
        // Receives the bytes as declared and decides what the archive really contains.
        std::function<void(WorldPackageManifest&, vantarel::testing::RawZipWriter&, const std::string&)> archive;
        std::string message;
    };
    const auto normal = [](WorldPackageManifest& m, vantarel::testing::RawZipWriter& z, const std::string& bytes) {
        z.file(*m.world.spatial_chunks->at(0).uri, bytes);
    };
    const auto keep = [](WorldPackageManifest&, WorldChunkDocument&) {};
    const std::string chunk = "external chunk \"chunks/sha256-";
    // The expected texts show the order of the checks. The "not JSON" row stores a lone brace, yet
    // expects the text about changed content, because the bytes are compared with the declaration
    // before they are parsed. The oversized row holds 8,388,609 bytes, one more than 8 * 1024 *
    // 1024.
    const std::vector<Case> cases = {
        {"another world", [](auto&, auto& d) { d.world_id = testing::kRoomId; }, normal,
         "belongs to a different snapshot or chunk"},
        {"another chunk", [](auto&, auto& d) { d.chunk_id = testing::kRoomId; }, normal,
         "belongs to a different snapshot or chunk"},
        {"format version 4", [](auto&, auto& d) { d.format_version = 4; }, normal,
         "belongs to a different snapshot or chunk"},
        {"missing", keep, [](auto&, auto&, const std::string&) {}, "is missing"},
        {"lying size", keep,
         [](auto& m, auto& z, const std::string& bytes) {
             vantarel::testing::RawZipEntry entry(*m.world.spatial_chunks->at(0).uri, bytes);
             // The zip entry claims one byte more than it holds, while the size in the manifest
             // stays correct, so the fault lies in the archive alone.
             entry.declared_size = static_cast<std::uint32_t>(bytes.size() + 1);
             z.add(entry);
         },
         "is unreadable"},
        {"over 8 MiB", keep,
         [](auto& m, auto& z, const std::string&) { z.zeros(*m.world.spatial_chunks->at(0).uri, 8'388'609); },
         "changed size while reading"},
        {"other content", keep,
         [](auto& m, auto& z, const std::string& bytes) {
             std::string changed = bytes;
             // Overwriting the last byte keeps the length, so no size check can notice the change
             // and the digest has to.
             changed.back() = ' ';
             z.file(*m.world.spatial_chunks->at(0).uri, changed);
         },
         "changed while being read"},
        {"not JSON", keep,
         [](auto& m, auto& z, const std::string&) { z.file(*m.world.spatial_chunks->at(0).uri, "{"); },
         "changed while being read"},
        {"no integrity entry",
         [](auto& m, auto&) {
             // This runs twice. Before the declaration there may be no integrity section yet,
             // hence the test; afterwards it empties the list that declare filled.
             if (m.integrity) m.integrity->files.clear();
         },
         normal, "an external chunk lacks file integrity"},
        {"integrity disagrees",
         [](auto& m, auto&) {
             if (m.integrity) m.integrity->files[0].media_type = "application/json";
         },
         normal, "chunk metadata and integrity.files disagree"},
    };
    for (const Case& c : cases) {
        WorldPackageManifest m = testing::valid_chunked(5);
        WorldChunkDocument document = document_of(m, 0, "light");
        // Altering the document before its bytes are taken keeps the digest correct, so the wrong
        // world, chunk or version is found by the identity check and not mistaken for changed
        // content.
        c.document(m, document);
        const std::string bytes = document.canonical_bytes();
        declare(m, 0, bytes);
        // Case-specific changes to the manifest come after the declaration they change.
        c.document(m, document);
        vantarel::testing::RawZipWriter zip;
        c.archive(m, zip, bytes);
        const std::string got = message(read(m, zip));
        // Only the end is compared, because the messages about a document begin with its URI,
        // which contains a digest.
        EXPECT_TRUE(got.ends_with(c.message)) << c.name << ": " << got;
        // The fixture's own light is still the only one: a failed read has merged nothing.
        EXPECT_EQ(m.world.lights.size(), 1u) << c.name;
    }
}

TEST_F(ExternalChunks, AnInvalidDocumentReportsTheParserText) {
    WorldPackageManifest m = testing::valid_chunked(5);
    // Well-formed JSON with a number where the format name belongs. It is declared with its true
    // digest, so it passes the content check and reaches the parser.
    const std::string bytes = "{\"format\":1}";
    declare(m, 0, bytes);
    vantarel::testing::RawZipWriter zip;
    zip.file(*m.world.spatial_chunks->at(0).uri, bytes);
    const std::string got = message(read(m, zip));
    // The parser's own words follow this prefix and are left open.
    EXPECT_TRUE(got.starts_with("external chunk \"" + *m.world.spatial_chunks->at(0).uri + "\" is invalid JSON: "))
        << got;
}

}  // namespace
}  // namespace vantarel::package
