/*
 * Runs the poster queries against a small database and checks what the row decoders make of the
 * result. Normal posters and mounted sources are stored in different tables and have their own
 * select and decoder, but both end in the same kind of record. Good rows are decoded as stored;
 * the failure cases take the same queries and override columns through with_columns, so a bad
 * value reaches the decoder without being written to a table. The part splitter and the media
 * classifier are plain functions and are tested without a database.
 */
#include "storage/posters/poster_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "row_decoding_test_support.hpp"
#include "storage/posters/posters.hpp"
#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using namespace testing;
using records::SourceMediaKind;
using records::WallPosterKind;

// The faces of post-web are inserted with ordinals 0, 2, 1, so insertion order and face order
// differ. The rows of source_wall_posters carry the box's last position, rotation and revision
// themselves; no row is added to boxes. post-app has both target columns filled and
// post-app-unlinked neither, which gives the two sides of the linked flag.
constexpr const char* kFixture = R"sql(
INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('room-1', 'Hall', 20, 20, 1, 1);
INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)
VALUES ('seg-a', 'room-1', 1, 3, 'horizontal', 'wall', 1, 1), ('seg-b', 'room-1', 2, 3, 'horizontal', 'wall', 1, 1),
       ('seg-c', 'room-1', 3, 3, 'horizontal', 'wall', 1, 1), ('seg-d', 'room-1', 1, 8, 'horizontal', 'wall', 1, 1),
       ('seg-e', 'room-1', 2, 8, 'horizontal', 'wall', 1, 1), ('seg-f', 'room-1', 3, 8, 'horizontal', 'wall', 1, 1);
INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, internet_target_url, target_platform,
                          target_native, body, badge, alt_text, style, frame, image_fit, text_align, height_meters,
                          vertical_center_meters, background_color, text_color, accent_color, revision,
                          created_at, updated_at)
VALUES ('post-web', 'seg-a', 'negative', 'website', 'Docs', 'https://example.org', NULL, NULL, NULL, 'Read me',
        'New', 'A page', 'neon', 'gallery', 'contain', 'right', 1.5, 2.5, '#000000', '#FFFFFF', '#123456', 3, 1, 1),
       ('post-world', 'seg-a', 'positive', 'internet_world', 'Elsewhere', NULL, 'https://worlds.example/w', NULL,
        NULL, NULL, NULL, NULL, 'classic', 'slim', 'cover', 'center', 1.08, 2.7, '#172033', '#F8FAFC', '#E6B84A',
        1, 2, 2),
       ('post-app', 'seg-b', 'positive', 'program', 'Editor', NULL, NULL, 'linux', X'2F7573722F62696E2F6564',
        NULL, NULL, NULL, 'classic', 'slim', 'cover', 'center', 1.08, 2.7, '#172033', '#F8FAFC', '#E6B84A', 1, 3, 3),
       ('post-app-unlinked', 'seg-c', 'positive', 'program', 'Editor', NULL, NULL, NULL, NULL,
        NULL, NULL, NULL, 'classic', 'slim', 'cover', 'center', 1.08, 2.7, '#172033', '#F8FAFC', '#E6B84A', 1, 4, 4);
INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal)
VALUES ('normal', 'post-web', 'seg-a', 'negative', 0), ('normal', 'post-web', 'seg-c', 'negative', 2),
       ('normal', 'post-web', 'seg-b', 'negative', 1), ('normal', 'post-world', 'seg-a', 'positive', 0),
       ('normal', 'post-app', 'seg-b', 'positive', 0), ('normal', 'post-app-unlinked', 'seg-c', 'positive', 0);
INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri)
VALUES ('room-1', 'wall_poster', 'post-world', 'world_uri', 'vantarel://world/elsewhere');
INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, bytes,
                           created_at, updated_at)
VALUES ('asset-1', 'normal', 'post-web', 'image/png', 4, zeroblob(32), 1, 1, X'89504E47', 1, 1);
INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, source_kind, status, managed,
                            created_at, updated_at)
