// Posters through the dispatcher: mounting a box on a wall and back, appearance changes, launching.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "commands/posters/wall_poster_test_support.hpp"
#include "dispatch/state_objects.hpp"
#include "support/recording_opener.hpp"

namespace vantarel::testing {
namespace {

// Adds a recording opener and builders for the command arguments. Tests send commands through the
// inherited helpers and then read the tables directly, which checks the stored state apart from
// the reply.
class PosterTest : public WallPosterTest {
protected:
    // The base constructor has already installed states.app, so the opener lands in the services
    // that the commands will use.
    PosterTest() { states.app->opener = opener; }

    // Values are pasted in without escaping, so identifiers must not contain quotes. The default
    // revision of 1 is that of a newly added box.
    std::string mount(const std::string& box, const std::string& segment, int rotation = 0, int revision = 1,
                      const std::string& side = "positive") {
        return R"({"boxId":")" + box + R"(","segmentId":")" + segment + R"(","side":")" + side +
               R"(","rotationQuarterTurns":)" + std::to_string(rotation) + R"(,"revision":)" +
               std::to_string(revision) + "}";
    }
    // The mount command makes the poster's identifier itself, so tests find it through the box it
    // came from.
    std::string poster_of(const std::string& box) {
        return one("SELECT id FROM source_wall_posters WHERE box_id = '" + box + "'");
    }
    // The inner query sorts by ordinal before the identifiers are joined, so the result shows the
    // order of the faces and not merely which ones are covered.
    std::string faces_of(const std::string& poster) {
        return one(
            "SELECT group_concat(segment_id, ',') FROM (SELECT segment_id FROM wall_poster_faces WHERE "
            "poster_id = '" +
            poster + "' ORDER BY ordinal)");
    }
    // Writes the rows directly and so bypasses the checks of the commands, which lets a test plant
    // a poster they would refuse. Both extra strings must begin with a comma and list their
    // entries in the same order.
    void add_poster(const std::string& id, const std::string& kind, const std::string& segment,
                    const std::string& extra_columns = "", const std::string& extra_values = "") {
        exec("INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at" + extra_columns +
             ") VALUES ('" + id + "', '" + segment + "', 'positive', '" + kind + "', 'Poster', 1, 1" + extra_values +
             ")");
        // Gives the poster one face with ordinal 0; a test that needs a wider poster adds the
        // further faces itself.
        exec("INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES ('normal', '" +
             id + "', '" + segment + "', 'positive', 0)");
    }
    // The blanks around the title and the lower-case colour are deliberate input for the
    // normalising checks. A height of 1.0 around a centre of 2.0 spans 1.5 to 2.5 metres, well
    // within the allowed range. The extra text goes inside the input object and must start with a
    // comma.
    std::string appearance(const std::string& poster, int revision, const std::string& anchor, int span,
                           const std::string& extra = "") {
        return R"({"input":{"posterId":")" + poster + R"(","expectedRevision":)" + std::to_string(revision) +
               R"(,"anchorSegmentId":")" + anchor + R"(","side":"positive","spanCells":)" + std::to_string(span) +
               R"(,"title":"  Notes ","style":"neon","frame":"gallery","imageFit":"contain","textAlign":"left",)"
               R"("heightMeters":1.0,"verticalCenterMeters":2.0,"backgroundColor":"#abcdef","textColor":"#000000",)"
               R"("accentColor":"#ffffff")" +
               extra + "}}";
    }

    std::shared_ptr<platform::RecordingOpener> opener = std::make_shared<platform::RecordingOpener>();
};

