/*
 * Checks how a path below the workspace root becomes an identity that devices can agree on, and
 * how it is written down for them. A folder gets a source id and a path key from the workspace id
 * and its relative path, and an automatic placement gets its id from the workspace and source ids.
 * Expected ids are fixed values worked out outside the C++ code, so a change to the derivation
 * shows up even if it is consistent with itself. The path encoder is tested next to this because
 * it shares the name and depth limits, but it answers a path outside the root with an error where
 * the derivation answers with no identity.
 */
#include "rules/portable_paths.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "portable/portable_test_values.hpp"
#include "support/hostile_workspace.hpp"
#include "support/temp_dir.hpp"
#include "util/hex.hpp"

namespace vantarel::portable {
namespace {

using testing::kWorkspace;

namespace fs = std::filesystem;
using testing::TempDir;

// Lines printed by tests/portable/golden/portable_ids.py, which derives them with hashlib alone.
struct Golden {
    // Path below the root with forward slashes; empty stands for the root itself, which has an
    // identity too.
    std::string relative;
    std::string source_id;
    std::string path_key;
};
// "Photos" and "photos" share both the id and the key, so letter case does not make a second
// source. The Greek and Turkish names hold the folding of letters beyond ASCII to the same fixed
// results.
const std::vector<Golden> kGolden = {
    {"", "0bccb737-6dd1-5dc2-8f8d-0b82134abaa5", "cd312a5b4a0b6e6e08fc1dbebdceebc094194cb360962a3b112a6a9693b82a63"},
    {"Photos", "8746eace-244f-525b-a420-bb3aa1be5d7d",
     "d8f929c56fd254bfae5d7b75df1ea77b63e4d676c77d1d8ced26915fffbad1c3"},
    {"photos", "8746eace-244f-525b-a420-bb3aa1be5d7d",
     "d8f929c56fd254bfae5d7b75df1ea77b63e4d676c77d1d8ced26915fffbad1c3"},
    {"Photos/Summer 2025/beach.JPG", "032b0da7-6d1a-5f22-82db-0b8fb0595107",
     "61014775bd444ec84a6a5234dcf74e007fe3f25a9706d558125548a9e3c19ab8"},
    {"Ärger/ΣΟΦΊΑ", "e918670e-9e3c-5cb9-a50d-11b2897e003b",
     "2f4138b3f981b027608a5869c96087ef417ae25bacc09a30ec85bc77e845b8f3"},
    {"İstanbul", "5c173a02-7d9c-5962-a0f5-86333b3b9a36",
     "21469c8737f334c061b3c51d5558566cda94fcd0abbbaf6cddfcef20f7342407"},
};

TEST(PortableSourceId, MatchesTheIndependentDerivation) {
    const fs::path root = "/home/someone/Vantarel";
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.relative);
        // An empty relative path is not joined, because root / "" would add a trailing separator
        // and pass a different path from the root.
        auto derived =
            rules::derive_portable_source_id(kWorkspace, root, g.relative.empty() ? root : root / g.relative);
        // Two layers to unwrap: the outer result says whether the derivation failed, the inner
        // optional whether the path has an identity at all.
        ASSERT_TRUE(derived);
        ASSERT_TRUE(*derived);
        EXPECT_EQ((*derived)->source_id, g.source_id);
        EXPECT_EQ(util::hex_lower(util::ByteView((*derived)->relative_path_key)), g.path_key);
    }
}

