// Deleting a world through the dispatcher: the checks in their order, the world state that follows,
// the undo step, and the sessions that end with the world (and only those).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/state_objects.hpp"
#include "storage/worlds/world_activation.hpp"
#include "support/command_test_support.hpp"
#include "support/session_registries.hpp"

namespace vantarel::commands {
namespace {

constexpr const char* kLastWorld =
    R"({"code":"conflict","message":"Create another world before deleting this one.","retryable":false})";
constexpr const char* kRevisionConflict =
    R"({"code":"conflict","message":"This item changed in the meantime. Try again.","retryable":true})";
constexpr const char* kPasswordRequired =
    R"({"code":"permission_denied","message":"Enter the password to open this world.","retryable":false})";
constexpr const char* kWrongPassword =
    R"({"code":"permission_denied","message":"The world password is incorrect.","retryable":false})";
constexpr const char* kNotFound = R"({"code":"not_found","message":"This object no longer exists.","retryable":false})";
std::string q(const std::string& text) { return "\"" + text + "\""; }

class DeleteWorldTest : public testing::CommandTest {
protected:
    DeleteWorldTest() {
        home = world_id();
        exec("UPDATE app_preferences SET active_room_id = '" + home + "'");
    }

    // A world listed at `sort_order` (the template world stands at 0), created at `created_at`.
    void add_world(const std::string& id, int sort_order, int created_at = 1) {
        exec("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES ('" + id +
             "', 'World " + id + "', " + std::to_string(sort_order) + ", 20, 20, " + std::to_string(created_at) +
             ", 1)");
    }
    std::int64_t revision(const std::string& id) {
        return std::stoll(one("SELECT revision FROM rooms WHERE id = '" + id + "'"));
    }
    static std::string arguments(const std::string& id, std::int64_t revision,
                                 const std::optional<std::string>& password = std::nullopt) {
        return "{\"roomId\":" + q(id) + ",\"password\":" + (password ? q(*password) : std::string("null")) +
               ",\"revision\":" + std::to_string(revision) + "}";
    }
    void protect(const std::string& id, const std::string& password) {
        ok("set_world_password", "{\"roomId\":" + q(id) + ",\"currentPassword\":null,\"newPassword\":" + q(password) +
                                     ",\"revision\":" + std::to_string(revision(id)) + "}");
    }
    static std::vector<std::string> room_ids(const json::Document& state) {
        std::vector<std::string> ids;
        for (const json::Value& room : state.root().find("rooms")->as_array())
            ids.emplace_back(room.find("id")->as_string());
        return ids;
    }
    std::string count(const std::string& sql) { return one("SELECT COUNT(*) FROM " + sql); }

