// Package files through the HTTP cache against the HTTPS test server: verified hits send nothing,
// altered hits are fetched again, and a download counts only with its listed size, digest and type.

#include <gtest/gtest.h>

#include <functional>

#include "internet/package_files.hpp"
#include "support/https_test_client.hpp"
#include "util/sha.hpp"

namespace vantarel::internet {
namespace {

using testing::answer_with;
using testing::http_answer;
using namespace records::world;

// Each test gets its own server, client and empty cache, since the fixture is built anew. The
// constructor body runs after the members are ready, so the artwork route is in place before a
// test's first request.
class PackageFiles : public ::testing::Test {
protected:
    PackageFiles() { server.route("/w/art.png", answer_with(http_answer(200, kBody, "Content-Type: image/png\r\n"))); }

    // The parsed address is dereferenced unchecked, so path has to give a valid URL. The expected
    // digest, type and size are parameters, which lets a test state them wrongly against an
    // unchanged route.
    Result<SharedBytes> fetch(const std::string& path, std::string sha, std::string type, std::uint64_t size) {
        return fetch_package_file(client, cache, *url::parse(server.url("site.test", path)), sha, type, size);
    }
    Result<SharedBytes> fetch_art() { return fetch("/w/art.png", digest, "image/png", kBody.size()); }
    // Folds a result into one value that a table row can compare. CorruptData marks success, so no
    // row can use it for an expected failure.
    static ErrorKind kind_of(const Result<SharedBytes>& r) { return r ? ErrorKind::CorruptData : r.error().kind(); }

    // The P after \x89 is not a hex digit, which ends the escape there. The text is 20 bytes and
    // no real picture, yet fetch_art succeeds with it: size, digest and Content-Type are what is
    // judged.
    static inline const std::string kBody = "\x89PNG pretend artwork";
    std::string digest = util::sha256_hex(kBody);
    // Must stay above client, whose initialiser uses it; members are initialised in the order of
    // their declaration.
    std::shared_ptr<testing::ScriptedResolver> resolver = std::make_shared<testing::ScriptedResolver>();
    testing::HttpsTestServer server;
    HttpsClient client{testing::test_client_options(resolver)};
    FetchCache cache;
};

// The second result must point to the same buffer as the first, not just hold equal bytes, and the
// server must have seen one request. That request asks for exactly the listed type in its Accept
// header.
TEST_F(PackageFiles, ASecondFetchOfTheSameDigestSendsNothingAndSharesTheBytes) {
    const auto first = fetch_art();
    ASSERT_TRUE(first);
    EXPECT_EQ(std::string((*first)->begin(), (*first)->end()), kBody);
    const auto second = fetch_art();
    ASSERT_TRUE(second);
    EXPECT_EQ(first->get(), second->get());
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].find("\r\nAccept: image/png\r\n"), std::string::npos);
}

TEST_F(PackageFiles, AnAlteredCachedCopyIsDroppedAndFetchedAgain) {
    ASSERT_TRUE(fetch_art());
    const std::string altered = "\x89PNG pretend artworx";
    // Stores a wrong body under the right digest. It differs in its last letter only and has the
    // same 20 bytes, so a size check would miss it and the hash has to be taken again on a hit.
    cache.cache.insert_body(digest, std::make_shared<const std::vector<std::uint8_t>>(altered.begin(), altered.end()),
                            altered.size());
    const auto again = fetch_art();
    ASSERT_TRUE(again);
    EXPECT_EQ(std::string((*again)->begin(), (*again)->end()), kBody);
    // One request filled the cache and one replaced the altered copy; a count of 1 would mean that
    // the cached body had been used.
    EXPECT_EQ(server.requests().size(), 2u);
}

