/*
 * Sends label and portal changes for a door through the commands and compares the reply, the
 * stored row and the undo entry. The fixture draws a door, a wall and a window, so a refusal for
 * the wrong kind has something to hit, and a second world gives portals somewhere to lead.
 * Requests carry the segment's revision; the helpers look up the stored one unless a test passes
 * its own. Several tests pin the order of checks: the label or address itself comes first, then
 * whether the segment exists, then its revision, then its kind.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "surface_test_support.hpp"

namespace vantarel::testing {
namespace {

class DoorTest : public SurfaceTest {
protected:
    DoorTest() {
        add_world("plain");
        add_world("elsewhere");
        // Laid side by side on the line z = 5 so that no edge is shared: the door takes x 2 and 3,
        // the wall 4, the window 5. The window is stored as a wall with is_window set.
        draw("plain", {"door", 2, 5, 'h', "door", 2});
        draw("plain", {"wall", 4, 5});
        draw("plain", {"win", 5, 5, 'h', "window"});
    }
    std::string revision_of(const std::string& id) {
        return one("SELECT revision FROM plan_segments WHERE id = '" + id + "'");
    }
    // label_member brings its own leading comma, so an empty string leaves the member out of the
    // request altogether. An id without a row needs rev spelled out, as there is no stored
    // revision to look up.
    std::string label_call(const std::string& id, const std::string& label_member, std::string rev = {}) {
        return "{\"id\":" + json_text(id) + label_member + ",\"revision\":" + (rev.empty() ? revision_of(id) : rev) +
               "}";
    }
    std::string portal(const std::string& id, const std::string& members, std::string rev = {}) {
        return "{\"id\":" + json_text(id) + members + ",\"revision\":" + (rev.empty() ? revision_of(id) : rev) + "}";
    }
    // Gives local world, internet address and revision, with a dash for NULL, so "elsewhere - 2"
    // is a local portal at revision 2.
    std::string destinations(const std::string& id) {
        return one(
            "SELECT COALESCE(portal_target_room_id, '-') || ' ' || COALESCE(internet_target_url, '-') || ' ' || "
            "revision FROM plan_segments WHERE id = '" +
            id + "'");
    }
};

TEST_F(DoorTest, ALabelIsTrimmedAndAnsweredWithTheDoor) {
    EXPECT_EQ(
        answer("update_door_label", label_call("door", R"(,"label":"  Kitchen  ")")),
        R"({"id":"door","roomId":"plain","gridX":2,"gridZ":5,"orientation":"horizontal","kind":"door","span":2,)"
        R"("color":"#98A497","negativeColor":"#98A497","positiveColor":"#98A497","label":"Kitchen","revision":2})");
    EXPECT_EQ(one("SELECT label FROM plan_segments WHERE id = 'door'"), "Kitchen");
    EXPECT_EQ(undo_label(), "Change door label");
}

TEST_F(DoorTest, LabelRules) {
    struct Case {
        const char* name;
        std::string member;                 // the label member as sent, with its leading comma
        std::optional<std::string> stored;  // none: refused with InvalidDoorSettings; "NULL": no label
    };
    const std::string sixty(60, 'a');
    std::string sixty_two_byte;
    // This character takes two bytes in UTF-8, so the string is 120 bytes long and shows that the
    // limit of 60 counts characters, not bytes.
    for (int i = 0; i < 60; ++i) sixty_two_byte += "\u00e9";
    // In the raw strings the backslash sequences reach the command as JSON escapes and become
    // control characters when parsed. At the ends they are trimmed away before the rest is
    // checked; inside the text they make the label invalid.
    const std::vector<Case> cases = {
        {"absent", "", "NULL"},
        {"null", R"(,"label":null)", "NULL"},
        {"spaces only", R"(,"label":"   ")", "NULL"},
        {"60 characters", ",\"label\":\"" + sixty + "\"", sixty},
        {"61 characters", ",\"label\":\"" + sixty + "b\"", std::nullopt},
        {"60 two-byte characters", ",\"label\":\"" + sixty_two_byte + "\"", sixty_two_byte},
        {"a tab inside", R"(,"label":"Kit\tchen")", std::nullopt},
        {"a line break inside", R"(,"label":"Kit\nchen")", std::nullopt},
        {"tab and line break at the ends", R"(,"label":"\tKitchen\n")", "Kitchen"},
        {"U+0085 at the ends", R"(,"label":"\u0085Kitchen\u0085")", "Kitchen"},
        {"U+0085 inside", R"(,"label":"Kit\u0085chen")", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores a known label in each round, so no case can pass on what the one before left.
        // The revision is read anew as well, because accepted cases raise it.
        exec("UPDATE plan_segments SET label = 'Before' WHERE id = 'door'");
        const std::string rev = revision_of("door");
        if (c.stored) {
            const auto door = ok("update_door_label", label_call("door", c.member));
            EXPECT_EQ(one("SELECT COALESCE(label, 'NULL') FROM plan_segments WHERE id = 'door'"), *c.stored);
            if (*c.stored == "NULL") {
                // A missing label stays in the reply as null, unlike the portal members, which are
                // left out when unset.
                EXPECT_TRUE(door.root().find("label")->is_null());
            }
            EXPECT_EQ(revision_of("door"), std::to_string(std::stoll(rev) + 1));
        } else {
            EXPECT_EQ(refusal("update_door_label", label_call("door", c.member)), kInvalidDoorSettings);
            EXPECT_EQ(one("SELECT label FROM plan_segments WHERE id = 'door'"), "Before");
            EXPECT_EQ(revision_of("door"), rev);
        }
    }
}

TEST_F(DoorTest, OnlyAnExistingDoorAtItsRevisionTakesALabel) {
    EXPECT_EQ(refusal("update_door_label", label_call("wall", R"(,"label":"Hall")")), kInvalidDoor);
    EXPECT_EQ(refusal("update_door_label", label_call("win", R"(,"label":"Hall")")), kInvalidDoor);
    // The wall stands at revision 1, so 7 is stale, and that is reported before its kind.
    EXPECT_EQ(refusal("update_door_label", label_call("wall", R"(,"label":"Hall")", "7")), kRevisionConflict);
    EXPECT_EQ(refusal("update_door_label", label_call("gone", R"(,"label":"Hall")", "1")), kPlanElementNotFound);
    // The label is checked before the segment is looked at.
    EXPECT_EQ(refusal("update_door_label", label_call("wall", ",\"label\":\"" + std::string(61, 'x') + "\"")),
              kInvalidDoorSettings);

    ok("update_door_label", label_call("door", R"(,"label":"Hall")", "1"));
    EXPECT_EQ(refusal("update_door_label", label_call("door", R"(,"label":"Hall")", "1")), kRevisionConflict);
    EXPECT_EQ(rows("SELECT id FROM plan_segments WHERE label IS NOT NULL"), std::vector<std::string>{"door"});
}

TEST_F(DoorTest, ALabelOfAnotherTypeIsRejectedBeforeTheBody) {
    seed_undo_entry();
    const std::string rejected = refusal("update_door_label", label_call("door", R"(,"label":12)"));
    EXPECT_NE(rejected.find("label"), std::string::npos) << rejected;
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(DoorTest, RelabellingAPortalKeepsItsDestination) {
    // Set by SQL so that the label command is the one step that could lose the destination.
    exec("UPDATE plan_segments SET portal_target_room_id = 'elsewhere' WHERE id = 'door'");
    const auto door = ok("update_door_label", label_call("door", R"(,"label":"To elsewhere")"));
    EXPECT_EQ(door.root().find("portalTargetRoomId")->as_string(), "elsewhere");
}

TEST_F(DoorTest, TheSameLabelAgainIsStillAChange) {
    ok("update_door_label", label_call("door", R"(,"label":"Hall")"));
    // Planted after the first change, whose undo label is the same text and would otherwise
    // satisfy the check below.
    seed_undo_entry();
    const std::string published =
        "SELECT generation FROM portable_workspace_outbox WHERE entity_kind = 'segment' "
        "AND entity_id = 'door'";
    // A repeated label is still published: the generation of the door's outbox row has to rise by
    // one.
    const std::string generation = one(published);
    ok("update_door_label", label_call("door", R"(,"label":"Hall")"));
    EXPECT_EQ(revision_of("door"), "3");
    EXPECT_EQ(undo_label(), "Change door label");
    EXPECT_EQ(one(published), std::to_string(std::stoll(generation) + 1));
}

TEST_F(DoorTest, ALocalPortalLeadsToAnotherWorld) {
    exec(
        "INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri) "
        "VALUES ('plain', 'segment', 'door', 'world_uri', 'https://example.com/world.json')");
    EXPECT_EQ(answer("set_door_portal", portal("door", R"(,"targetRoomId":"elsewhere")")),
              R"({"id":"door","roomId":"plain","gridX":2,"gridZ":5,"orientation":"horizontal","kind":"door","span":2,)"
              R"("color":"#98A497","negativeColor":"#98A497","positiveColor":"#98A497","label":null,)"
              R"("portalTargetRoomId":"elsewhere","revision":2})");
    EXPECT_EQ(destinations("door"), "elsewhere - 2");
    EXPECT_EQ(undo_label(), "Set portal destination");
}

TEST_F(DoorTest, AnInternetAddressIsNormalisedAndReplacesALocalPortal) {
    ok("set_door_portal", portal("door", R"(,"targetRoomId":"elsewhere")"));
    // Trimming, lower-casing the host, adding https and appending index.vantarel to the path turn
    // this input into the stored address.
    const auto door = ok("set_door_portal", portal("door", R"(,"internetTargetUrl":"  Example.COM/rooms/  ")"));
    EXPECT_EQ(door.root().find("internetTargetUrl")->as_string(), "https://example.com/rooms/index.vantarel");
    EXPECT_EQ(door.root().find("portalTargetRoomId"), nullptr);
    // Two changes take the revision from 1 to 3, and the dash shows that storing the address
    // cleared the local target.
    EXPECT_EQ(destinations("door"), "- https://example.com/rooms/index.vantarel 3");
}

TEST_F(DoorTest, NoDestinationMakesAnOrdinaryDoor) {
    for (const char* members : {"", R"(,"targetRoomId":null,"internetTargetUrl":null)"}) {
        SCOPED_TRACE(members);
        exec("UPDATE plan_segments SET internet_target_url = 'https://example.com/index.vantarel' WHERE id = 'door'");
        const auto door = ok("set_door_portal", portal("door", members));
        EXPECT_EQ(door.root().find("portalTargetRoomId"), nullptr);
        EXPECT_EQ(door.root().find("internetTargetUrl"), nullptr);
        EXPECT_EQ(one("SELECT COALESCE(portal_target_room_id, internet_target_url, 'none') FROM plan_segments "
                      "WHERE id = 'door'"),
                  "none");
    }
}

TEST_F(DoorTest, PortalDestinationsThatAreRefused) {
    seed_undo_entry();
    struct Case {
        const char* name;
        std::string id;
        std::string members;
        std::string_view refusal;
    };
    // The id 'gone' appears with three requests: two destinations or a bad address are refused
    // before the lookup, so it is reported missing only when the destination itself raises no
    // objection first.
    const std::vector<Case> cases = {
        {"both destinations, even for a missing door", "gone",
         R"(,"targetRoomId":"elsewhere","internetTargetUrl":"https://example.com/")", kInvalidPortalTarget},
        {"the door's own world", "door", R"(,"targetRoomId":"plain")", kInvalidPortalTarget},
        {"a world that does not exist", "door", R"(,"targetRoomId":"nowhere")", kInvalidPortalTarget},
        {"an empty address", "door", R"(,"internetTargetUrl":"")", kInvalidInternetWorldUrl},
        {"a blank address", "door", R"(,"internetTargetUrl":"   ")", kInvalidInternetWorldUrl},
        {"a local host", "door", R"(,"internetTargetUrl":"https://localhost/")", kInvalidInternetWorldUrl},
        {"an address for a missing door", "gone", R"(,"internetTargetUrl":"http://[::1]/")", kInvalidInternetWorldUrl},
        {"a wall", "wall", R"(,"targetRoomId":"elsewhere")", kInvalidDoor},
        {"a window", "win", "", kInvalidDoor},
        {"a missing segment", "gone", R"(,"targetRoomId":"elsewhere")", kPlanElementNotFound},
    };
    const auto before = rows("SELECT * FROM plan_segments ORDER BY id");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Revision 1 fits in each round because a refusal does not raise it, and 'gone' has none
        // to look up.
        EXPECT_EQ(refusal("set_door_portal", portal(c.id, c.members, "1")), c.refusal);
    }
    EXPECT_EQ(rows("SELECT * FROM plan_segments ORDER BY id"), before);
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(DoorTest, AStaleRevisionComesBeforeTheKind) {
    EXPECT_EQ(refusal("set_door_portal", portal("wall", "", "5")), kRevisionConflict);
    EXPECT_EQ(refusal("set_door_portal", portal("win", "", "5")), kRevisionConflict);
    EXPECT_EQ(refusal("set_door_portal", portal("door", R"(,"targetRoomId":"elsewhere")", "2")), kRevisionConflict);
    const auto door = ok("set_door_portal", portal("door", R"(,"targetRoomId":"elsewhere")", "1"));
    // Sends the revision from the reply just received, 2, and no destination, which clears the
    // portal and leaves the door at 3.
    ok("set_door_portal", portal("door", "", std::to_string(door.root().find("revision")->as_uint())));
    EXPECT_EQ(destinations("door"), "- - 3");
}

TEST_F(DoorTest, DeletingTheDestinationWorldTurnsThePortalIntoADoor) {
    ok("set_door_portal", portal("door", R"(,"targetRoomId":"elsewhere")"));
    exec("DELETE FROM rooms WHERE id = 'elsewhere'");
    // The database clears the reference itself when the room row goes. Setting the portal took the
    // revision from 1 to 2, and the deletion does not raise it.
    EXPECT_EQ(destinations("door"), "- - 2");
}

}  // namespace
}  // namespace vantarel::testing
