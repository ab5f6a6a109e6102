// Saving website, internet-world, terminal and display posters through the dispatcher: the faces a
// poster covers, its fields, the per-world limit, a video poster's text and still image, the undo entry
// and the sessions that end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/posters/saving/saving_test_support.hpp"

namespace vantarel::testing {
namespace {

constexpr const char* kVideo = R"(,"websiteUrl":"https://www.youtube.com/watch?v=dQw4w9WgXcQ")";

class PosterSaving : public SavingTest {
protected:
    // Saves the poster; answers the reply.
    std::string save(const PosterInput& input) { return answer("upsert_wall_poster", input.json()); }
    std::string refused(const PosterInput& input) { return refusal("upsert_wall_poster", input.json()); }
    PosterInput video(const std::string& title = "Launch day") {
        PosterInput p;
        p.kind = "website";
        p.title = title;
        p.extra = kVideo;
        return p;
    }
    PosterInput resave(PosterInput p, const std::string& reply) {
        p.id = member(reply, "id");
        p.revision = std::stoll(member(reply, "revision"));
        return p;
    }
    std::string poster_row(const std::string& id) {
        return one("SELECT kind || ' ' || segment_id || ' r' || revision FROM wall_posters WHERE id = '" + id + "'");
    }
};

TEST_F(PosterSaving, CreatesAPosterThenResavesItOnFewerFaces) {
    seed_undo_entry();
    PosterInput p;
    p.anchor = "w2";
    p.cells = 3;
    p.extra = R"(,"body":"one\r\ntwo","badge":" New ")";
    const std::string created = save(p);
    const std::string id = member(created, "id");
    EXPECT_EQ(member(created, "coveredSegmentIds"), R"(["w2","w3","w4"])");
    EXPECT_EQ(member(created, "revision"), "1");
    EXPECT_EQ(member(created, "assetId"), "null");
    EXPECT_EQ(member(created, "textColor"), "#F8FAFC");
    EXPECT_EQ(one("SELECT body || '|' || badge || '|' || text_color FROM wall_posters"), "one\ntwo|New|#F8FAFC");
    EXPECT_EQ(undo_label(), "Save wall poster");
    EXPECT_EQ(sessions->take(), (std::vector<std::string>{"terminals poster " + id, "portals poster " + id}));

    // The same faces again, then fewer: the ones it leaves are free for another poster.
    const std::string same = save(resave(p, created));
    EXPECT_EQ(member(same, "revision"), "2");
    p.cells = 1;
    const std::string fewer = save(resave(p, same));
    EXPECT_EQ(member(fewer, "id"), id);
    EXPECT_EQ(member(fewer, "revision"), "3");
    EXPECT_EQ(faces_of(id), "w2");
    PosterInput beside;
    beside.anchor = "w3";
    beside.cells = 2;
    save(beside);
    EXPECT_EQ(one("SELECT COUNT(*) FROM wall_posters"), "2");
}

TEST_F(PosterSaving, AVideoPosterGetsADescriptionAndItsStillImageInOneUndoStep) {
    const std::string reply = save(video("  Launch day "));
    EXPECT_EQ(member(reply, "revision"), "2");
    EXPECT_NE(member(reply, "assetId"), "null");
    EXPECT_EQ(member(reply, "altText"), "Thumbnail for Launch day on YouTube");
    EXPECT_EQ(one("SELECT mime_type || ' ' || width || 'x' || height FROM poster_assets"), "image/jpeg 480x360");
    ASSERT_EQ(image_host->requests().size(), 1u);
    EXPECT_TRUE(image_host->requests()[0].starts_with("GET /vi/dQw4w9WgXcQ/hqdefault.jpg HTTP/1.1\r\n"));
    EXPECT_EQ(undo_label(), "Save wall poster");
    undo();
    EXPECT_EQ(one("SELECT (SELECT COUNT(*) FROM wall_posters) || ' ' || (SELECT COUNT(*) FROM poster_assets)"), "0 0");
}

TEST_F(PosterSaving, AVideoPosterWithoutItsStillIsStillSaved) {
    struct Case {
        const char* name;
        std::string alt_text;  // JSON member text, or empty for none
        std::string stored;
    };
    const Case cases[] = {
        {"no description", "", "Thumbnail for Launch day on YouTube"},
        {"a blank one", R"(,"altText":"   ")", "Thumbnail for Launch day on YouTube"},
        {"a null one", R"(,"altText":null)", "Thumbnail for Launch day on YouTube"},
        {"the user's own", R"(,"altText":" A rocket ")", "A rocket"},
    };
    image_host->serve(http_answer(404, ""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM wall_posters");
        PosterInput p = video();
        p.extra += c.alt_text;
        const std::string reply = save(p);
        EXPECT_EQ(member(reply, "revision"), "1");
        EXPECT_EQ(member(reply, "assetId"), "null");
        EXPECT_EQ(member(reply, "altText"), c.stored);
    }
    // No client at all: the same.
    states.https.reset();
    exec("DELETE FROM wall_posters");
    EXPECT_EQ(member(save(video()), "assetId"), "null");
}

TEST_F(PosterSaving, ResavingAVideoPosterKeepsTheArtworkItHas) {
    const std::string first = save(video());
    const std::string fetched = member(first, "assetId");
    const std::string again = save(resave(video(), first));
    EXPECT_EQ(member(again, "revision"), "3");
    EXPECT_EQ(member(again, "assetId"), fetched);
    EXPECT_EQ(image_host->requests().size(), 1u) << "no second download for a poster with artwork";

    // Artwork the user chose stays too.
    exec("UPDATE poster_assets SET id = 'chosen', mime_type = 'image/png'");
    const std::string chosen = save(resave(video(), again));
    EXPECT_EQ(member(chosen, "assetId"), "chosen");
    EXPECT_EQ(one("SELECT mime_type FROM poster_assets"), "image/png");

    // Once the artwork is gone, the next save brings the still again.
    exec("DELETE FROM poster_assets");
    const std::string refreshed = save(resave(video(), chosen));
    EXPECT_EQ(member(refreshed, "revision"), "6");
    EXPECT_NE(member(refreshed, "assetId"), "null");
    EXPECT_EQ(image_host->requests().size(), 2u);
}

TEST_F(PosterSaving, OnlyAWebsitePosterOfAVideoDownloads) {
    PosterInput site;
    site.kind = "website";
    site.extra = R"(,"websiteUrl":" https://example.com/watch?v=dQw4w9WgXcQ ")";
    const std::string reply = save(site);
    EXPECT_EQ(member(reply, "websiteUrl"), "https://example.com/watch?v=dQw4w9WgXcQ");
    EXPECT_EQ(member(reply, "altText"), "null");

    PosterInput world;
    world.kind = "internet_world";
    world.anchor = "w3";
    world.extra = std::string(kVideo) + R"(,"internetTargetUrl":"https://worlds.example.org/w")";
    EXPECT_EQ(refused(world), kInvalidPoster);
    EXPECT_TRUE(image_host->resolver->lookups.empty());
}

TEST_F(PosterSaving, KindsAndAddressesThatDisagreeAreRefusedBeforeTheUndoStep) {
    seed_undo_entry();
    const std::pair<std::string, std::string> cases[] = {
        {"program", ""},
        {"source", ""},
        {"website", ""},
        {"website", R"(,"websiteUrl":"https://example.com","internetTargetUrl":"https://worlds.example.org/w")"},
        {"internet_world", ""},
        {"terminal", R"(,"websiteUrl":"https://example.com")"},
        {"display", R"(,"internetTargetUrl":"https://worlds.example.org/w")"},
        {"website", R"(,"websiteUrl":"ftp://example.com/a")"},
        {"website", R"(,"websiteUrl":"https://user:secret@example.com/")"},
    };
    for (const auto& [kind, extra] : cases) {
        SCOPED_TRACE(kind + extra);
        PosterInput p;
        p.kind = kind;
        p.extra = extra;
        EXPECT_EQ(refused(p), kInvalidPoster);
    }
    EXPECT_EQ(one("SELECT COUNT(*) FROM wall_posters"), "0");
    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_TRUE(sessions->take().empty());
}

TEST_F(PosterSaving, BadFieldsChangeNothing) {
    add_world("far");
    exec(
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, updated_at) "
        "VALUES ('far-wall', 'far', 2, 2, 'horizontal', 'wall', 1, 1, 1)");
    add_wall("door", 3, 3, 'h');
    exec("UPDATE plan_segments SET kind = 'door' WHERE id = 'door'");
    const std::string id = member(save(PosterInput{}), "id");
    seed_undo_entry();
    sessions->take();

    struct Case {
        const char* name;
        void (*change)(PosterInput&);
        std::string_view error;
    };
    const Case cases[] = {
        {"an id without a revision", [](PosterInput& p) { p.revision.reset(); }, kInvalidPoster},
        {"a revision without an id", [](PosterInput& p) { p.id.reset(); }, kInvalidPoster},
        {"a stale revision", [](PosterInput& p) { p.revision = 7; }, kRevisionConflict},
        {"an unknown poster", [](PosterInput& p) { p.id = "gone"; }, kPosterNotFound},
        {"a wall of another world", [](PosterInput& p) { p.anchor = "far-wall"; }, kInvalidPosterPlace},
        {"a missing anchor", [](PosterInput& p) { p.anchor = "nowhere"; }, kPlanElementNotFound},
        {"a door as anchor", [](PosterInput& p) { p.anchor = "door"; }, kInvalidPosterPlace},
        {"nine cells", [](PosterInput& p) { p.cells = 9; }, kInvalidPosterPlace},
        {"no cells", [](PosterInput& p) { p.cells = 0; }, kInvalidPosterPlace},
        {"an 81-character title", [](PosterInput& p) { p.title = std::string(81, 'a'); }, kInvalidPoster},
        {"a blank title", [](PosterInput& p) { p.title = "   "; }, kInvalidPoster},
        {"a badge over two lines", [](PosterInput& p) { p.extra = R"(,"badge":"a\nb")"; }, kInvalidPoster},
        {"a 481-character body", [](PosterInput& p) { p.extra = R"(,"body":")" + std::string(481, 'b') + "\""; },
         kInvalidPoster},
        {"a 161-character description",
         [](PosterInput& p) { p.extra = R"(,"altText":")" + std::string(161, 'c') + "\""; }, kInvalidPoster},
        {"a height of 0.79", [](PosterInput& p) { p.height = "0.79"; }, kInvalidPosterSize},
        {"a poster reaching 5.3 m",
         [](PosterInput& p) {
             p.height = "5.0";
             p.centre = "2.8";
         },
         kInvalidPosterSize},
        {"a colour without its sign", [](PosterInput& p) { p.background = "abcdef"; }, kInvalidColor},
        {"a colour of five digits", [](PosterInput& p) { p.background = "#abcde"; }, kInvalidColor},
        {"a colour of seven digits", [](PosterInput& p) { p.background = "#abcdef0"; }, kInvalidColor},
        {"a local internet world",
         [](PosterInput& p) {
             p.kind = "internet_world";
             p.extra = R"(,"internetTargetUrl":"https://localhost/w")";
         },
         kInvalidInternetWorldUrl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PosterInput p;
        p.id = id;
        p.revision = 1;
        c.change(p);
        EXPECT_EQ(refused(p), c.error);
    }
    EXPECT_EQ(poster_row(id), "display w0 r1");
    EXPECT_EQ(faces_of(id), "w0");
    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_TRUE(sessions->take().empty());
}

TEST_F(PosterSaving, FieldsAtTheirLimitsAreAccepted) {
    const std::pair<std::string, std::string> sizes[] = {{"5.0", "2.7"}, {"2.0", "4.2"}, {"0.8", "1.0"}};
    int anchor = 0;
    for (const auto& [height, centre] : sizes) {
        SCOPED_TRACE(height + " at " + centre);
        PosterInput p;
        p.anchor = "w" + std::to_string(anchor++);
        p.height = height;
        p.centre = centre;
        p.title = "  " + std::string(80, 't') + "  ";
        p.extra = R"(,"badge":")" + std::string(40, 'b') + R"(","altText":")" + std::string(160, 'a') + "\"";
        p.background = "#abcdef";
        const std::string reply = save(p);
        EXPECT_EQ(member(reply, "title"), std::string(80, 't'));
        EXPECT_EQ(member(reply, "backgroundColor"), "#ABCDEF");
    }
}

TEST_F(PosterSaving, AWorldHoldsAtMost128Posters) {
    // 127 posters on cells of their own, beside the wall of the fixture.
    for (int i = 0; i < 127; ++i) {
        const bool horizontal = i < 70;
        const int x = horizontal ? i % 10 : (i - 70) % 10;
        const int z = horizontal ? i / 10 : (i - 70) / 10;
        const std::string segment = "c" + std::to_string(i);
        exec(
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, "
            "updated_at) VALUES ('" +
            segment + "', 'plain', " + std::to_string(x) + ", " + std::to_string(z) + ", '" +
            (horizontal ? "horizontal" : "vertical") + "', 'wall', 1, 1, 1)");
        exec("INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) VALUES ('p" +
             std::to_string(i) + "', '" + segment + "', 'positive', 'display', 'Poster', 1, 1)");
        exec(
            "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES ('normal', "
            "'p" +
            std::to_string(i) + "', '" + segment + "', 'positive', 0)");
    }
    PosterInput last;
    last.anchor = "w0";
    save(last);
    PosterInput one_more;
    one_more.anchor = "w1";
    EXPECT_EQ(refused(one_more), kPosterLimitReached);

    // Changing one of the 128 still works.
    PosterInput change;
    change.id = "p5";
    change.revision = 1;
    change.anchor = "w1";
    EXPECT_EQ(member(save(change), "segmentId"), "w1");
}

TEST_F(PosterSaving, AFaceWithAPosterTakesNoSecondOne) {
    PosterInput first;
    first.anchor = "w1";
    save(first);
    seed_undo_entry();
    PosterInput second;
    second.anchor = "w1";
    second.title = "Second";
    EXPECT_EQ(refused(second), kWallFaceOccupied);
    // A run that reaches the taken face is refused the same way; the other side is free.
    second.anchor = "w0";
    second.cells = 2;
    EXPECT_EQ(refused(second), kWallFaceOccupied);
    EXPECT_EQ(one("SELECT COUNT(*) FROM wall_posters"), "1");
    EXPECT_EQ(undo_label(), "Earlier change");
    second.side = "negative";
    save(second);
}

TEST_F(PosterSaving, AFaceOfAMountedBoxIsNotForAPoster) {
    add_box("b", 2, 0, 2);
    answer("mount_box_on_wall",
           R"({"boxId":"b","segmentId":"w5","side":"positive","rotationQuarterTurns":0,"revision":1})");
    PosterInput p;
    p.anchor = "w5";
    EXPECT_EQ(refused(p), kWallHasSourcePoster);
    p.side = "negative";
    save(p);
}

TEST_F(PosterSaving, TheRunFollowsTheWallCellByCell) {
    add_wall("h4", 4, 2, 'h');
    add_wall("h5", 5, 2, 'h');
    add_wall("h6", 6, 2, 'h');
    add_wall("v7", 1, 3, 'v');
    add_wall("v8", 1, 4, 'v');
    add_wall("v9", 1, 5, 'v');
    add_wall("k0", 0, 6, 'h');
    add_wall("k1", 1, 6, 'h');
    exec("UPDATE plan_segments SET is_window = 1 WHERE id = 'k1'");
    add_wall("d0", 4, 5, 'h');
    add_wall("d1", 5, 5, 'h');
    exec("UPDATE plan_segments SET kind = 'door' WHERE id = 'd1'");
    add_wall("long", 6, 6, 'h', 2);
    add_wall("alone", 8, 4, 'h');
    add_wall("pane", 8, 1, 'h');
    exec("UPDATE plan_segments SET is_window = 1 WHERE id = 'pane'");

    struct Case {
        const char* anchor;
        int cells;
        const char* covered;  // or empty when refused
    };
    const Case cases[] = {
        {"h4", 3, R"(["h4","h5","h6"])"},
        {"v7", 3, R"(["v7","v8","v9"])"},
        {"h5", 3, ""},
        {"k0", 2, ""},     // a window second
        {"d0", 2, ""},     // a door second
        {"alone", 2, ""},  // nothing second
        {"d1", 1, ""},
        {"long", 1, ""},
        {"pane", 1, ""},
        {"k0", 1, R"(["k0"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.anchor) + " x" + std::to_string(c.cells));
        exec("DELETE FROM wall_posters");
        PosterInput p;
        p.anchor = c.anchor;
        p.cells = c.cells;
        if (*c.covered)
            EXPECT_EQ(member(save(p), "coveredSegmentIds"), c.covered);
        else
            EXPECT_EQ(refused(p), kInvalidPosterPlace);
    }
}

TEST_F(PosterSaving, OuterWallsTakePostersOnTheirInnerFace) {
    PosterInput north;
    north.anchor = "plain:boundary:north:0";
    north.cells = 2;
    EXPECT_EQ(member(save(north), "coveredSegmentIds"), R"(["plain:boundary:north:0","plain:boundary:north:1"])");
    PosterInput south;
    south.anchor = "plain:boundary:south:3";
    south.side = "negative";
    save(south);

    north.side = "negative";
    north.anchor = "plain:boundary:north:4";
    EXPECT_EQ(refused(north), kInvalidPosterPlace);
    // Past the end of a ten-cell wall: the cells made on the way are taken back.
    north.side = "positive";
    north.anchor = "plain:boundary:north:8";
    north.cells = 4;
    EXPECT_EQ(refused(north), kInvalidPosterPlace);
    EXPECT_EQ(one("SELECT COUNT(*) FROM plan_segments WHERE id LIKE 'plain:boundary:north:%' AND "
                  "CAST(substr(id, 22) AS INTEGER) >= 4"),
              "0");
}

TEST_F(PosterSaving, ATerminalKeepsItsSessionsOnlyWhileItStaysATerminal) {
    PosterInput terminal;
    terminal.kind = "terminal";
    const std::string created = save(terminal);
    const std::string id = member(created, "id");
    sessions->take();

    const std::string kept = save(resave(terminal, created));
    EXPECT_EQ(sessions->take(), std::vector<std::string>{"portals poster " + id});
    PosterInput display;
    save(resave(display, kept));
    EXPECT_EQ(sessions->take(), (std::vector<std::string>{"terminals poster " + id, "portals poster " + id}));
}

TEST_F(PosterSaving, WhileAnInternetWorldIsShownNothingIsSaved) {
    show_internet_world();
    EXPECT_EQ(refused(video()), kLocalAccessBlocked);
    EXPECT_TRUE(image_host->resolver->lookups.empty());
    EXPECT_EQ(one("SELECT COUNT(*) FROM wall_posters"), "0");
}

}  // namespace
}  // namespace vantarel::testing