TEST_F(PosterTest, MountCentresEightFacesOnALongWallAndKeepsTheBox) {
    add_box("b", 2, 0, 2);
    seed_undo_entry();
    const std::string reply = answer("mount_box_on_wall", mount("b", "w5", 3));
    const std::string poster = poster_of("b");
    // Eight faces around w5 put three cells before the anchor and four after it: 5 - 3 = 2 and 5 +
    // 4 = 9.
    EXPECT_EQ(faces_of(poster), "w2,w3,w4,w5,w6,w7,w8,w9");
    EXPECT_NE(reply.find(R"("kind":"source")"), std::string::npos);
    EXPECT_NE(reply.find(R"("segmentId":"w2")"), std::string::npos);
    // The box row is gone while mounted; the poster keeps the box's identifier, revision and
    // rotation.
    EXPECT_EQ(one("SELECT COUNT(*) FROM boxes WHERE id = 'b'"), "0");
    // The stored box revision is 2 because mounting raises it from 1, and the 3 is the rotation
    // sent with the command.
    EXPECT_EQ(one("SELECT frame || ' ' || image_fit || ' ' || height_meters || ' ' || box_revision || ' ' || "
                  "source_rotation_quarter_turns FROM source_wall_posters"),
              "slim cover 5.0 2 3");
    EXPECT_EQ(undo_label(), "Mount source on wall");
    // One undo step has to reverse both halves, bringing back the box and removing the poster.
    undo();
    EXPECT_EQ(one("SELECT COUNT(*) FROM boxes WHERE id = 'b'"), "1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM source_wall_posters"), "0");
}

TEST_F(PosterTest, MountNearTheWallEndSlidesAndStopsAtTakenFaces) {
    add_box("b", 2, 0, 2);
    add_box("c", 4, 0, 2);
    answer("mount_box_on_wall", mount("b", "w10"));
    // Centred on w10 the run would be w7 to w14, but the wall ends at w11, so it slides three
    // cells back and keeps its eight faces.
    EXPECT_EQ(faces_of(poster_of("b")), "w4,w5,w6,w7,w8,w9,w10,w11");
    // Only w0 .. w3 are still free on that side.
    answer("mount_box_on_wall", mount("c", "w1"));
    // The poster shrinks to the four free cells instead of being refused.
    EXPECT_EQ(faces_of(poster_of("c")), "w0,w1,w2,w3");
}

TEST_F(PosterTest, MountRefusals) {
    add_box("b", 2, 0, 2);
    // Stands on b, so b cannot leave its place until this box has been mounted.
    add_box("top", 2, 1, 2);
    add_box("d", 6, 0, 2);
    add_wall("door", 0, 4, 'v', 2);
    exec("UPDATE plan_segments SET kind = 'door' WHERE id = 'door'");
    seed_undo_entry();
    // A box has four orientations, 0 to 3, so 4 is out of range. As b carries another box
    // throughout, this answer and the next also show that rotation and revision are judged before
    // the support.
    EXPECT_EQ(refusal("mount_box_on_wall", mount("b", "w5", 4)), kInvalidPosition);
    EXPECT_EQ(refusal("mount_box_on_wall", mount("b", "w5", 0, 7)), kRevisionConflict);
    EXPECT_EQ(refusal("mount_box_on_wall", mount("b", "w5")), kBoxSupportsOthers);
    EXPECT_EQ(refusal("mount_box_on_wall", mount("ghost", "w5")), kNotFound);
    EXPECT_EQ(refusal("mount_box_on_wall", mount("d", "door")), kInvalidPosterPlace);
    // The outer face of the north outer wall looks out of the room.
    EXPECT_EQ(refusal("mount_box_on_wall", mount("d", "plain:boundary:north:3", 0, 1, "negative")),
              kInvalidPosterPlace);
    // Covers w2 to w9, which makes w5 a taken side for the next call and leaves w1 free for the
    // display poster.
    answer("mount_box_on_wall", mount("top", "w5"));
    EXPECT_EQ(refusal("mount_box_on_wall", mount("d", "w5")), kWallHasSourcePoster);
    add_poster("q", "display", "w1");
    EXPECT_EQ(refusal("mount_box_on_wall", mount("d", "w1")), kWallFaceOccupied);
    // Both refused boxes are still in the room; the one that was mounted is left out of the count
    // on purpose.
    EXPECT_EQ(one("SELECT COUNT(*) FROM boxes WHERE id IN ('b', 'd')"), "2");
}