// Each row goes through fetch_package_file with one route and one set of listed values, and the
// error kind tells which check refused it.
TEST_F(PackageFiles, SizeDigestAndTypeMustBeTheListedOnes) {
    server.route("/w/octet", answer_with(http_answer(200, kBody, "Content-Type: application/octet-stream\r\n")));
    server.route("/w/params", answer_with(http_answer(200, kBody, "Content-Type: image/png; q=1\r\n")));
    server.route("/w/other", answer_with(http_answer(200, kBody, "Content-Type: image/jpeg\r\n")));
    server.route("/w/long", answer_with(http_answer(200, kBody + "!", "Content-Type: image/png\r\n")));
    server.route("/w/short", answer_with(http_answer(200, kBody.substr(1), "Content-Type: image/png\r\n")));
    server.route("/w/304", answer_with("HTTP/1.1 304 Not Modified\r\n\r\n"));
    // The digest of the shortened body, so that the short row has a matching hash and only its
    // length, 19 bytes against the listed 20, is wrong.
    const std::string short_digest = util::sha256_hex(kBody.substr(1));
    struct Case {
        const char* name;
        std::string path, sha, type;
        std::uint64_t size;
        ErrorKind expected;  // CorruptData stands for success
    };
    const std::uint64_t n = kBody.size();
    // The two rows with IMAGE/PNG differ only in the served type: image/png does not match the
    // capitals, while octet-stream is accepted whatever is listed. A body that is too long has an
    // error kind of its own, unlike one that is too short.
    const std::vector<Case> cases = {
        {"octet-stream is accepted for any listed type", "/w/octet", digest, "model/gltf-binary", n,
         ErrorKind::CorruptData},
        {"the listed type with parameters", "/w/params", digest, "image/png", n, ErrorKind::CorruptData},
        {"another type", "/w/other", digest, "image/png", n, ErrorKind::InvalidInternetWorldContent},
        {"a listed type in capitals", "/w/params", digest, "IMAGE/PNG", n, ErrorKind::InvalidInternetWorldContent},
        {"a listed type in capitals, served as octet-stream", "/w/octet", digest, "IMAGE/PNG", n,
         ErrorKind::CorruptData},
        {"a length one above", "/w/long", digest, "image/png", n, ErrorKind::WorldPackageTooLarge},
        {"a body one byte shorter", "/w/short", short_digest, "image/png", n, ErrorKind::InvalidInternetWorldContent},
        {"a digest in capitals", "/w/params", "", "image/png", n, ErrorKind::InvalidInternetWorldContent},
        {"not modified", "/w/304", digest, "image/png", n, ErrorKind::InternetWorldNetwork},
    };
    // Taken by value because the table is const and the loop below may fill in sha.
    for (Case c : cases) {
        // An empty sha asks for the right digest in capitals: a to f move down by 32, so 'a' (97)
        // becomes 'A' (65), and digits stay. The hash is still the same number, so the row shows
        // that the spelling matters.
        if (c.sha.empty())
            for (const char ch : digest) c.sha.push_back(ch >= 'a' && ch <= 'f' ? static_cast<char>(ch - 32) : ch);
        // The rows share digests, so a common cache could answer a later row from an earlier one
        // without asking its route.
        FetchCache fresh;
        const auto r =
            fetch_package_file(client, fresh, *url::parse(server.url("site.test", c.path)), c.sha, c.type, c.size);
        EXPECT_EQ(kind_of(r), c.expected) << c.name;
    }
}

