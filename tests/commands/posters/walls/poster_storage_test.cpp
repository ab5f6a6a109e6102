// The poster storage steps that the poster commands share: storing an ordinary poster and its artwork.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "commands/boxes/placement/box_test_support.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::testing {
namespace {

using storage::PosterTarget;

// Calls the storage functions on the database directly, without the dispatcher, so refusals are
// compared by error kind and not by message.
class PosterStoreTest : public BoxTest {
protected:
    PosterStoreTest() {
        for (int x = 0; x < 8; ++x) add_wall("w" + std::to_string(x), x, 8, 'h');
        // Turns the cell at x = 6 into a door, so a poster's run can reach no further than w5.
        exec("UPDATE plan_segments SET kind = 'door', span = 2 WHERE id = 'w6'");
    }
    // Describes a new poster, since neither identifier nor expected revision is set. The padded
    // title and lower-case text colour let tests see the normalising. A height of 1.08 around 2.7
    // spans 2.16 to 3.24 metres, and the default run is w2 to w4.
    records::UpsertWallPosterInput input(records::WallPosterKind kind, std::string anchor = "w2", int span = 3) {
        records::UpsertWallPosterInput in;
        in.anchor_segment_id = std::move(anchor);
        in.side = records::DoorSide::Positive;
        in.span_cells = span;
        in.kind = kind;
        in.title = " Home ";
        in.height_meters = 1.08;
        in.vertical_center_meters = 2.7;
        in.background_color = "#172033";
        in.text_color = "#f8fafc";
        in.accent_color = "#E6B84A";
        return in;
    }
    // The target and the input both describe what the poster opens, so a test must keep the two in
    // step unless it wants a refusal.
    Result<records::WallPosterDto> store(const PosterTarget& target, const records::UpsertWallPosterInput& in) {
        return storage::store_wall_poster(db(), target, in);
    }
    // The refusal's kind; a stored poster answers none.
    static std::optional<ErrorKind> kind_of(const Result<records::WallPosterDto>& r) {
        if (r) return std::nullopt;
        return r.error().kind();
    }
};

TEST_F(PosterStoreTest, CreatesThenReplacesAWebsitePoster) {
    auto in = input(records::WallPosterKind::Website);
    in.website_url = " HTTPS://Example.com/ ";
    auto created = store(storage::WebsiteTarget{" HTTPS://Example.com/ "}, in);
    ASSERT_TRUE(created) << created.error().log_text();
    EXPECT_EQ(created->revision, 1);
    EXPECT_EQ(created->title, "Home");
    EXPECT_EQ(created->covered_segment_ids, (std::vector<std::string>{"w2", "w3", "w4"}));
    // The address loses its surrounding blanks but keeps its capitals, while the colour is raised
    // to capitals.
    EXPECT_EQ(one("SELECT website_url || ' ' || text_color FROM wall_posters"), "HTTPS://Example.com/ #F8FAFC");

    // Setting the identifier together with the expected revision turns the same input from a
    // creation into a replacement.
    in.poster_id = created->id;
    in.expected_revision = 1;
    in.anchor_segment_id = "w3";
    auto moved = store(storage::WebsiteTarget{"HTTPS://Example.com/"}, in);
    ASSERT_TRUE(moved) << moved.error().log_text();
    EXPECT_EQ(moved->revision, 2);
    // The new run overlaps w3 and w4, which the poster already held; its own faces do not block
    // it.
    EXPECT_EQ(moved->covered_segment_ids, (std::vector<std::string>{"w3", "w4", "w5"}));
    // Over the door at x = 6 the run stops and nothing changes.
    in.expected_revision = 2;
    in.anchor_segment_id = "w4";
    EXPECT_EQ(kind_of(store(storage::WebsiteTarget{"HTTPS://Example.com/"}, in)), ErrorKind::InvalidPosterPlace);
    // The anchor goes back to a place that fits, so the outdated revision is the only reason left
    // to refuse.
    in.expected_revision = 1;
    in.anchor_segment_id = "w3";
    EXPECT_EQ(kind_of(store(storage::WebsiteTarget{"HTTPS://Example.com/"}, in)), ErrorKind::RevisionConflict);
    EXPECT_EQ(one("SELECT revision || ' ' || segment_id FROM wall_posters"), "2 w3");
}

TEST_F(PosterStoreTest, RefusesInputThatDisagreesWithItsTarget) {
    auto terminal = input(records::WallPosterKind::Terminal);
    // A terminal poster has no web address, so the input contradicts its target.
    terminal.website_url = "https://example.com/";
    EXPECT_EQ(kind_of(store(storage::TerminalTarget{}, terminal)), ErrorKind::InvalidPoster);
    auto unpaired = input(records::WallPosterKind::Display);
    // An expected revision without a poster identifier is neither a creation nor a replacement.
    unpaired.expected_revision = 1;
    EXPECT_EQ(kind_of(store(storage::DisplayTarget{}, unpaired)), ErrorKind::InvalidPoster);
    auto colour = input(records::WallPosterKind::Display);
    // Five digits after the sign, where six are needed.
    colour.accent_color = "#12345";
    EXPECT_EQ(kind_of(store(storage::DisplayTarget{}, colour)), ErrorKind::InvalidColor);
    auto folder = input(records::WallPosterKind::Program);
    // The path names a directory, which cannot be a program file.
    EXPECT_EQ(kind_of(store(storage::ProgramTarget{dir.path()}, folder)), ErrorKind::InvalidFile);
    EXPECT_EQ(one("SELECT COUNT(*) FROM wall_posters"), "0");
}

TEST_F(PosterStoreTest, InternetWorldAddressIsStoredNormalised) {
    auto in = input(records::WallPosterKind::InternetWorld, "w0", 1);
    in.internet_target_url = "example.com/site/";
    auto stored = store(storage::InternetWorldTarget{"example.com/site/"}, in);
    ASSERT_TRUE(stored) << stored.error().log_text();
    // The missing scheme is filled in as https, and an address that ends in a slash gains the file
    // name.
    EXPECT_EQ(stored->internet_target_url, "https://example.com/site/index.vantarel");
}

TEST_F(PosterStoreTest, ArtworkNeedsAltTextAndEachReplacementGetsANewId) {
    auto in = input(records::WallPosterKind::Display, "w0", 1);
    auto poster = store(storage::DisplayTarget{}, in);
    ASSERT_TRUE(poster);
    rules::ValidatedImage image;
    // Three bytes are no real PNG; this step stores an image that has already been checked and
    // does not decode it again.
    image.bytes = {1, 2, 3};
    image.mime_type = "image/png";
    image.width = 1;
    image.height = 1;
    auto refused = storage::store_poster_artwork(db(), poster->id, 1, image);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::PosterArtworkNeedsAltText);

