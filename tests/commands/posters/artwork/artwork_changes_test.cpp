// Choosing and removing a poster's artwork through the dispatcher: the picker, the file checks, the
// poster checks after the picker, the per-room budget, and what a refusal keeps.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/posters/artwork/poster_test_support.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;

class ArtworkChangeTest : public PosterCommandTest {
protected:
    ArtworkChangeTest() { add_poster("p", "w2"); }

    // Picks `path` in the next picker and chooses it as p's artwork at `revision`.
    dispatch::Reply choose(const fs::path& path, std::int64_t revision = 1, const std::string& poster = "p") {
        picker->answer(path);
        return call("choose_wall_poster_artwork", poster_args(poster, revision));
    }
    std::string stored_art(const std::string& poster = "p") {
        return one(
            "SELECT mime_type || ' ' || size_bytes || ' ' || width || 'x' || height || ' ' || storage_scope "
            "FROM poster_assets WHERE poster_id = '" +
            poster + "'");
    }
};

TEST_F(ArtworkChangeTest, ShowsTheArtworkPickerAndStoresTheImageByItsContent) {
    seed_undo_entry();
    // JPEG data behind a .png name is stored as what it is.
    const auto reply = choose(write_file("photo.png", images::jpeg(640, 480)));
    ASSERT_TRUE(reply.resolved) << reply.json;
    ASSERT_EQ(picker->shown().size(), 1u);
    const platform::PickerDialog& shown = picker->shown().front();
    EXPECT_EQ(shown.title, "Choose artwork for this wall poster");
    ASSERT_EQ(shown.filters.size(), 1u);
    EXPECT_EQ(shown.filters[0].name, "Poster artwork");
    EXPECT_EQ(shown.filters[0].extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp"}));
    EXPECT_FALSE(shown.start_folder.has_value());

    EXPECT_EQ(stored_art(), "image/jpeg 17 640x480 portable");
    const std::string asset = one("SELECT id FROM poster_assets");
    EXPECT_NE(reply.json.find(R"("assetId":")" + asset + R"(")"), std::string::npos) << reply.json;
    EXPECT_NE(reply.json.find(R"("revision":2)"), std::string::npos) << reply.json;
    EXPECT_EQ(revision_of("wall_posters", "p"), "2");
    EXPECT_EQ(undo_label(), "Replace wall poster artwork");
    undo();
    EXPECT_EQ(one("SELECT COUNT(*) FROM poster_assets"), "0");
    EXPECT_EQ(revision_of("wall_posters", "p"), "1");
}

TEST_F(ArtworkChangeTest, ASecondChoiceReplacesTheFirstUnderANewId) {
    ASSERT_TRUE(choose(write_file("a.webp", images::webp(300, 200))).resolved);
    const std::string first = one("SELECT id FROM poster_assets");
    ASSERT_TRUE(choose(write_file("b.png", images::png(20, 10)), 2).resolved);
    EXPECT_EQ(one("SELECT COUNT(*) FROM poster_assets"), "1");
    EXPECT_NE(one("SELECT id FROM poster_assets"), first);
    EXPECT_EQ(stored_art(), "image/png 61 20x10 portable");
    EXPECT_EQ(revision_of("wall_posters", "p"), "3");
}

TEST_F(ArtworkChangeTest, CancelledPickerAnswersNullAndChangesNothing) {
    seed_undo_entry();
    EXPECT_EQ(answer("choose_wall_poster_artwork", poster_args("p", 1)), "null");
    EXPECT_EQ(picker->shown().size(), 1u);
    EXPECT_EQ(revision_of("wall_posters", "p"), "1");
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(ArtworkChangeTest, FileChecks) {
    struct Case {
        const char* what;
        std::function<fs::path()> file;
        std::string_view error;  // empty: accepted
    };
    const std::string_view ok;
    const std::vector<Case> cases = {
        {"text behind a .png name", [&] { return write_file("notes.png", images::text("not a picture")); },
         kInvalidPosterArtwork},
        {"empty file", [&] { return write_file("empty.png", {}); }, kInvalidPosterArtwork},
        {"exactly 8 MiB", [&] { return write_file("full.png", images::png(1, 1, 8'388'608)); }, ok},
        {"one byte over 8 MiB", [&] { return write_file("over.png", images::png(1, 1, 8'388'609)); },
         kInvalidPosterArtwork},
        {"8192 x 2929 pixels", [&] { return write_file("wide.png", images::png(8192, 2929)); }, ok},
        {"8192 x 2930 pixels", [&] { return write_file("wider.png", images::png(8192, 2930)); }, kInvalidPosterArtwork},
        {"8193 pixels wide", [&] { return write_file("long.webp", images::webp(8193, 1)); }, kInvalidPosterArtwork},
        {"a folder",
         [&] {
             fs::create_directories(files / "album.png");
             return files / "album.png";
         },
         kInvalidFile},
        {"a link to an image",
         [&] {
             const auto target = write_file("real.png", images::png(2, 2));
             fs::create_symlink(target, files / "link.png");
             return files / "link.png";
         },
         kInvalidFile},
        // Opened without waiting for a writer: the choice is refused at once.
        {"a FIFO named like a picture",
         [&] {
             EXPECT_EQ(::mkfifo((files / "pipe.png").c_str(), 0600), 0);
             return files / "pipe.png";
         },
         kInvalidFile},
        {"a missing file", [&] { return files / "gone.png"; }, kInvalidFile},
        {"an address that is no local path", [&] { return fs::path("https://images.example/a.png"); }, kInvalidFile},
        {"a relative path", [&] { return fs::path("pictures/a.png"); }, kInvalidFile},
    };
    std::int64_t revision = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seed_undo_entry();
        const auto reply = choose(c.file(), revision);
        if (c.error.empty()) {
            EXPECT_TRUE(reply.resolved) << reply.json;
            EXPECT_EQ(undo_label(), "Replace wall poster artwork");
            ++revision;
        } else {
            EXPECT_FALSE(reply.resolved);
            EXPECT_EQ(reply.json, c.error);
            EXPECT_EQ(undo_label(), "Earlier change");
        }
        EXPECT_EQ(revision_of("wall_posters", "p"), std::to_string(revision));
    }
}

TEST_F(ArtworkChangeTest, PosterChecksComeAfterThePicker) {
    add_poster("bare", "w5", 1, false);
    const auto image = write_file("a.png", images::png(4, 4));
    seed_undo_entry();
    EXPECT_EQ(choose(image, 1, "bare").json, kPosterArtworkNeedsAltText);
    EXPECT_EQ(choose(image, 7).json, kRevisionConflict);
    EXPECT_EQ(choose(image, 1, "nothing").json, kPosterNotFound);
    EXPECT_EQ(picker->shown().size(), 3u);
    EXPECT_EQ(one("SELECT COUNT(*) FROM poster_assets"), "0");
    EXPECT_EQ(revision_of("wall_posters", "p") + revision_of("wall_posters", "bare"), "11");
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(ArtworkChangeTest, StaleChoiceKeepsTheEarlierArtwork) {
    ASSERT_TRUE(choose(write_file("a.png", images::png(4, 4))).resolved);
    const std::string first = one("SELECT id FROM poster_assets");
    EXPECT_EQ(choose(write_file("b.jpg", images::jpeg(9, 9)), 1).json, kRevisionConflict);
    EXPECT_EQ(one("SELECT id FROM poster_assets"), first);
    EXPECT_EQ(stored_art(), "image/png 61 4x4 portable");
}

TEST_F(ArtworkChangeTest, TheRoomsArtworkStaysWithin64MiB) {
    // Seven full posters and one almost full: 100 bytes of the room's budget are left.
    constexpr std::int64_t kFull = 8'388'608;
    for (int i = 0; i < 8; ++i) {
        const std::string id = "full" + std::to_string(i);
        add_poster(id, "w" + std::to_string(4 + i));
        add_artwork("art" + std::to_string(i), "normal", id, i == 7 ? kFull - 100 : kFull);
    }
    // Artwork in another room does not count.
    add_world("elsewhere");
    exec(
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, updated_at) "
        "VALUES ('far', 'elsewhere', 1, 1, 'horizontal', 'wall', 1, 1, 1)");
    exec(
        "INSERT INTO wall_posters (id, segment_id, side, kind, title, alt_text, created_at, updated_at) VALUES "
        "('far-poster', 'far', 'positive', 'display', 'Far', 'Far away', 1, 1)");
    add_artwork("far-art", "normal", "far-poster", kFull);

    EXPECT_EQ(choose(write_file("too-big.png", images::png(1, 1, 101))).json, kPosterArtworkBudgetReached);
    EXPECT_TRUE(choose(write_file("fits.png", images::png(1, 1, 100))).resolved);
    // Its own earlier artwork is not counted against a replacement.
    EXPECT_TRUE(choose(write_file("fits-again.png", images::png(2, 2, 100)), 2).resolved);
    EXPECT_EQ(stored_art(), "image/png 100 2x2 portable");
}

TEST_F(ArtworkChangeTest, AMountedSourceTakesArtworkInItsOwnStorageScope) {
    const std::string mounted = add_mounted("b", "notes.md", "w8");
    exec("UPDATE source_wall_posters SET alt_text = 'Notes', storage_scope = 'local_world'");
    const std::string revision = revision_of("source_wall_posters", mounted);
    picker->answer(write_file("a.png", images::png(3, 3)));
    const std::string reply = answer("choose_wall_poster_artwork", poster_args(mounted, std::stoll(revision)));
    EXPECT_NE(reply.find(R"("kind":"source")"), std::string::npos);
    EXPECT_EQ(stored_art(mounted), "image/png 61 3x3 local_world");
    EXPECT_EQ(one("SELECT poster_owner FROM poster_assets"), "source");
    EXPECT_EQ(revision_of("source_wall_posters", mounted), std::to_string(std::stoll(revision) + 1));

    const std::string removed = answer("remove_wall_poster_artwork", poster_args(mounted, std::stoll(revision) + 1));
    EXPECT_NE(removed.find(R"("assetId":null)"), std::string::npos) << removed;
    EXPECT_EQ(one("SELECT COUNT(*) FROM poster_assets"), "0");
}

TEST_F(ArtworkChangeTest, RemovalDropsTheArtworkAndRaisesTheRevision) {
    add_artwork("art", "normal", "p", 10);
    exec("DELETE FROM portable_workspace_outbox");
    seed_undo_entry();
    const std::string reply = answer("remove_wall_poster_artwork", poster_args("p", 1));
    EXPECT_NE(reply.find(R"("assetId":null)"), std::string::npos) << reply;
    EXPECT_NE(reply.find(R"("revision":2)"), std::string::npos) << reply;
    EXPECT_EQ(one("SELECT COUNT(*) FROM poster_assets"), "0");
    EXPECT_EQ(rows("SELECT entity_kind || ' ' || entity_id || ' ' || tombstone FROM portable_workspace_outbox "
                   "ORDER BY entity_kind"),
              (std::vector<std::string>{"poster_asset art 1", "wall_poster p 0"}));
    EXPECT_EQ(undo_label(), "Remove wall poster artwork");
    undo();
    EXPECT_EQ(one("SELECT id || ' ' || size_bytes FROM poster_assets"), "art 10");
    EXPECT_EQ(revision_of("wall_posters", "p"), "1");
}

TEST_F(ArtworkChangeTest, RemovalRefusalsKeepEverything) {
    add_poster("bare", "w5");
    add_artwork("art", "normal", "p", 10);
    seed_undo_entry();
    EXPECT_EQ(refusal("remove_wall_poster_artwork", poster_args("bare", 1)), kPosterHasNoArtwork);
    EXPECT_EQ(refusal("remove_wall_poster_artwork", poster_args("p", 2)), kRevisionConflict);
    EXPECT_EQ(refusal("remove_wall_poster_artwork", poster_args("nothing", 1)), kPosterNotFound);
    refusal("remove_wall_poster_artwork", R"({"posterId":"p","expectedRevision":1.5})");
    EXPECT_EQ(one("SELECT COUNT(*) FROM poster_assets WHERE poster_id = 'p'"), "1");
    EXPECT_EQ(revision_of("wall_posters", "p") + revision_of("wall_posters", "bare"), "11");
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(ArtworkChangeTest, AnInternetWorldBlocksBothBeforeAnyPicker) {
    show_internet_world();
    picker->answer(write_file("a.png", images::png(4, 4)));
    EXPECT_EQ(refusal("choose_wall_poster_artwork", poster_args("p", 1)), kLocalAccessBlocked);
    EXPECT_EQ(refusal("remove_wall_poster_artwork", poster_args("p", 1)), kLocalAccessBlocked);
    EXPECT_TRUE(picker->shown().empty());
}

}  // namespace
}  // namespace vantarel::testing
