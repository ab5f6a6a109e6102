/*
 * Checks verify_world_package_integrity against a version-5 manifest read from disk. Two tests
 * expect success, once with the fixture as it is and rewritten, and once with no files bound. The
 * table test then breaks a fresh fixture one way per row and compares the error kind and the exact
 * message. Since the digests are constants and are not computed here, a row that changes hashed
 * content either expects a digest error or brings a matching digest.
 */
#include "package/package_integrity.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace vantarel::package {
namespace {

using records::world::WorldPackageManifest;

// Digests of the fixture computed by a separate JSON implementation (sorted keys, no white space).
constexpr const char* kWorldDigest = "52f730a2af8307b8be6cc03afe68fd73a1a2eb3812050b0ccf6aa6db42b18c8a";
// Digest of the same fixture with content_mode set to WithSources; the mode is part of the hashed
// document and so needs a digest of its own. An edit to the content of integrity_v5.json outside
// integrity puts both this and kWorldDigest out of date.
constexpr const char* kWithSourcesWorldDigest = "575a4ab7dbdf6f0fc73432d51bcf07433161615e0db2fd9e873c9765482f7e52";
// Covers an empty file list together with kWorldDigest, so it has to change whenever that digest
// does.
constexpr const char* kRootDigestWithoutFiles = "cfcd0580e24f2d73f70d5d9a6a056d0ac072c60a7cfe3e3819e55b695d2fcf45";

// Binary mode keeps the bytes as they are on disk, without translating line ends.
std::string fixture_text() {
    std::ifstream in(test_paths::fixtures_dir() / "package" / "integrity_v5.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads and parses the file anew on each call, so a caller may change its manifest freely. A parse
// failure throws, which GoogleTest reports as a failure of the running test.
WorldPackageManifest fixture() {
    auto manifest = WorldPackageManifest::from_json_bytes(fixture_text());
    if (!manifest) throw std::runtime_error(manifest.error());
    return std::move(*manifest);
}

// The defaults satisfy the file rules, 64 times c being a well-formed lower-case digest, so a row
// can spoil a single field and know what is refused.
records::package::IntegrityFileBlueprint file(std::string uri, std::uint64_t size = 10) {
    return {std::move(uri), "text/plain", size, std::string(64, 'c')};
}

TEST(PackageIntegrity, DigestsMatchAnIndependentCanonicalForm) {
    auto files = verify_world_package_integrity(fixture());
    // The streamed detail is evaluated only when the assertion fails, so error() is not touched on
    // success.
    ASSERT_TRUE(files) << *files.error().detail();
    ASSERT_EQ(files->size(), 1u);
    EXPECT_EQ(files->front().size_bytes, 120u);
    EXPECT_EQ(fixture().integrity->world_json_sha256, kWorldDigest);

    // White space and member order of the file do not enter the digest.
    auto rewritten = WorldPackageManifest::from_json_bytes(fixture().to_pretty_json());
    ASSERT_TRUE(rewritten);
    EXPECT_TRUE(verify_world_package_integrity(*rewritten));
}

TEST(PackageIntegrity, ALayoutOnlySnapshotMayBindNoFiles) {
    WorldPackageManifest manifest = fixture();
    // integrity lies outside the world digest, so clearing the list leaves that digest right and
    // only the root digest has to be replaced.
    manifest.integrity->files.clear();
    manifest.integrity->root_digest = kRootDigestWithoutFiles;
    EXPECT_TRUE(verify_world_package_integrity(manifest));
}

// One row of the table: mutate breaks a manifest in place, kind and message are the answer
// expected for it, and name only labels a failure.
struct IntegrityCase {
    const char* name;
    std::function<void(WorldPackageManifest&)> mutate;
    ErrorKind kind;
    std::string message;
};

// The rows also fix which rule answers first. Those that change files leave rootDigest stale and
// still expect their own message, so the file rules and the total have to be checked before the
// root. The signature rows touch nothing that a digest covers, so both digests stay right and the
// envelope rule alone can refuse them.
TEST(PackageIntegrity, EachRuleGivesItsMessage) {
    constexpr ErrorKind kInvalid = ErrorKind::InvalidWorldPackageDetail;
    constexpr ErrorKind kTooLarge = ErrorKind::WorldPackageTooLargeDetail;
    const std::string colliding = " has an invalid or colliding declaration";
    const std::vector<IntegrityCase> cases = {
        {"absent", [](auto& m) { m.integrity.reset(); }, kInvalid, "formatVersion 5 requires integrity"},
        {"algorithm", [](auto& m) { m.integrity->algorithm = "SHA256"; }, kInvalid,
         "integrity must use sha256 and JCS-RFC8785"},
        {"canonicalization", [](auto& m) { m.integrity->canonicalization = "jcs"; }, kInvalid,
         "integrity must use sha256 and JCS-RFC8785"},
        {"changed metadata", [](auto& m) { m.metadata->title = "Other"; }, kInvalid,
         "integrity.worldJsonSha256 does not match canonical world.json content"},
        {"changed omissions", [](auto& m) { m.omissions.cross_world_portals_require_relink = true; }, kInvalid,
         "integrity.worldJsonSha256 does not match canonical world.json content"},
        {"upper-case world digest",
         [](auto& m) {
             std::string& d = m.integrity->world_json_sha256;
             // The cast is needed because toupper is undefined for negative char values. The
             // digest still names the same hex number, so the refusal shows that case counts in
             // the comparison.
             for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         },
         kInvalid, "integrity.worldJsonSha256 does not match canonical world.json content"},
        {"with_sources without files",
         [](auto& m) {
             m.content_mode = records::package::PackageContentMode::WithSources;
             // Brings the digest that fits the changed mode, so that the missing files are refused
             // and not a digest mismatch.
             m.integrity->world_json_sha256 = kWithSourcesWorldDigest;
             m.integrity->files.clear();
         },
         kInvalid, "a with_sources snapshot requires integrity-bound resource files"},
        {"backslash", [](auto& m) { m.integrity->files = {file("content\\a")}; }, ErrorKind::UnsafeWorldPackageDetail,
         "integrity.files[0].uri is not a safe relative URI"},
        {"trailing slash", [](auto& m) { m.integrity->files = {file("content/a/")}; }, kInvalid,
         "integrity.files[0]" + colliding},
        // An empty file is a resource like any other: it passes the file rules and only the root digest,
        // which does not bind it, refuses it here.
        {"size 0", [](auto& m) { m.integrity->files = {file("content/a", 0)}; }, kInvalid,
         "integrity.rootDigest does not bind the complete snapshot"},
        {"size over 128 MiB", [](auto& m) { m.integrity->files = {file("content/a", 134'217'729)}; }, kInvalid,
         "integrity.files[0]" + colliding},
        {"upper-case file digest",
         [](auto& m) {
             m.integrity->files = {file("content/a")};
             // C is still a hex digit, so only its case breaks the rule.
             m.integrity->files[0].sha256 = std::string(64, 'C');
         },
         kInvalid, "integrity.files[0]" + colliding},
        {"long media type",
         [](auto& m) {
             m.integrity->files = {file("content/a")};
             m.integrity->files[0].media_type = std::string(121, 't');
         },
         kInvalid, "integrity.files[0]" + colliding},
        {"case collision",
         [](auto& m) {
             // By byte value A sorts before a, so this list is strictly sorted and only a
             // comparison that ignores case can refuse the second entry.
             m.integrity->files = {file("content/A"), file("content/a")};
         },
         kInvalid, "integrity.files[1]" + colliding},
        {"identical",
         [](auto& m) {
             // Equal URIs break strict sorting as well, yet the collision message is expected, so
             // that check has to answer first.
             m.integrity->files = {file("content/a"), file("content/a")};
         },
         kInvalid, "integrity.files[1]" + colliding},
        {"unsorted",
         [](auto& m) {
             m.integrity->files = {file("content/b"), file("content/a")};
         },
         kInvalid, "integrity.files must be strictly sorted by uri"},
        {"nine files of 128 MiB",
         [](auto& m) {
             // Each file is exactly 128 MiB and passes the limit for one file; nine of them make
             // 1,207,959,552 bytes, over the total of 1,073,741,824.
             m.integrity->files.clear();
             for (int i = 0; i < 9; ++i)
                 m.integrity->files.push_back(file("content/f" + std::to_string(i), 134'217'728));
         },
         kTooLarge, "integrity.files declares more than 1073741824 expanded bytes"},
        {"eight files of 128 MiB bind a wrong root",
         [](auto& m) {
             // Eight times 134,217,728 is exactly 1,073,741,824. The total may reach the limit, so
             // this list gets past it and fails on the root digest.
             m.integrity->files.clear();
             for (int i = 0; i < 8; ++i)
                 m.integrity->files.push_back(file("content/f" + std::to_string(i), 134'217'728));
         },
         kInvalid, "integrity.rootDigest does not bind the complete snapshot"},
        {"upper-case root",
         [](auto& m) {
             std::string& d = m.integrity->root_digest;
             for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         },
         kInvalid, "integrity.rootDigest does not bind the complete snapshot"},
        {"signature algorithm case", [](auto& m) { m.integrity->signatures[0].algorithm = "Ed25519"; }, kInvalid,
         "integrity.signatures[0] is not a valid passive Ed25519 signature envelope"},
        {"signature with a period", [](auto& m) { m.integrity->signatures[0].signature = "abc.def"; }, kInvalid,
         "integrity.signatures[0] is not a valid passive Ed25519 signature envelope"},
        {"signature with a line break", [](auto& m) { m.integrity->signatures[0].signature = "abc\ndef"; }, kInvalid,
         "integrity.signatures[0] is not a valid passive Ed25519 signature envelope"},
        {"empty publisher", [](auto& m) { m.integrity->signatures[0].publisher = ""; }, kInvalid,
         "integrity.signatures[0] is not a valid passive Ed25519 signature envelope"},
    };
    // A new fixture for each row keeps the changes from adding up. A failed ASSERT ends the whole
    // test, so later rows do not run, while a failed EXPECT lets the loop go on.
    for (const IntegrityCase& c : cases) {
        WorldPackageManifest manifest = fixture();
        c.mutate(manifest);
        auto result = verify_world_package_integrity(manifest);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind(), c.kind) << c.name;
        // detail() gives a pointer, so it is checked before the next line reads through it.
        ASSERT_NE(result.error().detail(), nullptr) << c.name;
        EXPECT_EQ(*result.error().detail(), c.message) << c.name;
    }
}

}  // namespace
}  // namespace vantarel::package