    std::shared_ptr<testing::SessionLog> sessions = testing::record_sessions(states);
    std::string home;
};

TEST_F(DeleteWorldTest, TheLastWorldStays) {
    seed_undo_entry();
    EXPECT_EQ(refusal("delete_world", arguments(home, revision(home))), kLastWorld);
    EXPECT_EQ(count("rooms"), "1");
    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_TRUE(sessions->entries().empty());
}

TEST_F(DeleteWorldTest, DeletingTheActiveWorldHandsOverToTheFirstRemainingWorld) {
    // Navigation order: sort_order, then creation time.
    add_world("late", 1, 9);
    add_world("early", 1, 2);
    add_world("last", 4);
    exec("INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, portal_target_room_id, "
         "created_at, updated_at) VALUES ('door-home', 'last', 2, 2, 'horizontal', 'door', '" + home + "', 1, 1)");
    ASSERT_EQ(one("SELECT active_room_id FROM app_preferences"), home);
    // The managed root folder's own box, as opening the world registers it.
    const std::vector<std::string> template_boxes = rows("SELECT id FROM boxes");
    ASSERT_TRUE(storage::ensure_managed_root_source(*state, home));
    std::string home_box;
    for (const std::string& id : rows("SELECT id FROM boxes"))
        if (std::find(template_boxes.begin(), template_boxes.end(), id) == template_boxes.end()) home_box = id;
    ASSERT_FALSE(home_box.empty());

    const json::Document state = ok("delete_world", arguments(home, revision(home)));
    EXPECT_EQ(state.root().find("activeRoomId")->as_string(), "early");
    EXPECT_EQ(room_ids(state), (std::vector<std::string>{"early", "late", "last"}));
    ASSERT_TRUE(state.root().find("bootstrap")->is_object());
    EXPECT_EQ(state.root().find("bootstrap")->find("room")->find("id")->as_string(), "early");
    EXPECT_TRUE(state.root().find("preferences")->find("graphics")->is_object());

    EXPECT_EQ(one("SELECT active_room_id FROM app_preferences"), "early");
    EXPECT_EQ(count("rooms WHERE id = '" + home + "'"), "0");
    // The managed root's only box moved along; the door that led to the world leads nowhere now.
    EXPECT_EQ(one("SELECT room_id FROM boxes WHERE id = '" + home_box + "'"), "early");
    EXPECT_EQ(one("SELECT COALESCE(portal_target_room_id, 'none') FROM plan_segments WHERE id = 'door-home'"), "none");

    EXPECT_EQ(undo_label(), "Delete world");
    EXPECT_EQ(sessions->entries(), (std::vector<std::string>{"terminals world " + home, "portals world " + home}));
    // Not a world switch: the world-load gate is left as it was.
    EXPECT_FALSE(states.world_load->delivered());
}

TEST_F(DeleteWorldTest, DeletingAnotherWorldKeepsTheActiveOne) {
    add_world("other", 1);
    const json::Document state = ok("delete_world", arguments("other", revision("other")));
    EXPECT_EQ(state.root().find("activeRoomId")->as_string(), home);
    EXPECT_EQ(room_ids(state), std::vector<std::string>{home});
    EXPECT_EQ(one("SELECT active_room_id FROM app_preferences"), home);
    EXPECT_EQ(sessions->entries(), (std::vector<std::string>{"terminals world other", "portals world other"}));
}

TEST_F(DeleteWorldTest, TheNextWorldsViewIsWithheldWhileItHasAPassword) {
    add_world("locked", 1);
    protect("locked", "eight chars");
    const json::Document state = ok("delete_world", arguments(home, revision(home)));
    EXPECT_EQ(state.root().find("activeRoomId")->as_string(), "locked");
    EXPECT_TRUE(state.root().find("bootstrap")->is_null());
}

TEST_F(DeleteWorldTest, TheRevisionIsCheckedBeforeThePassword) {
    add_world("locked", 1);
    protect("locked", "eight chars");
    const std::int64_t current = revision("locked");
    seed_undo_entry();
    EXPECT_EQ(refusal("delete_world", arguments("locked", current - 1)), kRevisionConflict);
    EXPECT_EQ(refusal("delete_world", arguments("locked", current)), kPasswordRequired);
    EXPECT_EQ(refusal("delete_world", arguments("locked", current, "not it")), kWrongPassword);
    EXPECT_EQ(refusal("delete_world", arguments("missing", 1)), kNotFound);
    EXPECT_EQ(count("rooms WHERE id = 'locked'"), "1");
    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_TRUE(sessions->entries().empty());

    ok("delete_world", arguments("locked", current, "eight chars"));
    EXPECT_EQ(count("rooms WHERE id = 'locked'"), "0");
}

TEST_F(DeleteWorldTest, APasswordGivenForAnOpenWorldIsIgnored) {
    add_world("open", 1);
    ok("delete_world", arguments("open", revision("open"), "anything"));
    EXPECT_EQ(count("rooms WHERE id = 'open'"), "0");
}

TEST_F(DeleteWorldTest, UndoBringsTheWorldAndItsContentBack) {
    add_world("other", 1);
    exec("INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('lamp', 'other', 3, 3, 1, "
         "1)");
    exec("INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, created_at, updated_at) VALUES ('chest', 'other', "
         "'box', 6, 6, 1, 1)");
    ok("delete_world", arguments("other", revision("other")));
    EXPECT_EQ(count("plan_lights WHERE id = 'lamp'") + count("cabinets WHERE id = 'chest'"), "00");
    undo();
    EXPECT_EQ(count("rooms WHERE id = 'other'"), "1");
    EXPECT_EQ(count("plan_lights WHERE id = 'lamp'") + count("cabinets WHERE id = 'chest'"), "11");
}

TEST_F(DeleteWorldTest, ABadArgumentIsRefusedBeforeTheBody) {
    add_world("other", 1);
    EXPECT_EQ(refusal("delete_world", R"({"roomId":"other","password":null,"revision":1.5})"),
              R"("invalid args `revision` for command `delete_world`: invalid type: floating point `1.5`, expected i64")");
    EXPECT_EQ(count("rooms WHERE id = 'other'"), "1");
}

TEST_F(DeleteWorldTest, NothingIsDeletedBesideAnInternetWorld) {
    add_world("other", 1);
    show_internet_world();
    EXPECT_EQ(refusal("delete_world", arguments("other", revision("other"))), testing::kLocalAccessBlocked);
    EXPECT_EQ(count("rooms WHERE id = 'other'"), "1");
}

}  // namespace
}  // namespace vantarel::commands