VALUES ('src-pdf', 'linux', X'2F61', randomblob(32), 'Report.pdf', 'file', 'available', 0, 1, 1),
       ('src-video', 'linux', X'2F62', randomblob(32), 'clip.MP4', 'file', 'missing', 1, 1, 1),
       ('src-folder', 'linux', X'2F63', randomblob(32), 'Music', 'directory', 'available', 0, 1, 1);
INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, label_override, color, size_preset,
                                 last_grid_x, last_grid_y, last_grid_z, box_revision, revision, created_at,
                                 updated_at, source_rotation_quarter_turns, video_volume, video_loop,
                                 video_autoplay, video_aspect_ratio, document_scroll_ratio)
VALUES ('mount-pdf', 'seg-d', 'negative', 'box-pdf', 'src-pdf', 'Quarterly', '#FFD400', 'deep', 4, 0, 9, 7, 2,
        1, 1, 3, 0.0, 0, 0, 'source', 0.4),
       ('mount-video', 'seg-e', 'negative', 'box-video', 'src-video', NULL, '#00AAFF', 'normal', 5, 1, 9, 1, 1,
        2, 2, 0, 0.5, 1, 0, '16_9', 0.0),
       ('mount-folder', 'seg-f', 'negative', 'box-folder', 'src-folder', NULL, '#00AA00', 'large', 6, 0, 9, 1, 1,
        3, 3, 0, 0.0, 0, 0, 'source', 0.0);
INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal)
VALUES ('source', 'mount-pdf', 'seg-d', 'negative', 0), ('source', 'mount-video', 'seg-e', 'negative', 0),
       ('source', 'mount-folder', 'seg-f', 'negative', 0);
)sql";

class PosterRowsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can dereference pool_
    // without checking it again.
    void SetUp() override {
        pool_ = fresh_database(dir_);
        ASSERT_TRUE(pool_);
        exec_ok(*pool_, kFixture);
    }
    // Works because the select text ends where a WHERE clause can follow and names the poster
    // table p. The mounted select keeps to the same two conventions.
    static std::string poster(const std::string& id) {
        return std::string(kWallPosterSelect) + "WHERE p.id = '" + id + "'";
    }
    static std::string mounted(const std::string& id) {
        return std::string(kSourceWallPosterSelect) + "WHERE p.id = '" + id + "'";
    }
    // Declared before the pool because members are destroyed in reverse order: the handle goes
    // first, then the directory its database was made in.
    TempDir dir_;
    PoolHandle pool_;
};

TEST_F(PosterRowsTest, NormalPosterDecodesWithItsFacesInFaceOrder) {
    auto decoded = decode_one(*pool_, poster("post-web"), decode_wall_poster_row);
    ASSERT_TRUE(decoded) << decoded.error().debug_form();
    const auto& p = *decoded;
    EXPECT_EQ(p.id, "post-web");
    EXPECT_EQ(p.segment_id, "seg-a");
    // Ordinals 0, 1, 2 belong to seg-a, seg-b and seg-c, although the fixture inserts seg-c before
    // seg-b.
    EXPECT_EQ(p.covered_segment_ids, (std::vector<std::string>{"seg-a", "seg-b", "seg-c"}));
    EXPECT_EQ(p.side, records::DoorSide::Negative);
    EXPECT_EQ(p.kind, WallPosterKind::Website);
    EXPECT_EQ(p.title, "Docs");
    EXPECT_EQ(p.website_url, "https://example.org");
    EXPECT_EQ(p.internet_target_url, std::nullopt);
    EXPECT_EQ(p.world_uri, std::nullopt);
    // None means the question does not apply to a website poster; a program poster without a
    // target reports false instead.
    EXPECT_EQ(p.program_linked, std::nullopt);
    EXPECT_EQ(p.body, "Read me");
    EXPECT_EQ(p.badge, "New");
    EXPECT_EQ(p.alt_text, "A page");
    EXPECT_EQ(p.style, records::WallPosterStyle::Neon);
    EXPECT_EQ(p.frame, records::WallPosterFrame::Gallery);
    EXPECT_EQ(p.image_fit, records::WallPosterImageFit::Contain);
    EXPECT_EQ(p.text_align, records::WallPosterTextAlign::Right);
    EXPECT_EQ(p.height_meters, 1.5);
    EXPECT_EQ(p.vertical_center_meters, 2.5);
    EXPECT_EQ(p.background_color, "#000000");
    EXPECT_EQ(p.text_color, "#FFFFFF");
    EXPECT_EQ(p.accent_color, "#123456");
    EXPECT_EQ(p.asset_id, "asset-1");
    EXPECT_EQ(p.media_url, std::nullopt);
    // Media kind, scroll ratio, video settings and box describe a mounted source, so this poster
    // has none of them even though it has an image asset.
    EXPECT_EQ(p.source_media_kind, SourceMediaKind::None);
    EXPECT_EQ(p.document_scroll_ratio, std::nullopt);
    EXPECT_EQ(p.video_settings, std::nullopt);
    EXPECT_EQ(p.source_box, std::nullopt);
    EXPECT_EQ(p.revision, 3);
}