TEST(PortableSourceId, NoneOutsideTheRootOrInLocalWorldsAndRefusesUnportableNames) {
    const fs::path root = "/w/root";
    struct Case {
        fs::path path;
        std::optional<ErrorKind> failure;  // none with no identity: nothing derived
    };
    // A sibling of the root, its parent, and the local-worlds folder in two spellings. These are
    // ordinary answers and not errors, so the result succeeds and is empty.
    const std::vector<Case> none = {
        {"/w/other/a", {}}, {"/w", {}}, {"/w/root/local-worlds/x", {}}, {"/w/root/LOCAL-Worlds", {}}};
    for (const Case& c : none) {
        SCOPED_TRACE(c.path.string());
        auto derived = rules::derive_portable_source_id(kWorkspace, root, c.path);
        ASSERT_TRUE(derived);
        EXPECT_FALSE(*derived);
    }
    // The exclusion compares a whole path component: local-worlds-2 merely begins with the
    // excluded name and still gets an identity.
    EXPECT_TRUE(*rules::derive_portable_source_id(kWorkspace, root, "/w/root/local-worlds-2"));

    // 65 components below the root, one more than the 64 that the encoder test further down
    // accepts.
    std::string deep = "/w/root";
    for (int i = 0; i < 65; ++i) deep += "/d";
    // Most of these names are legal on Linux but cannot be used on Windows: CON is a reserved
    // device name, and a trailing dot or a colon is not allowed. The path with ".." is refused
    // although it leads back inside the root, so it is not normalised first.
    const std::vector<std::pair<fs::path, ErrorKind>> refused = {
        {"/w/root/CON", ErrorKind::InvalidManagedName},
        {"/w/root/a/name.", ErrorKind::InvalidManagedName},
        {"/w/root/a:b", ErrorKind::InvalidManagedName},
        {"/w/root/../root/a", ErrorKind::InvalidManagedName},
        {std::string("/w/root/\xFF\xFE"), ErrorKind::InvalidManagedName},
        {deep, ErrorKind::PortableWorkspaceLimitExceeded},
    };
    for (const auto& [path, kind] : refused) {
        SCOPED_TRACE(path.string());
        auto derived = rules::derive_portable_source_id(kWorkspace, root, path);
        ASSERT_FALSE(derived);
        EXPECT_EQ(derived.error().kind(), kind);
    }
    auto bad_workspace = rules::derive_portable_source_id("not-a-uuid", root, "/w/root/a");
    ASSERT_FALSE(bad_workspace);
    EXPECT_EQ(bad_workspace.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
}

// Each component becomes the hex of its UTF-16 code units, low byte first: "A" is U+0041 and gives
// 4100, "b" gives 6200, "é" is U+00E9 and gives e900. Case is kept, unlike in the path key. The
// root itself has no components.
TEST(RelativePath, EncodesUtf16leHexBelowTheRoot) {
    auto root = rules::encode_workspace_relative_path("/w/root", "/w/root");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->encoding, "windows-utf16le-hex");
    EXPECT_TRUE(root->components.empty());
    auto nested = rules::encode_workspace_relative_path("/w/root", "/w/root/Ab/é");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->components, (std::vector<std::string>{"41006200", "e900"}));
    // "/w/rooted" starts with the text "/w/root" but is another folder, so the root has to match
    // by component and not by string prefix.
    auto outside = rules::encode_workspace_relative_path("/w/root", "/w/rooted/x");
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().kind(), ErrorKind::ManagedRootMismatch);
}

// Nothing is encoded that a peer's decoding would refuse.
TEST(RelativePath, RefusesWhatPeersWouldRefuse) {
    // Exactly 64 components, which is the deepest path accepted; the table adds one more to reach
    // the refusal.
    std::string deep = "/w/root";
    for (int i = 0; i < 64; ++i) deep += "/x";
    // A case without an error must be encoded. The last row shows that just "." and ".." are
    // special: "...", a name with spaces around it and a dot file pass. A backslash is refused
    // because Windows reads it as a separator.
    const struct {
        std::string path;
        std::optional<ErrorKind> error;
    } cases[] = {
        {"/w/root/ok/\xFF\xFE", ErrorKind::InvalidManagedName},      // not UTF-8
        {"/w/root/ok/\xED\xA0\x80", ErrorKind::InvalidManagedName},  // an encoded surrogate is not UTF-8 either
        {"/w/root/a\\b", ErrorKind::InvalidManagedName},
        {"/w/root/./x", ErrorKind::InvalidManagedName},
        {"/w/root/x/..", ErrorKind::InvalidManagedName},
        {deep, std::nullopt},
        {deep + "/x", ErrorKind::PortableWorkspaceLimitExceeded},
        {"/w/root/.../ a /.hidden", std::nullopt},
    };
    for (const auto& c : cases) {
        auto encoded = rules::encode_workspace_relative_path("/w/root", c.path);
        if (!c.error) {
            EXPECT_TRUE(encoded) << c.path;
            continue;
        }
        ASSERT_FALSE(encoded) << c.path;
        EXPECT_EQ(encoded.error().kind(), *c.error) << c.path;
    }
}

// python3: uuid.uuid5(uuid.UUID(workspace), "vantarel.automatic-placement.v1" + "\0" + source)
TEST(AutomaticPlacementId, MatchesTheGoldenDerivation) {
    // If the derivation fails, value_or turns that into a plain mismatch with "error" instead of
    // an access to a missing value.
    EXPECT_EQ(rules::derive_automatic_placement_id("0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a5c",
                                                   "5d7b8f10-1111-4222-8333-944455556666")
                  .value_or("error"),
              "29c45757-285e-535e-b20e-9b6ca79c2757");
    // The workspace id serves as the UUID namespace, so one that does not parse is refused and not
    // hashed as text.
    auto refused = rules::derive_automatic_placement_id("not-a-uuid", "s");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
}

}  // namespace
}  // namespace vantarel::portable