    // Written directly, so the poster's revision stays at 1 and the next call can still expect it.
    exec("UPDATE wall_posters SET alt_text = 'A picture'");
    auto first = storage::store_poster_artwork(db(), poster->id, 1, image);
    ASSERT_TRUE(first) << first.error().log_text();
    EXPECT_EQ(first->revision, 2);
    // A recognisable creation time shows below whether the replacement keeps it.
    exec("UPDATE poster_assets SET created_at = 5");
    auto second = storage::store_poster_artwork(db(), poster->id, 2, image);
    ASSERT_TRUE(second) << second.error().log_text();
    EXPECT_EQ(second->revision, 3);
    EXPECT_NE(second->asset_id, first->asset_id);
    // One row is left, still with time 5: the picture is replaced in place under a new identifier,
    // not added beside the old one.
    EXPECT_EQ(one("SELECT COUNT(*) || ' ' || MIN(created_at) FROM poster_assets"), "1 5");
    // The second upload raised the revision to 3, so expecting 2 is now outdated.
    auto stale = storage::store_poster_artwork(db(), poster->id, 2, image);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().kind(), ErrorKind::RevisionConflict);
}

TEST_F(PosterStoreTest, ArtworkFileReadRefusesFoldersLinksAndEmptyFiles) {
    namespace fs = std::filesystem;
    const fs::path empty = dir.path() / "empty.png";
    std::ofstream(empty).close();
    // The link leads to the same empty file, yet the two give different errors, which shows that
    // the link is refused for being a link and not for its content.
    fs::create_symlink(empty, dir.path() / "link.png");
    EXPECT_EQ(storage::read_poster_artwork_file(dir.path()).error().kind(), ErrorKind::InvalidFile);
    EXPECT_EQ(storage::read_poster_artwork_file(dir.path() / "link.png").error().kind(), ErrorKind::InvalidFile);
    EXPECT_EQ(storage::read_poster_artwork_file(empty).error().kind(), ErrorKind::InvalidPosterArtwork);
}

}  // namespace
}  // namespace vantarel::testing