TEST_F(PosterRowsTest, WorldUriComesFromTheLinkAndIsNoneWhenLeftOutOrNull) {
    auto linked = decode_one(*pool_, poster("post-world"), decode_wall_poster_row);
    ASSERT_TRUE(linked) << linked.error().debug_form();
    EXPECT_EQ(linked->world_uri, "vantarel://world/elsewhere");
    EXPECT_EQ(linked->internet_target_url, "https://worlds.example/w");

    // The stored link exists, but the overriding column makes the query return NULL, which decodes
    // as no link rather than as an error.
    auto null_uri = decode_one(*pool_, with_columns("NULL AS world_uri", poster("post-world")), decode_wall_poster_row);
    ASSERT_TRUE(null_uri) << null_uri.error().debug_form();
    EXPECT_EQ(null_uri->world_uri, std::nullopt);

    // p.* holds no world_uri because the link lives in world_standard_links, so the column is
    // absent here, not NULL. segment_id doubles as the covered list: a single face equal to the
    // anchor is the shortest list the decoder accepts.
    const std::string without_uri =
        "SELECT p.*, p.segment_id AS covered_segment_ids, NULL AS asset_id FROM wall_posters AS p "
        "WHERE p.id = 'post-world'";
    auto left_out = decode_one(*pool_, without_uri, decode_wall_poster_row);
    ASSERT_TRUE(left_out) << left_out.error().debug_form();
    EXPECT_EQ(left_out->world_uri, std::nullopt);
}

TEST_F(PosterRowsTest, ProgramPosterIsLinkedExactlyWhenBothTargetColumnsHoldValues) {
    auto linked = decode_one(*pool_, poster("post-app"), decode_wall_poster_row);
    ASSERT_TRUE(linked) << linked.error().debug_form();
    EXPECT_EQ(linked->program_linked, true);

    auto unlinked = decode_one(*pool_, poster("post-app-unlinked"), decode_wall_poster_row);
    ASSERT_TRUE(unlinked) << unlinked.error().debug_form();
    EXPECT_EQ(unlinked->program_linked, false);

    // A platform without a native target is half a link and counts as none; the row still decodes.
    auto half = decode_one(*pool_, with_columns("NULL AS target_native", poster("post-app")), decode_wall_poster_row);
    ASSERT_TRUE(half) << half.error().debug_form();
    EXPECT_EQ(half->program_linked, false);

    // A query that does not select the targets cannot tell, and reports the poster as not linked.
    const std::string without_targets =
        "SELECT p.id, p.segment_id, p.segment_id AS covered_segment_ids, p.side, p.kind, p.title, p.website_url, "
        "p.internet_target_url, p.body, p.badge, p.alt_text, p.style, p.frame, p.image_fit, p.text_align, "
        "p.height_meters, p.vertical_center_meters, p.background_color, p.text_color, p.accent_color, "
        "NULL AS asset_id, p.revision FROM wall_posters AS p WHERE p.id = 'post-app'";
    auto blind = decode_one(*pool_, without_targets, decode_wall_poster_row);
    ASSERT_TRUE(blind) << blind.error().debug_form();
    EXPECT_EQ(blind->program_linked, false);
}

