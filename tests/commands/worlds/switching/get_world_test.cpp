// Opening a stored world: the password check, the world switch, and what a refused call leaves alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "commands/worlds/switching/switch_test_support.hpp"
#include "json/codec.hpp"
#include "use_cases/world_opening.hpp"

namespace vantarel::commands {
namespace {

using testing::q;

// Calls get_world through the dispatcher and checks three things against each other: the JSON
// reply, the stored active world, and the log of ended sessions with the world-load gate. The
// fixture has already opened home once, then emptied the log and put in a fresh gate, so the
// counts here begin at zero. Tests that need a second world store it under this id, with raw SQL
// that ends no session. Refusals are mostly compared as whole error records, so the code, the
// message and the retryable flag all matter.
constexpr const char* kOther = "0190a000-0000-7000-8000-000000000001";

// The password member is pasted in as raw JSON and has to bring its own leading comma:
// `,"password":null` gives {"roomId":"...","password":null}. That lets a test tell a missing
// member from null and from an empty string. Neither argument is escaped.
std::string open_args(const std::string& room, const std::string& password_member = "") {
    return R"({"roomId":)" + q(room) + password_member + "}";
}

class GetWorldTest : public testing::WorldSwitchTest {};

TEST_F(GetWorldTest, ShowsTheWorldEndsEverySessionAndKeepsTheUndoStep) {
    add_world(kOther, "Workshop");
    // Seeded before the switch so that the label check at the end can show that opening a world
    // neither clears the undo step nor puts one of its own on top.
    seed_undo_entry();
    const auto reply = ok("get_world", open_args(kOther));
    EXPECT_EQ(shown_world(reply), kOther);
    EXPECT_EQ(reply.root().find("bootstrap")->find("room")->find("name")->as_string(), "Workshop");
    EXPECT_EQ(reply.root().find("workspaceSession")->find("worldId")->as_string(), kOther);
    // Both worlds are listed for navigation.
    EXPECT_EQ(reply.root().find("bootstrap")->find("rooms")->as_array().size(), 2u);
    expect_switched_to(kOther);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

// Home is already active from SetUp, so a shortcut for "already shown" would leave the counts at
// 0. Two calls have to give 2 for terminals and 2 for portals.
TEST_F(GetWorldTest, OpeningTheActiveWorldAgainRunsTheWholeSwitch) {
    ok("get_world", open_args(home));
    const auto again = ok("get_world", open_args(home));
    EXPECT_EQ(shown_world(again), home);
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 2);
    EXPECT_EQ(sessions->count(testing::kPortalsOfEveryWorld), 2);
}

// The answer is written with the drawn walls straight from their rows; it must be the bytes the record
// codec writes for the activation's record, for a world of walls, doors, windows, labels, a world link,
// a lock, posters and an outer-wall face (which stays out of the drawn list).
TEST_F(GetWorldTest, TheAnswerIsByteForByteTheCodecsTextOfTheActivatedWorld) {
    // The 40 by 40 size holds the generated walls: i % 40 gives x from 0 to 39, and 1 + i / 40
    // gives z from 1 to 25.
    add_world(kOther, "Maze", 40, 40);
    const std::string world = kOther;
    // Makes 1000 rows, i from 0 to 999, with i as the last 12 digits of the id, so later inserts
    // can name a row. Row 7 is a door (7 % 7 = 0) and takes the link and the lock; row 1 is a wall
    // and takes a poster. Each fifth row has a label with quotes, a backslash and a non-ASCII
    // letter, which tests the escaping; the other labels stay NULL.
    exec(
        "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 999) INSERT INTO plan_segments "
        "(id, room_id, grid_x, grid_z, orientation, kind, label, is_window, created_at, updated_at) SELECT "
        "printf('0190a000-0000-7000-8000-%012d', i), '" +
        world +
        "', i % 40, 1 + i / 40, "
        "CASE WHEN i % 3 = 0 THEN 'vertical' ELSE 'horizontal' END, CASE WHEN i % 7 = 0 THEN 'door' ELSE 'wall' END, "
        "CASE WHEN i % 5 = 0 THEN 'Gate \"' || i || '\" \\ é' END, i % 11 = 0, i, i FROM k");
    exec(
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, color, negative_color, "
        "positive_color, boundary_side, created_at, updated_at) VALUES ('" +
        world + ":boundary:north:0', '" + world +
        "', 0, -1, 'horizontal', 'wall', '#111111', '#111111', '#111111', 'north', 1, 1)");
    exec("INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri) VALUES ('" +
         world + "', 'segment', '0190a000-0000-7000-8000-000000000007', 'world_uri', 'vantarel://world/attic')");
    exec(
        "INSERT INTO door_locks (segment_id, locked_side, question, answer_salt, answer_hash, encrypted_answer, "
        "nonce, timeout_seconds, created_at, updated_at) VALUES ('0190a000-0000-7000-8000-000000000007', 'positive', "
        "'Who goes there?', zeroblob(16), randomblob(32), zeroblob(16), zeroblob(12), 300, 1, 1)");
    exec(
        "INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, created_at, updated_at) VALUES "
        "('poster-1', '0190a000-0000-7000-8000-000000000001', 'negative', 'website', 'Docs', 'https://example.org', "
        "1, 1), ('poster-2', '" +
        world +
        ":boundary:north:0', 'negative', 'website', 'Outside', "
        "'https://example.net', 2, 2)");
    exec(
        "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) SELECT 'normal', id, "
        "segment_id, side, 0 FROM wall_posters WHERE id LIKE 'poster-%'");

    const auto reply = call("get_world", open_args(kOther));
    ASSERT_TRUE(reply.resolved) << reply.json;
    // Runs the same activation directly, after the command, to get the record as a value. The text
    // comparison therefore also needs two activations in a row to produce equal records.
    auto activated = use_cases::activate_world(*state, kOther);
    ASSERT_TRUE(activated) << activated.error().debug_form();
    EXPECT_EQ(reply.json, json::to_compact(*activated));

    const auto& segments = activated->bootstrap.floor_plan.segments;
    // 1001 segments are stored, but the boundary row is left out, so 1000 remain. The poster
    // hanging on that boundary face is still listed, which is why two posters are expected below.
    EXPECT_EQ(segments.size(), 1000u);
    EXPECT_TRUE(std::none_of(segments.begin(), segments.end(), [](const auto& s) { return s.boundary_side; }));
    EXPECT_EQ(activated->bootstrap.floor_plan.wall_posters.size(), 2u);
}

TEST_F(GetWorldTest, AProtectedWorldOpensOnlyWithItsPassword) {
    add_world(kOther, "Vault");
    protect(kOther, "open sesame");
    // A missing password and null both ask for one, while an empty string counts as a wrong
    // attempt. The last entry starts with the right password, so a prefix match would be caught.
    const std::pair<std::string, std::string> refused[] = {
        {"", testing::kPasswordRequired},
        {R"(,"password":null)", testing::kPasswordRequired},
        {R"(,"password":"")", testing::kWrongPassword},
        {R"(,"password":"open sesame!")", testing::kWrongPassword},
    };
    for (const auto& [member, record] : refused) {
        SCOPED_TRACE(member);
        EXPECT_EQ(refusal("get_world", open_args(kOther, member)), record);
    }
    // Has to come before the successful call below, which ends sessions and opens the gate.
    expect_no_switch();
    EXPECT_EQ(shown_world(ok("get_world", open_args(kOther, R"(,"password":"open sesame")"))), kOther);
}

TEST_F(GetWorldTest, APasswordForAnOpenWorldIsIgnored) {
    add_world(kOther, "Garden");
    EXPECT_EQ(shown_world(ok("get_world", open_args(kOther, R"(,"password":"anything")"))), kOther);
}

TEST_F(GetWorldTest, AWorldThatIsNotThereChangesNothing) {
    ok("get_world", open_args(home));
    // Drops the sessions ended by opening home. The gate stays open from that call, so the log
    // counts are checked one by one here; expect_no_switch would fail on the gate.
    sessions->take();
    EXPECT_EQ(refusal("get_world", open_args("0190a000-0000-7000-8000-00000000dead")), testing::kNotFound);
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 0);
    EXPECT_EQ(sessions->count(testing::kPortalsOfEveryWorld), 0);
    EXPECT_EQ(active_world(), home);
}

TEST_F(GetWorldTest, AWorldTooLargeToLoadLeavesThePreviousWorldShown) {
    add_world(kOther, "Crowded", 200, 200);
    // 100,001 floor lines: one element over the limit.
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) INSERT INTO floor_lines "
        "(id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, created_at, updated_at) SELECT "
        "'line-' || i, '" +
        std::string(kOther) + "', 0, 0, 1, 1, '#000000', 1, 1 FROM n");
    EXPECT_EQ(refusal("get_world", open_args(kOther)),
              testing::error_record("unsupported",
                                    "This world is too large to load safely. Choose another world or restore a "
                                    "smaller backup."));
    expect_no_switch();
    // The refusal must also come without the stored active world having moved to the crowded one.
    EXPECT_NE(active_world(), kOther);
}

TEST_F(GetWorldTest, IllTypedArgumentsAreRejectedBeforeAnythingRuns) {
    // A number as the id, no id at all, and a valid string id with a number as the password, so
    // the optional member is type-checked too.
    for (const char* arguments : {R"({"roomId":5})", R"({})", R"({"roomId":"x","password":7})"}) {
        SCOPED_TRACE(arguments);
        EXPECT_FALSE(call("get_world", arguments).resolved);
    }
    expect_no_switch();
}

}  // namespace
}  // namespace vantarel::commands