// Checks the limit from both sides: refused with 128 posters present, accepted once one of them is
// gone.
TEST_F(PosterTest, MountRefusesThe129thPosterOfARoom) {
    add_box("b", 2, 0, 2);
    // 128 posters on walls of their own, far from the wall the box is aimed at.
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 127) "
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, updated_at) "
        "SELECT 'many' || i, 'plain', i % 10, 100 + i / 10, 'horizontal', 'wall', 1, 1, 1 FROM n");
    // These posters get no face rows, so the limit has to be counted on the posters themselves.
    exec(
        "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) "
        "SELECT 'p-' || id, id, 'positive', 'display', 'Poster', 1, 1 FROM plan_segments WHERE id LIKE 'many%'");
    seed_undo_entry();
    EXPECT_EQ(refusal("mount_box_on_wall", mount("b", "w5")), kPosterLimitReached);
    // The seeded entry is still the newest, which shows that the refused command recorded nothing
    // to undo.
    EXPECT_EQ(undo_label(), "Earlier change");
    exec("DELETE FROM wall_posters WHERE id = 'p-many0'");
    // With 127 left this becomes the 128th poster. It sends revision 1 again, so the refusal must
    // have left the box's revision alone.
    answer("mount_box_on_wall", mount("b", "w5"));
}

TEST_F(PosterTest, MountOnAnOuterWallCreatesItsCells) {
    add_box("b", 2, 0, 2);
    answer("mount_box_on_wall", mount("b", "plain:boundary:north:0"));
    // Centring on cell 0 would start before the corner, so the run slides to begin at 0 and takes
    // eight of the side's ten cells.
    EXPECT_EQ(faces_of(poster_of("b")),
              "plain:boundary:north:0,plain:boundary:north:1,plain:boundary:north:2,plain:boundary:north:3,"
              "plain:boundary:north:4,plain:boundary:north:5,plain:boundary:north:6,plain:boundary:north:7");
}

TEST_F(PosterTest, MountedMediaFileHangsWithoutFrame) {
    add_box("b", 2, 0, 2);
    // The capitals in the extension check that the kind of media is recognised whatever the case
    // of the name.
    exec("UPDATE folder_sources SET source_kind = 'file', display_name = 'clip.MP4' WHERE id = 'src-b'");
    const std::string reply = answer("mount_box_on_wall", mount("b", "w5"));
    EXPECT_NE(reply.find(R"("sourceMediaKind":"video")"), std::string::npos);
    // A folder mounted the same way gets a slim frame and a covering image instead.
    EXPECT_EQ(one("SELECT frame || ' ' || image_fit FROM source_wall_posters"), "none contain");
}