TEST_F(PosterRowsTest, PostersOfARoomDecodeAsOneList) {
    // The room is reached through the segment the poster hangs on, which both selects name seg.
    // The normal posters have creation times 1 to 4 in the fixture, so index 2 is post-app.
    const std::string of_room = "WHERE seg.room_id = 'room-1' ORDER BY p.created_at, p.id";
    auto posters = decode_query(*pool_, std::string(kWallPosterSelect) + of_room, decode_wall_poster_row);
    ASSERT_TRUE(posters) << posters.error().debug_form();
    ASSERT_EQ(posters->size(), 4u);
    EXPECT_EQ((*posters)[2].id, "post-app");

    auto mounts = decode_query(*pool_, std::string(kSourceWallPosterSelect) + of_room, decode_source_poster_row);
    ASSERT_TRUE(mounts) << mounts.error().debug_form();
    EXPECT_EQ(mounts->size(), 3u);
}

TEST_F(PosterRowsTest, MountedPdfShowsTheLabelAndKeepsItsScrollPosition) {
    auto decoded = decode_one(*pool_, mounted("mount-pdf"), decode_source_poster_row);
    ASSERT_TRUE(decoded) << decoded.error().debug_form();
    const auto& p = *decoded;
    EXPECT_EQ(p.kind, WallPosterKind::Source);
    // The label override wins over the source's display name, Report.pdf, both here and in the box
    // name below.
    EXPECT_EQ(p.title, "Quarterly");
    EXPECT_EQ(p.covered_segment_ids, (std::vector<std::string>{"seg-d"}));
    EXPECT_EQ(p.source_media_kind, SourceMediaKind::Pdf);  // from the file's own name, not the label
    EXPECT_EQ(p.document_scroll_ratio, 0.4);
    EXPECT_EQ(p.video_settings, std::nullopt);
    EXPECT_EQ(p.program_linked, std::nullopt);
    EXPECT_EQ(p.website_url, std::nullopt);
    EXPECT_EQ(p.world_uri, std::nullopt);
    // After the size come grid x 4, y 0, z 9, rotation 3 and revision 7. That 7 is the
    // box_revision column; the poster's own revision is 2. The closing 0 is the count of new
    // items.
    const records::BoxDto box{
        "box-pdf", "room-1", "Quarterly", "#FFD400", records::BoxSize::Deep,           4,
        0,         9,        3,           7,         records::SourceStatus::Available, records::SourceKind::File,
        false,     0};
    EXPECT_EQ(p.source_box, box);
}

TEST_F(PosterRowsTest, MountedVideoCarriesVideoSettingsAndFolderCarriesNoMedia) {
    auto video = decode_one(*pool_, mounted("mount-video"), decode_source_poster_row);
    ASSERT_TRUE(video) << video.error().debug_form();
    EXPECT_EQ(video->source_media_kind, SourceMediaKind::Video);
    // The row stores a scroll ratio of 0.0, but the media kind decides whether the record shows
    // it; for a video it is dropped.
    EXPECT_EQ(video->document_scroll_ratio, std::nullopt);
    const records::WallPosterVideoSettings settings{0.5, true, false, records::WallPosterVideoAspectRatio::Ratio16x9};
    EXPECT_EQ(video->video_settings, settings);
    ASSERT_TRUE(video->source_box);
    EXPECT_EQ(video->source_box->name, "clip.MP4");
    EXPECT_TRUE(video->source_box->managed);
    EXPECT_EQ(video->source_box->status, records::SourceStatus::Missing);

    // The folder's row has volume, flags and aspect ratio filled in as well; with no media kind
    // the decoder leaves them out of the record.
    auto folder = decode_one(*pool_, mounted("mount-folder"), decode_source_poster_row);
    ASSERT_TRUE(folder) << folder.error().debug_form();
    EXPECT_EQ(folder->source_media_kind, SourceMediaKind::None);
    EXPECT_EQ(folder->document_scroll_ratio, std::nullopt);
    EXPECT_EQ(folder->video_settings, std::nullopt);
}

