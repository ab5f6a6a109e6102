#pragma once
// Commands called the way the interface calls them: a real workspace and database brought up by the
// storage start-up (the default world "My room"), the state objects a running program registers, the
// program's own command table, and a fake host that records answers and events.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.hpp"
#include "dispatch/blocking_pool.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/task_pool.hpp"
#include "dispatch/workspace_selections.hpp"
#include "internet/remote_world.hpp"
#include "json/parse.hpp"
#include "storage/database/database.hpp"
#include "storage/startup_test_support.hpp"
#include "storage/undo/undo_restore.hpp"
#include "support/fake_host.hpp"
#include "support/program_states.hpp"
#include "use_cases/storage_startup.hpp"

namespace vantarel::testing {

// What every local change meets while an internet world is shown.
inline constexpr std::string_view kLocalAccessBlocked =
    R"({"code":"permission_denied","message":"Local Vantarel data and native actions are unavailable while an internet world is active.","retryable":false})";

// An internet world that is shown and has finished loading.
class ShownInternetWorld final : public dispatch::RemoteWorldService {
public:
    std::uint64_t loads_in_progress() const override { return 0; }
    dispatch::InternetSessionSlot session_slot() const override { return dispatch::InternetSessionSlot::Open; }
};

class CommandTest : public ::testing::Test {
protected:
    CommandTest() {
        storage::testing::place_migrated_databases(layout);
        auto started = use_cases::run_storage_startup(layout, false);
        if (!started) throw std::runtime_error("storage start-up failed: " + started.error().log_text());
        state = std::make_shared<storage::LocalState>(std::move(*started));
        register_program_states(states, state);
    }

    // Calls a command and waits for its one answer.
    dispatch::Reply call(std::string command, std::string arguments = "{}") {
        auto reply = host.call(dispatcher, std::move(command), std::move(arguments));
        EXPECT_TRUE(reply.has_value()) << "no answer";
        return reply.value_or(dispatch::Reply{});
    }
    // The answer's value, failing the test when the call was rejected.
    json::Document ok(std::string command, std::string arguments = "{}") {
        auto reply = call(command, std::move(arguments));
        EXPECT_TRUE(reply.resolved) << command << " rejected: " << reply.json;
        return parsed(reply.json);
    }
    // The rejection's error record (or plain text), failing the test when the call succeeded.
    json::Document err(std::string command, std::string arguments = "{}") {
        auto reply = call(command, std::move(arguments));
        EXPECT_FALSE(reply.resolved) << command << " answered: " << reply.json;
        return parsed(reply.json);
    }
    // The message of the rejection's error record (or its plain text).
    std::string error_message(std::string command, std::string arguments = "{}") {
        auto document = err(std::move(command), std::move(arguments));
        const json::Value& root = document.root();
        if (root.is_object())
            if (const json::Value* message = root.find("message")) return std::string(message->as_string());
        return root.is_string() ? std::string(root.as_string()) : std::string();
    }
    // The compact JSON of an answer that must succeed, or of a rejection that must come.
    std::string answer(const std::string& command, const std::string& arguments) {
        auto reply = call(command, arguments);
        EXPECT_TRUE(reply.resolved) << command << " rejected: " << reply.json;
        return reply.json;
    }
    std::string refusal(const std::string& command, const std::string& arguments) {
        auto reply = call(command, arguments);
        EXPECT_FALSE(reply.resolved) << command << " answered: " << reply.json;
        return reply.json;
    }

    // From now on an internet world is shown, which closes local data and native actions to commands.
    void show_internet_world() { states.remote_world = std::make_shared<ShownInternetWorld>(); }

    // The label of the one undo entry, or "(none)".
    std::string undo_label() {
        auto hold = state->write_gate->acquire().get();
        const auto& slot = hold.undo_slot();
        return slot ? slot->label : "(none)";
    }
    // Leaves an entry that a refused or idle change must not replace.
    void seed_undo_entry(std::string label = "Earlier change", storage::UndoChangeset changes = {}) {
        auto hold = state->write_gate->acquire().get();
        hold.undo_slot() = storage::UndoEntry{std::move(label), std::move(changes)};
    }
    // Takes back the rows the one undo entry recorded.
    void undo() {
        auto hold = state->write_gate->acquire().get();
        ASSERT_TRUE(hold.undo_slot().has_value());
        auto restored = storage::undo_recorded_change(db(), hold.undo_slot()->changes);
        ASSERT_TRUE(restored) << restored.error().log_text();
    }

    static json::Document parsed(const std::string& text) {
        auto value = json::parse(text);
        EXPECT_TRUE(value) << text;
        return value ? std::move(*value) : json::Document();
    }

    storage::DatabasePool& db() { return *state->database; }
    std::vector<std::string> rows(const std::string& sql) { return storage::testing::rows(db(), sql); }
    std::string one(const std::string& sql) { return storage::testing::one(db(), sql); }
    void exec(const std::string& sql) { storage::testing::exec_ok(db(), sql); }
    // Every column of the schema that names a world (a room or world id) with the rows that name `id`,
    // as "table.column=count " for each column that has any; read from the schema so no table is missed.
    std::string rows_naming_world(const std::string& id) {
        std::string out;
        for (const std::string& column :
             rows("SELECT m.name || '.' || p.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = "
                  "'table' AND (p.name LIKE '%room_id' OR p.name LIKE '%world_id') ORDER BY 1")) {
            const std::string table = column.substr(0, column.find('.'));
            const std::string name = column.substr(column.find('.') + 1);
            const std::string n = one("SELECT COUNT(*) FROM \"" + table + "\" WHERE \"" + name + "\" = '" + id + "'");
            if (n != "0") out += column + "=" + n + " ";
        }
        return out;
    }
    // The active world's id.
    std::string world_id() { return one("SELECT id FROM rooms ORDER BY sort_order, created_at LIMIT 1"); }

    TempDir dir;
    storage::WorkspaceLayout layout = storage::testing::layout_in(dir);
    std::shared_ptr<storage::LocalState> state;
    dispatch::StateRegistry states;
    dispatch::FakeHost host;
    dispatch::TaskPool pool{2};  // joined before the host and the states go
    dispatch::Dispatcher dispatcher{states, host, pool, &commands::find_command};
};

}  // namespace vantarel::testing
