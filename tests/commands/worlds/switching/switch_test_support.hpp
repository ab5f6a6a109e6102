#pragma once
// The world commands called through the dispatcher on a started workspace ("My room" with its managed
// root), with registries that record every session ended, scripted dialogs, and ways to make the
// activation of a new world, or the taking back of it, fail.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "dispatch/state_objects.hpp"
#include "platform/dialogs.hpp"
#include "support/command_test_support.hpp"
#include "support/session_registries.hpp"

namespace vantarel::commands::testing {

inline std::string error_record(std::string_view code, std::string_view message, bool retryable = false) {
    return R"({"code":")" + std::string(code) + R"(","message":")" + std::string(message) + R"(","retryable":)" +
           (retryable ? "true" : "false") + "}";
}

inline const std::string kNotFound = error_record("not_found", "This object no longer exists.");
inline const std::string kPasswordRequired =
    error_record("permission_denied", "Enter the password to open this world.");
inline const std::string kWrongPassword = error_record("permission_denied", "The world password is incorrect.");
inline const std::string kInvalidWorldName =
    error_record("validation", "Give the world a name containing between 1 and 80 visible characters.");
inline const std::string kInvalidWorldSize =
    error_record("validation", "Choose a world width and depth between 10 and 200 metres.");
using ::vantarel::testing::kLocalAccessBlocked;

// A JSON string of plain text (no character that needs escaping).
inline std::string q(std::string_view text) { return "\"" + std::string(text) + "\""; }

inline constexpr std::string_view kEarlierChange = "Earlier change";

// What a world switch ends: the sessions of every world.
inline constexpr std::string_view kTerminalsOfEveryWorld = "terminals every world";
inline constexpr std::string_view kPortalsOfEveryWorld = "portals every world";

class WorldSwitchTest : public ::vantarel::testing::CommandTest {
protected:
    WorldSwitchTest() {
        auto app = std::make_shared<dispatch::ApplicationServices>();
        app->dialogs = dialogs;
        states.app = app;
        home = world_id();
    }
    // "My room" has been shown once, as after every start: the managed root's own source and its box
    // exist, so a later activation adds nothing of its own. Then no session has ended yet and the gate
    // is closed again.
    void SetUp() override {
        ok("get_world", R"({"roomId":")" + home + R"("})");
        sessions->take();
        states.world_load = std::make_shared<dispatch::WorldLoadGate>();
    }

    // A second stored world, drawn by hand; its id is a UUID as every world id is.
    std::string add_world(const std::string& id, const std::string& name, int width = 12, int depth = 14) {
        exec("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES ('" + id +
             "', '" + name + "', (SELECT MAX(sort_order) + 1 FROM rooms), " + std::to_string(width) + ", " +
             std::to_string(depth) + ", 1, 1)");
        return id;
    }
    // Protects the world with a password through the command that does so.
    void protect(const std::string& room_id, const std::string& password) {
        const std::string revision = one("SELECT revision FROM rooms WHERE id = '" + room_id + "'");
        answer("set_world_password", R"({"roomId":")" + room_id + R"(","currentPassword":null,"newPassword":")" +
                                         password + R"(","revision":)" + revision + "}");
    }

    std::string active_world() { return one("SELECT active_room_id FROM app_preferences WHERE id = 1"); }
    std::string count(const std::string& table, const std::string& where = "1") {
        return one("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    }
    // Nothing of a switch happened: no session ended and the world-load gate was never opened.
    void expect_no_switch() {
        EXPECT_EQ(sessions->count(kTerminalsOfEveryWorld), 0);
        EXPECT_EQ(sessions->count(kPortalsOfEveryWorld), 0);
        EXPECT_FALSE(states.world_load->delivered());
    }
    // Exactly one switch, to `world`.
    void expect_switched_to(const std::string& world) {
        EXPECT_EQ(sessions->count(kTerminalsOfEveryWorld), 1);
        EXPECT_EQ(sessions->count(kPortalsOfEveryWorld), 1);
        EXPECT_TRUE(states.world_load->delivered());
        EXPECT_EQ(states.world_load->last_world().value_or("(none)"), world);
        EXPECT_EQ(active_world(), world);
    }
    // The id of the world the reply shows ("bootstrap" of a switch, or "world" of a folder world).
    static std::string shown_world(const json::Document& reply) {
        if (!reply.root().is_object()) return "(no world)";
        const json::Value* bootstrap = reply.root().find("bootstrap");
        if (const json::Value* world = reply.root().find("world"); !bootstrap && world)
            bootstrap = world->find("bootstrap");
        const json::Value* room = bootstrap ? bootstrap->find("room") : nullptr;
        const json::Value* id = room ? room->find("id") : nullptr;
        return id ? std::string(id->as_string()) : "(no world)";
    }

    // The code of a refusal's error record.
    std::string refusal_code(const std::string& command, const std::string& arguments) {
        const auto reply = parsed(refusal(command, arguments));
        const json::Value* code = reply.root().is_object() ? reply.root().find("code") : nullptr;
        return code ? std::string(code->as_string()) : "(no code)";
    }

    // Every later activation of a world named `name` fails at its last write, the active world.
    void refuse_activating(const std::string& name) {
        exec(
            "CREATE TEMP TRIGGER refuse_activation BEFORE UPDATE OF active_room_id ON main.app_preferences WHEN "
            "(SELECT name FROM main.rooms WHERE id = NEW.active_room_id) = '" +
            name + "' BEGIN SELECT RAISE(ABORT, 'activation refused'); END");
    }
    // From now on every stored world and every placement alias is noted, so that a world taken back can
    // still be looked for afterwards.
    void note_new_rows() {
        exec("CREATE TEMP TABLE noted_worlds (id TEXT)");
        exec("CREATE TEMP TABLE noted_placement_aliases (id TEXT)");
        exec(
            "CREATE TEMP TRIGGER note_world AFTER INSERT ON main.rooms BEGIN INSERT INTO noted_worlds VALUES "
            "(NEW.id); END");
        exec(
            "CREATE TEMP TRIGGER note_placement_alias AFTER INSERT ON main.portable_placement_aliases BEGIN INSERT "
            "INTO noted_placement_aliases VALUES (NEW.alias_placement_id); END");
    }
    std::string noted_world() { return one("SELECT id FROM temp.noted_worlds"); }
    // Every later deletion of a world fails.
    void refuse_world_deletion() {
        exec(
            "CREATE TEMP TRIGGER refuse_deletion BEFORE DELETE ON main.rooms BEGIN SELECT RAISE(ABORT, "
            "'deletion refused'); END");
    }

    std::shared_ptr<::vantarel::testing::SessionLog> sessions = ::vantarel::testing::record_sessions(states);
    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::string home;  // "My room", the only world at start and the active one
};

}  // namespace vantarel::commands::testing