// An empty expected list can mark failure because the decoder refuses a row that covers no face,
// so no good case needs it.
struct CoveredCase {
    const char* name;
    const char* covered;                // SQL expression
    std::vector<std::string> expected;  // empty: CorruptData
};

TEST_F(PosterRowsTest, CoveredSegmentsStartAtTheAnchorAndNumberOneToEight) {
    // char(31) is the separator between ids. hex(zeroblob(7)) is fourteen zeros, and replacing
    // each '00' by a separator and x adds seven parts to the anchor, which makes eight;
    // zeroblob(8) makes nine, one too many. Empty parts do not count, the anchor must come first
    // in its exact letter case, and repeated ids such as x pass.
    const CoveredCase cases[] = {
        {"anchor alone", "'seg-a'", {"seg-a"}},
        {"doubled separator", "'seg-a' || char(31, 31) || 'seg-b'", {"seg-a", "seg-b"}},
        {"leading and trailing separators",
         "char(31) || 'seg-a' || char(31) || 'seg-b' || char(31)",
         {"seg-a", "seg-b"}},
        {"eight faces",
         "'seg-a' || replace(hex(zeroblob(7)), '00', char(31) || 'x')",
         {"seg-a", "x", "x", "x", "x", "x", "x", "x"}},
        {"no faces", "NULL", {}},
        {"only separators", "char(31, 31)", {}},
        {"nine faces", "'seg-a' || replace(hex(zeroblob(8)), '00', char(31) || 'x')", {}},
        {"anchor not first", "'seg-b' || char(31) || 'seg-a'", {}},
        {"anchor in another case", "'SEG-A'", {}},
    };
    for (const auto& c : cases) {
        const std::string sql = with_columns(std::string(c.covered) + " AS covered_segment_ids", poster("post-web"));
        auto decoded = decode_one(*pool_, sql, decode_wall_poster_row);
        if (c.expected.empty()) {
            ASSERT_FALSE(decoded) << c.name;
            // NULL is CorruptData here, unlike a NULL title: a poster without faces is a readable
            // row with an impossible value. A covered list of integer type is a Database error, as
            // the table of corrupt rows shows.
            EXPECT_EQ(decoded.error().kind(), ErrorKind::CorruptData) << c.name;
        } else {
            ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().debug_form();
            EXPECT_EQ(decoded->covered_segment_ids, c.expected) << c.name;
        }
    }
}

// mounted picks both the query and the decoder, so the overriding columns must use the result
// names of that select: the mounted one says source_status and source_size_preset where the tables
// say status and size_preset.
struct CorruptCase {
    const char* name;
    bool mounted;
    const char* replacements;
    ErrorKind expected;
};