// Adds a manifest and one chunk whose declaration and integrity entry agree, for tests to break on
// one side. The members are public because the change functions reach them through a ChunkFetch&,
// which protected access does not allow from a derived test class.
class ChunkFetch : public PackageFiles {
public:
    ChunkFetch() {
        manifest.format_version = 5;
        manifest.world.id = "world-1";
        manifest.world.room_id = "room-1";
        manifest.world.grid_width = 10;
        manifest.world.grid_depth = 10;
        chunk.id = "c0";
        serve(chunk.id);
    }
    // The chunk document for `chunk_id`, served and listed.
    void serve(const std::string& chunk_id) {
        // World, room and format version repeat what the constructor put into the manifest, so the
        // chunk id is the only part that a caller can make disagree.
        WorldChunkDocument document;
        document.format = std::string(kChunkDocumentFormat);
        document.format_version = 5;
        document.world_id = "world-1";
        document.room_id = "room-1";
        document.chunk_id = chunk_id;
        // The same string is served, measured and hashed, so the listed size and digest fit the
        // response by construction.
        body = document.canonical_bytes();
        server.route(
            "/w/chunks/c0.json",
            answer_with(http_answer(200, body, "Content-Type: application/vnd.vantarel.world-chunk+json\r\n")));
        listed = {"chunks/c0.json", std::string(kChunkDocumentMediaType), body.size(), util::sha256_hex(body)};
        chunk.uri = listed.uri;
        chunk.media_type = listed.media_type;
        chunk.size_bytes = listed.size_bytes;
        chunk.sha256 = listed.sha256;
    }
    Result<WorldChunkDocument> fetch_chunk() {
        // Built anew for each fetch, with a pointer to listed itself, so changes a test made to
        // the entry or its uri are seen.
        const IntegrityFilesByUri index{{listed.uri, &listed}};
        return fetch_chunk_document(client, cache, *url::parse(server.url("site.test", "/w/world.json")), manifest,
                                    chunk, index);
    }

    WorldPackageManifest manifest;
    SpatialChunkBlueprint chunk;
    records::package::IntegrityFileBlueprint listed;
    std::string body;
};

TEST_F(ChunkFetch, TheListedChunkDocumentIsFetchedBesideThePackageAndChecked) {
    const auto document = fetch_chunk();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->chunk_id, "c0");
    // The relative uri chunks/c0.json is resolved against /w/world.json, so it lands in the
    // manifest's folder.
    EXPECT_TRUE(server.requests()[0].starts_with("GET /w/chunks/c0.json HTTP/1.1\r\n"));
}

TEST_F(ChunkFetch, ADeclarationThatDisagreesWithTheIntegrityEntryIsRefusedWithoutARequest) {
    const std::vector<std::pair<const char*, std::function<void(ChunkFetch&)>>> cases = {
        {"size", [](ChunkFetch& t) { t.chunk.size_bytes = t.listed.size_bytes + 1; }},
        {"digest", [](ChunkFetch& t) { t.chunk.sha256 = std::string(64, '0'); }},
        {"type", [](ChunkFetch& t) { t.chunk.media_type = "application/json"; }},
        {"listed type", [](ChunkFetch& t) { t.listed.media_type = "application/json"; }},
        {"no address", [](ChunkFetch& t) { t.chunk.uri.reset(); }},
        {"unlisted", [](ChunkFetch& t) { t.chunk.uri = "chunks/c1.json"; }},
    };
    for (const auto& [name, change] : cases) {
        // Restores both the declaration and the integrity entry, so each change is tried alone and
        // the damage of the row before is gone.
        serve("c0");
        change(*this);
        const auto document = fetch_chunk();
        ASSERT_FALSE(document) << name;
        EXPECT_EQ(document.error().kind(), ErrorKind::InvalidInternetWorldContent) << name;
    }
    // Counts over all six rows: the disagreement must be found before anything is sent.
    EXPECT_TRUE(server.requests().empty());
    // Here declaration and index agree on the address, so the refusal has to come from the path
    // that climbs out of the package.
    chunk.uri = listed.uri = "../../escape.json";
    EXPECT_FALSE(fetch_chunk());
}

TEST_F(ChunkFetch, ADocumentOfAnotherChunkIsRefusedButItsBytesStayCached) {
    // Size, digest and type are right for the c9 document, so the download itself succeeds and is
    // cached. Only reading it shows the wrong chunk id, after the bytes were stored under their
    // digest.
    serve("c9");
    chunk.id = "c0";
    const auto document = fetch_chunk();
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error().kind(), ErrorKind::InvalidInternetWorldContent);
    EXPECT_TRUE(cache.cache.get_body(listed.sha256));
}

}  // namespace
}  // namespace vantarel::internet
