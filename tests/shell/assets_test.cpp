/*
 * Tests the route of interface files from a folder on disk to the page: packing, lookup by path
 * with decompression, MIME type, and the content security policy built from script digests. The
 * packing tests work on temporary folders, and the embedded tests read the table compiled into the
 * program. Both kinds go through the same lookup type, which gives an asset or nothing. The
 * digests stored in a table serve twice, to verify decoded bytes and to name scripts in the
 * policy.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "shell/asset_packing.hpp"
#include "shell/assets.hpp"
#include "support/temp_dir.hpp"
#include "util/base64.hpp"
#include "util/sha.hpp"

namespace vantarel::shell {
namespace {

std::string text_of(const Asset& asset) { return std::string(asset.bytes.begin(), asset.bytes.end()); }

// Binary mode keeps line ends and control bytes as given. The unnamed stream closes at the end of
// its statement, so the bytes are on disk before a test packs the folder.
void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Fills the fields by position and keeps the packer's order, so the table is as sorted as the
// packed list.
std::vector<PackedAsset> views_of(const std::vector<PackedFile>& files) {
    std::vector<PackedAsset> table;
    for (const PackedFile& f : files) table.push_back({f.path, f.compressed, f.size, f.sha256_base64});
    return table;
}

TEST(AssetPacking, EveryFileComesBackByItsPathWithItsBytes) {
    testing::TempDir dir;
    std::string binary;
    // Covers all 256 byte values, NUL included. The counter is an int because a char could not
    // reach 256.
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    std::string big(300000, 'a');  // long enough to span many literal lines and Brotli blocks
    // Puts a digit at each seventh byte, so index 7 holds '7' and index 14 holds '4'; the rest
    // stays 'a'.
    for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('0' + i % 10);
    write(dir / "index.html", "<!doctype html><title>x</title>");
    write(dir / "favicon.svg", "<svg/>");
    write(dir / "assets/main-1a2b.js", "console.log(\"\\?\")\n");
    write(dir / "assets/empty.css", "");
    write(dir / "assets/raw.bin", binary);
    write(dir / "assets/big.txt", big);

    auto files = pack_folder(dir.path());
    ASSERT_TRUE(files) << files.error();
    std::vector<std::string> paths;
    for (const PackedFile& f : *files) paths.push_back(f.path);
    // Paths are rooted at the packed folder and sorted, whatever order the files were written in:
    // index.html was written first and comes last. The parentheses keep the macro from splitting
    // the braced list at its commas.
    EXPECT_EQ(paths, (std::vector<std::string>{"/assets/big.txt", "/assets/empty.css", "/assets/main-1a2b.js",
                                               "/assets/raw.bin", "/favicon.svg", "/index.html"}));

    std::vector<PackedAsset> table = views_of(*files);
    AssetLookup lookup = asset_lookup(table);
    EXPECT_EQ(text_of(*lookup("/assets/raw.bin")), binary);
    EXPECT_EQ(text_of(*lookup("/assets/big.txt")), big);
    // An empty file is still an entry, so the lookup must give an asset with no bytes rather than
    // nothing.
    EXPECT_EQ(text_of(*lookup("/assets/empty.css")), "");
    EXPECT_EQ(text_of(*lookup("/assets/main-1a2b.js")), "console.log(\"\\?\")\n");
    EXPECT_EQ(lookup("/assets/main-1a2b.js")->mime_type, "text/javascript; charset=utf-8");
}

TEST(AssetPacking, RefusesAFolderWithoutIndexPageAndLinks) {
    testing::TempDir dir;
    write(dir / "app.js", "1");
    auto missing_index = pack_folder(dir.path());
    ASSERT_FALSE(missing_index);
    EXPECT_NE(missing_index.error().find("no index.html"), std::string::npos);

    // With an index page present, the link is the one remaining reason to refuse the folder.
    write(dir / "index.html", "x");
    std::filesystem::create_symlink("/etc/passwd", dir / "leak.txt");
    auto with_link = pack_folder(dir.path());
    ASSERT_FALSE(with_link);
    EXPECT_NE(with_link.error().find("leak.txt"), std::string::npos);

    EXPECT_FALSE(pack_folder(dir / "absent"));
}

// Paths match exactly: "/" does not fall back to the index page, case counts, and ".." is not
// resolved. The embedded table does hold "/index.html", as a later test asserts, so these are true
// near misses.
TEST(AssetLookup, MissingPathsAndNearMissesFindNothing) {
    AssetLookup lookup = embedded_assets();
    for (const char* path :
         {"", "/", "index.html", "/index.htm", "/index.html/", "/INDEX.HTML", "/../index.html", "/assets/missing.js"}) {
        EXPECT_FALSE(lookup(path)) << path;
    }
}

TEST(AssetLookup, DamagedEntryIsNotServed) {
    // The path matches, so the lookup has to fail on the content: the bytes are no Brotli stream
    // for the stated 40 bytes.
    std::vector<PackedAsset> table{{"/index.html", "not brotli at all", 40, ""}};
    EXPECT_FALSE(asset_lookup(table)("/index.html"));
}

// The compiled-in table went through the packer's source writer and the compiler: every entry must
// decode to exactly the bytes it was made from.
TEST(EmbeddedAssets, EveryEntryDecodesToTheBytesItWasMadeFrom) {
    auto table = embedded_asset_table();
    ASSERT_FALSE(table.empty());
    AssetLookup lookup = embedded_assets();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            // The strict comparison also rules out two entries with the same path.
            EXPECT_LT(table[i - 1].path, table[i].path) << "the table must be sorted";
        }
        auto asset = lookup(table[i].path);
        ASSERT_TRUE(asset) << table[i].path;
        EXPECT_EQ(asset->bytes.size(), table[i].size);
        // The digest covers the decoded bytes, not the compressed ones, as the browser hashes what
        // it receives.
        EXPECT_EQ(util::base64(util::sha256(util::ByteView(asset->bytes))), table[i].sha256_base64) << table[i].path;
    }
    auto index = lookup("/index.html");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->mime_type, "text/html; charset=utf-8");
    EXPECT_NE(text_of(*index).find("<title>Vantarel</title>"), std::string::npos);
    EXPECT_NE(text_of(*index).find("id=\"root\""), std::string::npos);
}

// The last extension decides, so "index.js.map" is JSON, and upper case is accepted. A dot in a
// folder name or at the start of a file name yields no known type, which ends in the octet-stream
// fallback.
TEST(MimeTypes, FollowTheExtension) {
    struct Case {
        const char* path;
        const char* mime;
    };
    for (const Case& c : std::vector<Case>{{"/index.html", "text/html; charset=utf-8"},
                                           {"/assets/index-4f2a.js", "text/javascript; charset=utf-8"},
                                           {"/assets/worker.mjs", "text/javascript; charset=utf-8"},
                                           {"/assets/index-9c1d.css", "text/css; charset=utf-8"},
                                           {"/favicon.svg", "image/svg+xml"},
                                           {"/assets/LOGO.PNG", "image/png"},
                                           {"/assets/font.woff2", "font/woff2"},
                                           {"/assets/pdf.worker.min.mjs", "text/javascript; charset=utf-8"},
                                           {"/assets/index.js.map", "application/json"},
                                           {"/assets/data.unknown", "application/octet-stream"},
                                           {"/assets/noextension", "application/octet-stream"},
                                           {"/assets.d/.hidden", "application/octet-stream"}}) {
        EXPECT_EQ(mime_type_for(c.path), c.mime) << c.path;
    }
}

// Adjacent literals join into one string that is compared exactly, so the order of directives and
// the blank after each semicolon count.
constexpr const char* kPolicyWithoutScripts =
    "default-src 'self'; base-uri 'self'; "
    "object-src 'self' vantarel-media: http://vantarel-media.localhost vantarel-source: "
    "http://vantarel-source.localhost; "
    "frame-src https://www.youtube-nocookie.com; frame-ancestors 'none'; script-src 'self'; worker-src 'self'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: vantarel-media: http://vantarel-media.localhost vantarel-source: "
    "http://vantarel-source.localhost; "
    "media-src 'self' vantarel-media: http://vantarel-media.localhost vantarel-source: "
    "http://vantarel-source.localhost; "
    "font-src 'self'; "
    "connect-src 'self' ipc: http://ipc.localhost vantarel-media: http://vantarel-media.localhost "
    "vantarel-source: http://vantarel-source.localhost";

TEST(ContentSecurityPolicy, GoldenTextWithScriptDigestsInTableOrder) {
    std::vector<PackedAsset> table{{"/assets/a.js", "", 0, "AAAA"},
                                   {"/assets/b.css", "", 0, "BBBB"},
                                   {"/assets/c.mjs", "", 0, "CCCC"},
                                   {"/index.html", "", 0, "DDDD"}};
    EXPECT_EQ(content_security_policy_for({}), kPolicyWithoutScripts);
    std::string expected = kPolicyWithoutScripts;
    // The 17 is the length of "script-src 'self'", so the replacement swaps exactly that text and
    // leaves the following semicolon. Digests AAAA and CCCC belong to the .js and .mjs entries;
    // those of the stylesheet and the page must not appear.
    expected.replace(expected.find("script-src 'self'"), 17, "script-src 'self' 'sha256-AAAA' 'sha256-CCCC'");
    EXPECT_EQ(content_security_policy_for(table), expected);
}

// The embedded digests change with the scripts, so just the fixed tail is compared. A trailing
// semicolon would fail too.
TEST(ContentSecurityPolicy, ConnectSrcIsTheLastDirective) {
    std::string production = content_security_policy();
    EXPECT_TRUE(
        production.ends_with("connect-src 'self' ipc: http://ipc.localhost vantarel-media: "
                             "http://vantarel-media.localhost vantarel-source: "
                             "http://vantarel-source.localhost"));
}

TEST(ContentSecurityPolicy, EmbeddedPolicyListsEveryEmbeddedScript) {
    std::string policy = content_security_policy();
    for (const PackedAsset& asset : embedded_asset_table()) {
        bool script = asset.path.ends_with(".js") || asset.path.ends_with(".mjs");
        bool listed = policy.find("'sha256-" + std::string(asset.sha256_base64) + "'") != std::string::npos;
        // Comparing the two flags checks both directions: a script must be listed and any other
        // file must not. A non-script file with the same bytes as a script would share its digest
        // and fail here.
        EXPECT_EQ(listed, script) << asset.path;
    }
}

}  // namespace
}  // namespace vantarel::shell
