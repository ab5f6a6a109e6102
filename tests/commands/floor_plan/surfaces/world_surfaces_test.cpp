/*
 * Exercises the commands that recolour a room's ceiling, its floor and its four outer walls. Small
 * builders produce the JSON request, by default with the room's current revision, and the tests
 * compare the answer, the rooms row and the undo label. The revision works as an optimistic lock:
 * a request has to carry the stored number, and an accepted one raises it by one. Refused requests
 * must leave the row and the undo entry alone, which is checked by comparing the state before and
 * after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surface_test_support.hpp"

namespace vantarel::testing {
namespace {

class WorldSurfaceTest : public SurfaceTest {
protected:
    // Reads the stored number at the moment of the call, so a request built after a change carries
    // the new revision.
    std::string revision() { return one("SELECT revision FROM rooms WHERE id = '" + world_id() + "'"); }
    // Joins the surface columns and the revision into one string, so a single comparison notices a
    // change in any of them. In SQL one NULL column would make the whole string NULL and hide the
    // others.
    std::string room_row() {
        return one(
            "SELECT ceiling_color || ceiling_style || floor_color || floor_material || boundary_north_color || "
            "boundary_south_color || boundary_west_color || boundary_east_color || revision FROM rooms "
            "WHERE id = '" +
            world_id() + "'");
    }
    // An empty rev stands for the current revision. The value goes into the JSON as a bare number,
    // so callers have to pass digits.
    std::string ceiling(const std::string& color, const std::string& style = "smooth", std::string rev = {}) {
        return "{\"roomId\":" + json_text(world_id()) + ",\"color\":" + json_text(color) +
               ",\"ceilingStyle\":" + json_text(style) + ",\"revision\":" + (rev.empty() ? revision() : rev) + "}";
    }
    // The revision is that of the fixture's own world even when another room is named, so a
    // request for a missing world still carries a well-formed number.
    std::string boundary(const std::string& n, const std::string& s, const std::string& w, const std::string& e,
                         std::string room = {}) {
        return "{\"roomId\":" + json_text(room.empty() ? world_id() : room) + ",\"northColor\":" + json_text(n) +
               ",\"southColor\":" + json_text(s) + ",\"westColor\":" + json_text(w) + ",\"eastColor\":" + json_text(e) +
               ",\"revision\":" + revision() + "}";
    }
};

TEST_F(WorldSurfaceTest, CeilingAnswersTheWholeStoredWorld) {
    const std::string before = revision();
    const auto world = ok("set_ceiling_surface", ceiling("#a1b2c3", "wood_slats"));
    EXPECT_EQ(world.root().find("id")->as_string(), world_id());
    EXPECT_EQ(world.root().find("name")->as_string(), "My room");
    EXPECT_EQ(world.root().find("ceilingColor")->as_string(), "#A1B2C3");
    EXPECT_EQ(world.root().find("ceilingStyle")->as_string(), "wood_slats");
    // The answer has to carry the raised revision, because a client needs it for its next request.
    EXPECT_EQ(std::to_string(world.root().find("revision")->as_uint()), std::to_string(std::stoll(before) + 1));
    EXPECT_EQ(one("SELECT ceiling_color || ceiling_style || revision FROM rooms WHERE id = '" + world_id() + "'"),
              "#A1B2C3wood_slats" + std::to_string(std::stoll(before) + 1));
    EXPECT_EQ(undo_label(), "Change ceiling surface");
}

TEST_F(WorldSurfaceTest, FloorWritesItsColourAndMaterialOnly) {
    // These reads have no WHERE clause, so they suit a database with one room; a test that adds a
    // second one has to name the room.
    const std::string ceiling_before = one("SELECT ceiling_color || ceiling_style FROM rooms");
    const std::string json = "{\"roomId\":" + json_text(world_id()) +
                             R"(,"color":"#0a0B0c","floorMaterial":"grass","revision":)" + revision() + "}";
    const auto world = ok("set_floor_surface", json);
    EXPECT_EQ(world.root().find("floorColor")->as_string(), "#0A0B0C");
    EXPECT_EQ(world.root().find("floorMaterial")->as_string(), "grass");
    EXPECT_EQ(one("SELECT floor_color || floor_material FROM rooms"), "#0A0B0Cgrass");
    EXPECT_EQ(one("SELECT ceiling_color || ceiling_style FROM rooms"), ceiling_before);
    EXPECT_EQ(undo_label(), "Change floor surface");
}

TEST_F(WorldSurfaceTest, OuterWallColoursLeaveStoredFacesAlone) {
    draw(world_id(), {world_id() + ":boundary:north:3", 3, -1, 'h', "wall", 1, "north"});
    // Takes whole rows, so a changed colour, revision or timestamp on the stored face would show.
    const auto segments_before = rows("SELECT * FROM plan_segments ORDER BY id");
    // Four different colours, so two sides exchanged on the way to the database could not pass.
    const auto world = ok("set_boundary_wall_colors", boundary("#aa0001", "#bb0002", "#cc0003", "#dd0004"));
    EXPECT_EQ(world.root().find("boundaryNorthColor")->as_string(), "#AA0001");
    EXPECT_EQ(world.root().find("boundarySouthColor")->as_string(), "#BB0002");
    EXPECT_EQ(world.root().find("boundaryWestColor")->as_string(), "#CC0003");
    EXPECT_EQ(world.root().find("boundaryEastColor")->as_string(), "#DD0004");
    EXPECT_EQ(rows("SELECT * FROM plan_segments ORDER BY id"), segments_before);
    EXPECT_EQ(undo_label(), "Change outer wall colors");
}

TEST_F(WorldSurfaceTest, AnInvalidColourChangesNothing) {
    const std::string before = room_row();
    // In turn: the short three-digit form, no #, letters that are not hexadecimal, a trailing
    // space, and nothing at all.
    for (const char* bad : {"#FFF", "A1B2C3", "#GGGGGG", "#A1B2C3 ", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(refusal("set_ceiling_surface", ceiling(bad)), kInvalidColor);
        // Checked one by one, north first: a later bad colour stops the whole change.
        EXPECT_EQ(refusal("set_boundary_wall_colors", boundary("#AA0001", bad, "#CC0003", "#DD0004")), kInvalidColor);
        // Colours come before the world is looked for.
        EXPECT_EQ(refusal("set_boundary_wall_colors", boundary("#AA0001", "#AA0001", "#AA0001", bad, "no-such-world")),
                  kInvalidColor);
    }
    // The string includes the revision, so even a write that stored the same colours again would
    // be noticed.
    EXPECT_EQ(room_row(), before);
}

TEST_F(WorldSurfaceTest, AMissingWorldOrAStaleRevisionIsRefused) {
    const std::string rev = revision();
    EXPECT_EQ(
        refusal("set_boundary_wall_colors", boundary("#AA0001", "#AA0001", "#AA0001", "#AA0001", "no-such-world")),
        kWorldNotFound);
    EXPECT_EQ(refusal("set_ceiling_surface", ceiling("#112233", "smooth", "0")), kRevisionConflict);
    // A revision ahead of the stored one is refused as well: the numbers must be equal, and being
    // newer is not enough.
    EXPECT_EQ(refusal("set_ceiling_surface", ceiling("#112233", "smooth", std::to_string(std::stoll(rev) + 1))),
              kRevisionConflict);
    const auto world = ok("set_ceiling_surface", ceiling("#112233", "smooth", rev));
    // The old revision is now stale; the returned one is current.
    EXPECT_EQ(refusal("set_ceiling_surface", ceiling("#445566", "smooth", rev)), kRevisionConflict);
    // Uses the revision from the answer instead of reading the database, which is how a client
    // would chain two changes.
    ok("set_ceiling_surface", ceiling("#445566", "smooth", std::to_string(world.root().find("revision")->as_uint())));
}

TEST_F(WorldSurfaceTest, UnknownNamesAreRejectedBeforeTheUndoEntryIsTouched) {
    seed_undo_entry();
    const std::string rejected = refusal("set_ceiling_surface", ceiling("#112233", "marble"));
    EXPECT_NE(rejected.find("ceilingStyle"), std::string::npos) << rejected;
    const std::string json = "{\"roomId\":" + json_text(world_id()) +
                             R"(,"color":"#112233","floorMaterial":"stone","revision":)" + revision() + "}";
    EXPECT_NE(refusal("set_floor_surface", json).find("floorMaterial"), std::string::npos);
    // Here the names are valid and the revision is stale, so this refusal happens at a later check
    // and still must not touch the undo entry.
    EXPECT_EQ(refusal("set_ceiling_surface", ceiling("#112233", "smooth", "0")), kRevisionConflict);
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(WorldSurfaceTest, TheValuesAlreadyStoredAreStillAChange) {
    // Puts known values in place first, so that the second command is certain to store what is
    // already there.
    ok("set_ceiling_surface", ceiling("#C7C4BC", "smooth"));
    const std::string rev = revision();
    // Joins the number of outbox rows and their highest generation, for example "1:3". A new row
    // or a raised generation would change the text; COALESCE keeps it from becoming NULL when
    // there are no rows.
    const std::string outbox =
        "SELECT COUNT(*) || ':' || COALESCE(MAX(generation), 0) FROM portable_workspace_outbox "
        "WHERE entity_kind = 'room'";
    const std::string published = one(outbox);
    seed_undo_entry();
    // The lower-case spelling becomes the stored upper-case colour, so the values are equal
    // although the request differs in letters.
    ok("set_ceiling_surface", ceiling("#c7c4bc", "smooth"));
    EXPECT_EQ(revision(), std::to_string(std::stoll(rev) + 1));
    EXPECT_EQ(undo_label(), "Change ceiling surface");
    // Nothing a peer sees has changed, so nothing more is published.
    EXPECT_EQ(one(outbox), published);
}

TEST_F(WorldSurfaceTest, AWorldThatCannotBeReadBackIsLeftUnchanged) {
    // A salt without its verifier is damage the world record refuses to carry.
    exec("UPDATE rooms SET password_salt = x'00112233445566778899AABBCCDDEEFF' WHERE id = '" + world_id() + "'");
    const std::string before = room_row();
    seed_undo_entry();
    // The colour, style and revision are all valid, so it is the damaged record that makes the
    // command fail.
    EXPECT_EQ(refusal("set_ceiling_surface", ceiling("#123456")), kCorruptData);
    // The comparison covers the colour and the revision, so a write that was kept in spite of the
    // failure would be caught here.
    EXPECT_EQ(room_row(), before);
    EXPECT_EQ(undo_label(), "Earlier change");
}

}  // namespace
}  // namespace vantarel::testing
