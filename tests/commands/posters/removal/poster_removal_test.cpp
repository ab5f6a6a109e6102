// Removing an ordinary poster through the dispatcher: what goes with it, what a refused removal keeps,
// undo, and the sessions ended afterwards.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/posters/artwork/poster_test_support.hpp"

namespace vantarel::testing {
namespace {

class PosterRemovalTest : public PosterCommandTest {
protected:
    PosterRemovalTest() {
        add_poster("p", "w2", 3);
        add_artwork("art", "normal", "p", 16);
        exec(
            "INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri) VALUES "
            "('plain', 'wall_poster', 'p', 'world_uri', 'https://worlds.example/hall')");
        exec("DELETE FROM portable_workspace_outbox");
    }
    static std::string args(const std::string& id, const std::string& revision) {
        return R"({"id":")" + id + R"(","revision":)" + revision + "}";
    }
    // Poster rows, face rows, artwork rows and world links of "p".
    std::string what_p_owns() {
        return one(
            "SELECT (SELECT COUNT(*) FROM wall_posters WHERE id = 'p') || ' ' || "
            "(SELECT COUNT(*) FROM wall_poster_faces WHERE poster_id = 'p') || ' ' || "
            "(SELECT COUNT(*) FROM poster_assets WHERE poster_id = 'p') || ' ' || "
            "(SELECT COUNT(*) FROM world_standard_links WHERE entity_id = 'p')");
    }
};

TEST_F(PosterRemovalTest, RemovesThePosterWithEverythingItOwnsThenEndsItsSessions) {
    seed_undo_entry();
    EXPECT_EQ(answer("remove_wall_poster", args("p", "1")), "null");
    EXPECT_EQ(what_p_owns(), "0 0 0 0");
    EXPECT_EQ(rows("SELECT entity_kind || ' ' || entity_id || ' ' || tombstone FROM portable_workspace_outbox "
                   "ORDER BY entity_kind"),
              (std::vector<std::string>{"poster_asset art 1", "wall_poster p 1"}));
    EXPECT_EQ(sessions->entries(), (std::vector<std::string>{"terminals poster p", "portals poster p"}));
    EXPECT_EQ(undo_label(), "Remove wall shortcut");
    // The freed faces take another poster.
    add_poster("q", "w2", 3);
    EXPECT_EQ(one("SELECT COUNT(*) FROM wall_poster_faces WHERE poster_id = 'q'"), "3");
}

TEST_F(PosterRemovalTest, UndoBringsThePosterBackWithItsFacesAndArtwork) {
    // In the order the faces hang, not the order their rows were stored in.
    const std::string faces_before =
        one("SELECT group_concat(face) FROM (SELECT segment_id || ':' || ordinal AS face FROM wall_poster_faces "
            "ORDER BY poster_id, ordinal)");
    answer("remove_wall_poster", args("p", "1"));
    undo();
    EXPECT_EQ(what_p_owns(), "1 3 1 1");
    EXPECT_EQ(one("SELECT group_concat(face) FROM (SELECT segment_id || ':' || ordinal AS face FROM wall_poster_faces "
                  "ORDER BY poster_id, ordinal)"),
              faces_before);
    EXPECT_EQ(one("SELECT id || ' ' || size_bytes FROM poster_assets"), "art 16");
}

TEST_F(PosterRemovalTest, RemovesNothingWithoutAnExactMatch) {
    add_box("b", 2, 0, 2);
    answer("mount_box_on_wall",
           R"({"boxId":"b","segmentId":"w8","side":"positive","rotationQuarterTurns":0,"revision":1})");
    const std::string mounted = one("SELECT id FROM source_wall_posters");
    exec("DELETE FROM portable_workspace_outbox");
    seed_undo_entry();
    // A stale revision, an id that names nothing and a mounted box's id all delete no row.
    for (const std::string& call : {args("p", "2"), args("nothing", "1"), args(mounted, "1")}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(refusal("remove_wall_poster", call), kRevisionConflict);
    }
    EXPECT_EQ(what_p_owns(), "1 3 1 1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM source_wall_posters"), "1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM portable_workspace_outbox"), "0");
    EXPECT_TRUE(sessions->entries().empty());
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(PosterRemovalTest, ArgumentsAreCheckedBeforeAnythingHappens) {
    seed_undo_entry();
    for (const std::string& call :
         {args("p", "1.5"), args("p", "\"1\""), std::string(R"({"id":"p"})"), std::string(R"({"revision":1})")}) {
        SCOPED_TRACE(call);
        refusal("remove_wall_poster", call);
    }
    show_internet_world();
    EXPECT_EQ(refusal("remove_wall_poster", args("p", "1")), kLocalAccessBlocked);
    EXPECT_EQ(what_p_owns(), "1 3 1 1");
    EXPECT_TRUE(sessions->entries().empty());
    EXPECT_EQ(undo_label(), "Earlier change");
}

}  // namespace
}  // namespace vantarel::testing
