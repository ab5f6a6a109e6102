// Opening a stored world: the password check, the world switch, and what a refused call leaves alone.

#include <gtest/gtest.h>

#include <string>

#include "commands/worlds/switching/switch_test_support.hpp"

namespace vantarel::commands {
namespace {

using testing::q;

constexpr const char* kOther = "0190a000-0000-7000-8000-000000000001";

std::string open_args(const std::string& room, const std::string& password_member = "") {
    return R"({"roomId":)" + q(room) + password_member + "}";
}

class GetWorldTest : public testing::WorldSwitchTest {};

TEST_F(GetWorldTest, ShowsTheWorldEndsEverySessionAndKeepsTheUndoStep) {
    add_world(kOther, "Workshop");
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

TEST_F(GetWorldTest, OpeningTheActiveWorldAgainRunsTheWholeSwitch) {
    ok("get_world", open_args(home));
    const auto again = ok("get_world", open_args(home));
    EXPECT_EQ(shown_world(again), home);
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 2);
    EXPECT_EQ(sessions->count(testing::kPortalsOfEveryWorld), 2);
}

TEST_F(GetWorldTest, AProtectedWorldOpensOnlyWithItsPassword) {
    add_world(kOther, "Vault");
    protect(kOther, "open sesame");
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
    expect_no_switch();
    EXPECT_EQ(shown_world(ok("get_world", open_args(kOther, R"(,"password":"open sesame")"))), kOther);
}

TEST_F(GetWorldTest, APasswordForAnOpenWorldIsIgnored) {
    add_world(kOther, "Garden");
    EXPECT_EQ(shown_world(ok("get_world", open_args(kOther, R"(,"password":"anything")"))), kOther);
}

TEST_F(GetWorldTest, AWorldThatIsNotThereChangesNothing) {
    ok("get_world", open_args(home));
    sessions->take();
    EXPECT_EQ(refusal("get_world", open_args("0190a000-0000-7000-8000-00000000dead")), testing::kNotFound);
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 0);
    EXPECT_EQ(sessions->count(testing::kPortalsOfEveryWorld), 0);
    EXPECT_EQ(active_world(), home);
}

TEST_F(GetWorldTest, AWorldTooLargeToLoadLeavesThePreviousWorldShown) {
    add_world(kOther, "Crowded", 200, 200);
    // 100,001 floor lines: one element over the limit.
    exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) INSERT INTO floor_lines "
         "(id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, created_at, updated_at) SELECT "
         "'line-' || i, '" + std::string(kOther) + "', 0, 0, 1, 1, '#000000', 1, 1 FROM n");
    EXPECT_EQ(refusal("get_world", open_args(kOther)),
              testing::error_record("unsupported",
                                    "This world is too large to load safely. Choose another world or restore a "
                                    "smaller backup."));
    expect_no_switch();
    EXPECT_NE(active_world(), kOther);
}

TEST_F(GetWorldTest, IllTypedArgumentsAreRejectedBeforeAnythingRuns) {
    for (const char* arguments : {R"({"roomId":5})", R"({})", R"({"roomId":"x","password":7})"}) {
        SCOPED_TRACE(arguments);
        EXPECT_FALSE(call("get_world", arguments).resolved);
    }
    expect_no_switch();
}

}  // namespace
}  // namespace vantarel::commands