TEST_F(PosterTest, RestorePutsTheBoxBackUnderItsIdTwoRevisionsLater) {
    add_box("b", 3, 0, 4);
    answer("mount_box_on_wall", mount("b", "w5", 1));
    const std::string poster = poster_of("b");
    // Artwork is planted by hand so that the test can later see it removed together with the
    // poster.
    exec(
        "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
        "bytes, created_at, updated_at) VALUES ('art', 'source', '" +
        poster + "', 'image/png', 1, randomblob(32), 1, 1, x'00', 1, 1)");
    const auto args = [&](int x, int y, int z, int revision) {
        return R"({"posterId":")" + poster + R"(","gridX":)" + std::to_string(x) + R"(,"gridY":)" + std::to_string(y) +
               R"(,"gridZ":)" + std::to_string(z) + R"(,"revision":)" + std::to_string(revision) + "}";
    };
    add_box("other", 6, 0, 6);
    seed_undo_entry();
    // The poster has its own revision, still 1; the 2 sent here equals the stored box revision,
    // which is not the one compared.
    EXPECT_EQ(refusal("restore_source_wall_poster", args(3, 0, 4, 2)), kRevisionConflict);
    EXPECT_EQ(refusal("restore_source_wall_poster", args(6, 0, 6, 1)), kPositionOccupied);
    // Height 1 with no box underneath has nothing to rest on.
    EXPECT_EQ(refusal("restore_source_wall_poster", args(1, 1, 1, 1)), kInvalidSupport);
    // Row 40 lies outside the world, which is ten cells deep.
    EXPECT_EQ(refusal("restore_source_wall_poster", args(0, 0, 40, 1)), kInvalidPosition);
    EXPECT_EQ(
        refusal("restore_source_wall_poster", R"({"posterId":"nothing","gridX":1,"gridY":0,"gridZ":1,"revision":1})"),
        kPosterNotFound);
    EXPECT_EQ(undo_label(), "Earlier change");

    // The box may return to a different cell from the one it left, here 1, 0, 1 instead of 3, 0,
    // 4.
    const std::string reply = answer("restore_source_wall_poster", args(1, 0, 1, 1));
    EXPECT_NE(reply.find(R"("id":"b")"), std::string::npos);
    EXPECT_NE(reply.find(R"("gridX":1,"gridY":0,"gridZ":1)"), std::string::npos);
    // The revision went from 1 to 2 on mounting and to 3 on restoring; the rotation is the one
    // given when it was mounted.
    EXPECT_EQ(one("SELECT revision || ' ' || rotation_quarter_turns || ' ' || grid_x FROM boxes WHERE id = 'b'"),
              "3 1 1");
    // The two counts are joined as text, so "00" means that neither faces nor artwork remain.
    EXPECT_EQ(one("SELECT COUNT(*) FROM wall_poster_faces") + one("SELECT COUNT(*) FROM poster_assets"), "00");
    EXPECT_EQ(undo_label(), "Restore source from wall");
    undo();
    EXPECT_EQ(one("SELECT COUNT(*) FROM source_wall_posters"), "1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM boxes WHERE id = 'b'"), "0");
}

TEST_F(PosterTest, AppearanceSlidesOverItsOwnFacesAndKeepsTheTarget) {
    add_poster("p", "website", "w2", ", website_url", ", 'https://example.com/'");
    exec(
        "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES "
        "('normal', 'p', 'w3', 'positive', 1)");
    seed_undo_entry();
    const std::string reply = answer("update_wall_poster_appearance", appearance("p", 1, "w3", 3));
    // The anchor is the first cell here, unlike mounting, which centres on it. The poster already
    // hangs on w3, and its own face must not count as taken.
    EXPECT_EQ(faces_of("p"), "w3,w4,w5");
    EXPECT_NE(reply.find(R"("title":"Notes")"), std::string::npos);
    // Kind and address survive a change of appearance, the colour is stored in capitals and the
    // revision rises by one.
    EXPECT_EQ(one("SELECT kind || ' ' || website_url || ' ' || background_color || ' ' || revision FROM wall_posters"),
              "website https://example.com/ #ABCDEF 2");
    EXPECT_EQ(undo_label(), "Update wall poster appearance");
    undo();
    EXPECT_EQ(faces_of("p"), "w2,w3");
}

