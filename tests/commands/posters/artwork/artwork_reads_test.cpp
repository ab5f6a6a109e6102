// What the poster views read and remember: artwork as a data URL, and a mounted document's scroll
// position.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "commands/posters/artwork/poster_test_support.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::testing {
namespace {

class ArtworkViewTest : public PosterCommandTest {
protected:
    void store_bytes(const std::string& owner, const std::string& poster, std::string_view bytes,
                     const std::string& mime = "image/png") {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        for (const char b : bytes) {
            hex += kHex[static_cast<unsigned char>(b) >> 4];
            hex += kHex[static_cast<unsigned char>(b) & 15];
        }
        exec("DELETE FROM poster_assets WHERE poster_id = '" + poster + "'");
        exec(
            "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
            "bytes, created_at, updated_at) VALUES ('art-" +
            poster + "', '" + owner + "', '" + poster + "', '" + mime + "', " + std::to_string(bytes.size()) +
            ", randomblob(32), 1, 1, x'" + hex + "', 1, 1)");
    }
    std::string data_url(const std::string& poster) {
        return answer("get_wall_poster_artwork_data_url", R"({"posterId":")" + poster + R"("})");
    }
    static std::string scroll_args(const std::string& poster, const std::string& ratio) {
        return R"({"posterId":")" + poster + R"(","scrollRatio":)" + ratio + "}";
    }
};

TEST_F(ArtworkViewTest, ArtworkComesAsABase64DataUrl) {
    add_poster("p", "w2");
    EXPECT_EQ(data_url("p"), "null");
    // Padding by the byte count's remainder after groups of three.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"abc", R"("data:image/png;base64,YWJj")"},
        {"abcd", R"("data:image/png;base64,YWJjZA==")"},
        {"abcde", R"("data:image/png;base64,YWJjZGU=")"},
        {"\xff\xfe\xfd", R"("data:image/png;base64,//79")"},
    };
    for (const auto& [bytes, url] : cases) {
        SCOPED_TRACE(url);
        store_bytes("normal", "p", bytes);
        EXPECT_EQ(data_url("p"), url);
    }
    store_bytes("normal", "p", "abc", "image/webp");
    EXPECT_EQ(data_url("p"), R"("data:image/webp;base64,YWJj")");
}

TEST_F(ArtworkViewTest, ArtworkOfAMountedSourceIsFoundByItsOwnId) {
    const std::string mounted = add_mounted("b", "notes.md", "w8");
    EXPECT_EQ(data_url(mounted), "null");
    store_bytes("source", mounted, "abcd", "image/jpeg");
    EXPECT_EQ(data_url(mounted), R"("data:image/jpeg;base64,YWJjZA==")");
}

TEST_F(ArtworkViewTest, ArtworkOfAPosterThatIsGoneIsRefused) {
    add_poster("p", "w2");
    store_bytes("normal", "p", "abc");
    answer("remove_wall_poster", R"({"id":"p","revision":1})");
    EXPECT_EQ(refusal("get_wall_poster_artwork_data_url", R"({"posterId":"p"})"), kPosterNotFound);
    EXPECT_EQ(refusal("get_wall_poster_artwork_data_url", R"({"posterId":"never"})"), kPosterNotFound);
}

TEST(ArtworkDataUrl, LongImagesEncodeInOnePieceAcrossTheEncodersChunks) {
    // 3 MiB + 1 byte groups and one byte more: past the encoder's first call, ending on padding.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 1024 * 1024 + 1; ++i) bytes.insert(bytes.end(), {'a', 'b', 'c'});
    bytes.push_back('a');
    std::string expected = "data:image/png;base64,";
    for (int i = 0; i < 1024 * 1024 + 1; ++i) expected += "YWJj";
    expected += "YQ==";
    EXPECT_EQ(storage::artwork_data_url("image/png", bytes), expected);
    EXPECT_EQ(storage::artwork_data_url("image/png", {}), "data:image/png;base64,");
}

TEST_F(ArtworkViewTest, ScrollIsStoredForMountedDocumentsWithoutARevisionOrUndoEntry) {
    const std::string markdown = add_mounted("b", "notes.md", "w8");
    seed_undo_entry();
    const std::string revision = revision_of("source_wall_posters", markdown);
    for (const std::string ratio : {"0", "1", "0.375"}) {
        SCOPED_TRACE(ratio);
        EXPECT_EQ(answer("save_wall_poster_document_scroll", scroll_args(markdown, ratio)), "null");
        EXPECT_EQ(std::stod(one("SELECT document_scroll_ratio FROM source_wall_posters")), std::stod(ratio));
    }
    EXPECT_EQ(revision_of("source_wall_posters", markdown), revision);
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(ArtworkViewTest, ScrollAcceptsOnlyDocumentsAndRatiosFromZeroToOne) {
    add_poster("plain-poster", "w0");
    struct Case {
        const char* file_name;
        const char* source_kind;
        std::string_view error;  // empty: stored
    };
    const std::string_view stored;
    const Case cases[] = {
        {"book.PDF", "file", stored},
        {"README", "file", stored},
        {"holiday.png", "file", kUnsupportedWallMedia},
        {"clip.mp4", "file", kUnsupportedWallMedia},
        {"drawing.svg", "file", kUnsupportedWallMedia},
        {"Projects", "directory", kUnsupportedWallMedia},
        {"archive.zip", "file", kUnsupportedWallMedia},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_name);
        exec("DELETE FROM source_wall_posters");
        exec("DELETE FROM boxes");
        exec("DELETE FROM folder_sources");
        const std::string mounted = add_mounted("b", c.file_name, "w8", c.source_kind);
        const auto reply = call("save_wall_poster_document_scroll", scroll_args(mounted, "0.5"));
        if (c.error.empty()) {
            EXPECT_TRUE(reply.resolved) << reply.json;
            EXPECT_EQ(one("SELECT document_scroll_ratio FROM source_wall_posters"), "0.5");
        } else {
            EXPECT_EQ(reply.json, c.error);
            EXPECT_EQ(one("SELECT document_scroll_ratio FROM source_wall_posters"), "0.0");
        }
    }
    const std::string mounted = one("SELECT id FROM source_wall_posters");
    // Infinities cannot be written in JSON; the storage step's own test covers them.
    for (const std::string ratio : {"1.0000001", "-0.0001"}) {
        SCOPED_TRACE(ratio);
        EXPECT_EQ(refusal("save_wall_poster_document_scroll", scroll_args(mounted, ratio)), kInvalidPoster);
    }
    EXPECT_EQ(refusal("save_wall_poster_document_scroll", scroll_args("plain-poster", "0.5")), kPosterNotFound);
    EXPECT_EQ(refusal("save_wall_poster_document_scroll", scroll_args("never", "0.5")), kPosterNotFound);
    refusal("save_wall_poster_document_scroll", R"({"posterId":"never","scrollRatio":"0.5"})");
}

TEST_F(ArtworkViewTest, ScrollRatioIsCheckedBeforeThePosterIsLookedUp) {
    for (const double ratio : {std::nan(""), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::nextafter(1.0, 2.0), -0.0001}) {
        SCOPED_TRACE(ratio);
        auto saved = storage::save_poster_document_scroll(db(), "never", ratio);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().kind(), ErrorKind::InvalidPoster);
    }
}

TEST_F(ArtworkViewTest, AnInternetWorldBlocksBothViews) {
    add_poster("p", "w2");
    show_internet_world();
    EXPECT_EQ(refusal("get_wall_poster_artwork_data_url", R"({"posterId":"p"})"), kLocalAccessBlocked);
    EXPECT_EQ(refusal("save_wall_poster_document_scroll", scroll_args("p", "0.5")), kLocalAccessBlocked);
}

}  // namespace
}  // namespace vantarel::testing