TEST_F(PosterRowsTest, CorruptPosterRowsAreRefused) {
    constexpr auto Corrupt = ErrorKind::CorruptData;
    constexpr auto Db = ErrorKind::Database;
    // Two kinds of failure are told apart. CorruptData is for a value of a readable type outside
    // its set or range, such as the style Classic with a capital or a loop flag of 2. Database is
    // for a value that cannot be read as the column's type, such as NULL for a title or the text
    // '3' for a revision. 1e999 overflows to infinity in SQLite, and 4294967296 is 2^32, which
    // would turn into 0 if it were cut to 32 bits.
    const CorruptCase cases[] = {
        {"style in capitals", false, "'Classic' AS style", Corrupt},
        {"unknown frame", false, "'thick' AS frame", Corrupt},
        {"unknown side", false, "'up' AS side", Corrupt},
        {"unknown kind", false, "'poster' AS kind", Corrupt},
        {"unknown text alignment", false, "'justify' AS text_align", Corrupt},
        {"title NULL", false, "NULL AS title", Db},
        {"revision as text", false, "'3' AS revision", Db},
        {"height NULL", false, "NULL AS height_meters", Db},
        {"covered faces as integer", false, "5 AS covered_segment_ids", Db},
        {"folder with loud video volume", true, "1.5 AS video_volume", Corrupt},
        {"negative video volume", true, "-0.1 AS video_volume", Corrupt},
        {"infinite scroll ratio", true, "1e999 AS document_scroll_ratio", Corrupt},
        {"loop flag 2", true, "2 AS video_loop", Corrupt},
        {"autoplay flag -1", true, "-1 AS video_autoplay", Corrupt},
        {"unknown aspect ratio", true, "'16:9' AS video_aspect_ratio", Corrupt},
        {"unknown box size", true, "'huge' AS source_size_preset", Corrupt},
        {"unknown source status", true, "'gone' AS source_status", Corrupt},
        {"source kind folder", true, "'folder' AS source_kind", Corrupt},
        {"last grid x beyond 32 bits", true, "4294967296 AS last_grid_x", Corrupt},
        {"source name NULL", true, "NULL AS source_name", Db},
        {"file name NULL", true, "NULL AS source_file_name", Db},
        {"volume NULL", true, "NULL AS video_volume", Db},
    };
    for (const auto& c : cases) {
        // The folder's row: its range checks hold although a folder shows no video or document.
        const std::string sql = with_columns(c.replacements, c.mounted ? mounted("mount-folder") : poster("post-web"));
        auto decoded = c.mounted ? decode_one(*pool_, sql, decode_source_poster_row)
                                 : decode_one(*pool_, sql, decode_wall_poster_row);
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(decoded.error().kind(), c.expected) << c.name;
    }
}

// "a,,b," gives a and b: the gap and the trailing separator add no empty part. A text made only of
// separators gives an empty list, not one empty string.
TEST(PosterSplit, DropsEmptyParts) {
    EXPECT_EQ(split_nonempty_parts("", ','), std::vector<std::string>{});
    EXPECT_EQ(split_nonempty_parts(",,", ','), std::vector<std::string>{});
    EXPECT_EQ(split_nonempty_parts("a,,b,", ','), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(split_nonempty_parts(",a", ','), (std::vector<std::string>{"a"}));
}

// is_file is false for a directory, whose name must not decide anything: Photos.png as a directory
// has no media kind.
struct MediaCase {
    const char* name;
    bool is_file;
    SourceMediaKind expected;
};

TEST(PosterWallMedia, FileNameDecidesTheMediaKind) {
    // Letter case of the extension does not matter: photo.JPG is an image. SVG has a kind of its
    // own, apart from the other images. A name without an extension, README, counts as Markdown,
    // and so does source code such as main.cpp. A video or sound format outside the supported set,
    // such as mkv or mp3, gives None.
    const MediaCase cases[] = {
        {"photo.JPG", true, SourceMediaKind::Image},   {"logo.svg", true, SourceMediaKind::Svg},
        {"notes.md", true, SourceMediaKind::Markdown}, {"config.YAML", true, SourceMediaKind::Markdown},
        {"paper.pdf", true, SourceMediaKind::Pdf},     {"clip.webm", true, SourceMediaKind::Video},
        {"song.mp3", true, SourceMediaKind::None},     {"archive.tar.gz", true, SourceMediaKind::None},
        {"main.cpp", true, SourceMediaKind::Markdown}, {"README", true, SourceMediaKind::Markdown},
        {"movie.mkv", true, SourceMediaKind::None},    {"Photos.png", false, SourceMediaKind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_wall_media_extension(c.name, c.is_file), c.expected) << c.name;
}

}  // namespace
}  // namespace vantarel::storage