TEST_F(PosterTest, AppearanceRefusals) {
    add_poster("p", "display", "w2");
    add_box("b", 2, 0, 2);
    answer("mount_box_on_wall", mount("b", "w9"));  // covers w5 .. w11
    // Seeded after the mount so that this entry is the newest; any change recorded by a refused
    // command would then hide it.
    seed_undo_entry();
    EXPECT_EQ(refusal("update_wall_poster_appearance", appearance("p", 4, "w2", 1)), kRevisionConflict);
    // A run of two from w4 also needs w5, which the mounted box already covers.
    EXPECT_EQ(refusal("update_wall_poster_appearance", appearance("p", 1, "w4", 2)), kWallHasSourcePoster);
    EXPECT_EQ(refusal("update_wall_poster_appearance", appearance("nope", 1, "w2", 1)), kPosterNotFound);
    // The settings themselves are in range, so the refusal comes from the kind of poster: a
    // display poster plays nothing.
    EXPECT_EQ(refusal("update_wall_poster_appearance",
                      appearance(
                          "p", 1, "w2", 1,
                          R"(,"videoSettings":{"volume":0.5,"repeat":false,"autoplay":false,"aspectRatio":"source"})")),
              kInvalidPoster);
    // A mounted folder takes no playback settings either.
    EXPECT_EQ(refusal("update_wall_poster_appearance",
                      appearance(
                          poster_of("b"), 1, "w5", 1,
                          R"(,"videoSettings":{"volume":0.5,"repeat":false,"autoplay":false,"aspectRatio":"source"})")),
              kInvalidPoster);
    exec(
        "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
        "bytes, created_at, updated_at) VALUES ('art', 'normal', 'p', 'image/png', 1, randomblob(32), 1, 1, x'00', 1, 1)");
    // The planted artwork makes a description necessary, and these arguments carry none.
    EXPECT_EQ(refusal("update_wall_poster_appearance", appearance("p", 1, "w2", 1)), kPosterArtworkNeedsAltText);
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(PosterTest, MountedVideoTakesPlaybackAndLabel) {
    add_box("b", 2, 0, 2);
    // A file with a video name turns the mounted source into one that accepts playback settings.
    exec("UPDATE folder_sources SET source_kind = 'file', display_name = 'clip.webm' WHERE id = 'src-b'");
    answer("mount_box_on_wall", mount("b", "w5"));
    const std::string poster = poster_of("b");
    answer(
        "update_wall_poster_appearance",
        appearance(
            poster, 1, "w5", 2,
            R"(,"altText":"a clip","videoSettings":{"volume":1.0,"repeat":true,"autoplay":false,"aspectRatio":"16_9"})"));
    // For a mounted source the title is kept as a label on the poster, so the source's own name
    // stays as it was.
    EXPECT_EQ(one("SELECT label_override || ' ' || video_volume || ' ' || video_loop || ' ' || video_aspect_ratio "
                  "FROM source_wall_posters"),
              "Notes 1.0 1 16_9");
    EXPECT_EQ(one("SELECT display_name FROM folder_sources WHERE id = 'src-b'"), "clip.webm");
    // Volume 1.0 was accepted above, which makes it the upper end. Revision 2 is current after the
    // first change, so only the volume can be refused.
    EXPECT_EQ(
        refusal("update_wall_poster_appearance",
                appearance(poster, 2, "w5", 2,
                           R"(,"videoSettings":{"volume":1.01,"repeat":true,"autoplay":false,"aspectRatio":"16_9"})")),
        kInvalidPoster);
}

TEST_F(PosterTest, LaunchOpensOnlySafeWebAddresses) {
    add_poster("site", "website", "w0", ", website_url", ", 'https://Example.com/a'");
    // Planted straight in the table: the address is checked again at launch, not just when a
    // poster is saved.
    add_poster("planted", "website", "w1", ", website_url", ", 'file:///etc/passwd'");
    add_poster("shown", "display", "w2");
    add_poster("term", "terminal", "w3");
    EXPECT_EQ(answer("launch_wall_poster", R"({"id":"site"})"), "null");
    EXPECT_EQ(refusal("launch_wall_poster", R"({"id":"planted"})"), kInvalidPoster);
    EXPECT_EQ(refusal("launch_wall_poster", R"({"id":"shown"})"), kInvalidPoster);
    EXPECT_EQ(refusal("launch_wall_poster", R"({"id":"term"})"), kInvalidPoster);
    add_box("b", 2, 0, 2);
    // The identifier of a box that is not mounted names no poster.
    EXPECT_EQ(refusal("launch_wall_poster", R"({"id":"b"})"), kPosterNotFound);
    using A = platform::RecordingOpener::Action;
    // The complete list holds one call, so the refused launches never reached the opener. The host
    // name is passed on in lower case.
    EXPECT_EQ(opener->calls(), (std::vector<platform::RecordingOpener::Call>{{A::OpenUrl, "https://example.com/a"}}));
}

TEST_F(PosterTest, LaunchStartsOnlyProgramsChosenOnThisDevice) {
    namespace fs = std::filesystem;
    // The temporary directory may itself be reached through a link. Resolving it first leaves
    // "link" as the only link in play and gives the path that the opener should receive.
    const fs::path root = fs::canonical(dir.path());
    const fs::path program = root / "tool";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::create_symlink(program, root / "link");
    // The path is stored as raw bytes, hence the cast to a blob.
    const auto target = [](const std::string& platform, const fs::path& path) {
        return ", '" + platform + "', CAST('" + path.native() + "' AS BLOB)";
    };
    const std::string columns = ", target_platform, target_native";
    add_poster("mine", "program", "w0", columns, target("linux", program));
    add_poster("peer", "program", "w1", columns, target("windows", program));
    add_poster("linked", "program", "w2", columns, target("linux", root / "link"));
    add_poster("gone", "program", "w3", columns, target("linux", root / "missing"));
    add_poster("unset", "program", "w4");
    EXPECT_EQ(answer("launch_wall_poster", R"({"id":"mine"})"), "null");
    // A target saved on another platform is reported as unreadable data, and so is a program
    // poster with no target at all.
    EXPECT_EQ(error_message("launch_wall_poster", R"({"id":"peer"})"),
              "The local Vantarel data cannot be read safely.");
    EXPECT_EQ(refusal("launch_wall_poster", R"({"id":"linked"})"), kInvalidPoster);
    EXPECT_EQ(error_message("launch_wall_poster", R"({"id":"gone"})"),
              "The operating system could not launch this shortcut.");
    EXPECT_EQ(error_message("launch_wall_poster", R"({"id":"unset"})"),
              "The local Vantarel data cannot be read safely.");
    using A = platform::RecordingOpener::Action;
    // The missing program is absent from the calls, so its failure is found before the opener is
    // asked.
    EXPECT_EQ(opener->calls(), (std::vector<platform::RecordingOpener::Call>{{A::OpenPath, program.native()}}));
}

// A desktop whose xdg-open answers with an error status opened nothing, for a web link as for a program.
TEST_F(PosterTest, ALaunchTheDesktopRefusesIsAFailure) {
    namespace fs = std::filesystem;
    const fs::path program = fs::canonical(dir.path()) / "tool";
    std::ofstream(program) << "#!/bin/sh\n";
    add_poster("site", "website", "w0", ", website_url", ", 'https://example.com/a'");
    add_poster("mine", "program", "w1", ", target_platform, target_native",
               ", 'linux', CAST('" + program.native() + "' AS BLOB)");
    // Replaces the recorder with the real opener on top of a desktop that answers with status 3.
    states.app->opener = std::make_shared<platform::XdgOpener>(std::make_shared<platform::DesktopAnswering>(3));
    // The element type is spelled out because the request text is built by joining strings, which
    // two plain character pointers would not allow.
    for (const std::string id : {"site", "mine"}) {
        EXPECT_EQ(error_message("launch_wall_poster", R"({"id":")" + id + R"("})"),
                  "The operating system could not launch this shortcut.")
            << id;
    }
}

TEST_F(PosterTest, LaunchingAMountedSourceProbesIt) {
    add_box("b", 2, 0, 2);  // its folder does not exist
    answer("mount_box_on_wall", mount("b", "w5"));
    const auto refused = err("launch_wall_poster", R"({"id":")" + poster_of("b") + R"("})");
    EXPECT_EQ(refused.root().find("code")->as_string(), "source_missing");
    // The command fails, yet the status it found is kept in the database.
    EXPECT_EQ(one("SELECT status FROM folder_sources WHERE id = 'src-b'"), "missing");
    EXPECT_TRUE(opener->calls().empty());
}

}  // namespace
}  // namespace vantarel::testing
