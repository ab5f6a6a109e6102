/*
 * Checks the two JSON texts the program gives about itself, the command table and the list of
 * error messages, by reading them back into their description types. The command tests compare the
 * result with the live command table and with flags written out by hand. The message test turns
 * real errors into command errors and asks whether each message is listed. Because a listed text
 * may hold `{name}` places, that question runs from `listed` through `fills` to `fixed_parts`,
 * which cuts a text into the pieces a message must contain.
 */
#include "app/self_description.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "error/core_error.hpp"
#include "json/codec.hpp"

namespace vantarel::app {
namespace {

// The pointer leads into `table.commands`, so it holds only while the table lives and its vector
// is unchanged; null means that no command has the name.
const CommandDescription* find(const CommandTableDescription& table, std::string_view name) {
    for (const CommandDescription& command : table.commands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

// The fixed parts of a listed text, split at its `{name}` places.
std::vector<std::string> fixed_parts(const std::string& text) {
    // Starting with one empty part keeps the count at one more than the places: `a {x} b` gives `a
    // ` and ` b`, and a text that begins or ends with a place gets an empty first or last part.
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
        // A place needs a closing brace and at least one character between the braces. A lone `{`
        // or an empty `{}` stays in the fixed text as it is.
        if (close != std::string::npos && close > i + 1) {
            parts.emplace_back();
            // Moves to the closing brace; the loop's own step then passes it.
            i = close;
        } else {
            parts.back() += text[i];
        }
    }
    return parts;
}

// Whether the message is the listed text with its places filled in some way.
bool fills(const std::string& text, const std::string& message) {
    const std::vector<std::string> parts = fixed_parts(text);
    // A text without places must match exactly. The checks below would count its single part as
    // both beginning and end, and so refuse even an equal message.
    if (parts.size() == 1) return message == text;
    if (!message.starts_with(parts.front()) || !message.ends_with(parts.back())) return false;
    std::size_t at = parts.front().size();
    // The middle parts must appear in order, each after the end of the one before. Taking the
    // earliest match leaves the most room for the rest.
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
        at = message.find(parts[i], at);
        if (at == std::string::npos) return false;
        at += parts[i].size();
    }
    // The ending may not reuse characters already matched: `ab{x}ba` refuses `aba`, since 2 + 2 is
    // more than 3, but takes `abba`, where the place is filled with nothing.
    return at + parts.back().size() <= message.size();
}

bool listed(const std::vector<std::string>& messages, const std::string& message) {
    for (const std::string& text : messages) {
        if (fills(text, message)) return true;
    }
    return false;
}

TEST(CommandTableDescription, PrintsEveryCommandOnceWithItsArgumentsAndFlags) {
    const std::string printed = command_table_json();
    // An empty text must end the test here, as `back()` and `size() - 1` below both need at least
    // one character.
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), '\n');
    auto table = json::read_text<CommandTableDescription>(std::string_view(printed).substr(0, printed.size() - 1));
    ASSERT_TRUE(table) << table.error().message;

    std::set<std::string> names;
    for (const CommandDescription& command : table->commands) {
        EXPECT_TRUE(names.insert(command.name).second) << command.name << " is listed twice";
    }
    EXPECT_EQ(names.size(), commands::command_table().size());

    const CommandDescription* move_box = find(*table, "move_box");
    ASSERT_NE(move_box, nullptr);
    std::vector<std::string> keys;
    for (const ArgumentDescription& argument : move_box->arguments) keys.push_back(argument.key);
    // Comparing whole vectors fixes the order of the arguments as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "gridX", "gridY", "gridZ", "rotationQuarterTurns", "revision"}));
    EXPECT_TRUE(move_box->undoable);
    EXPECT_FALSE(move_box->allowed_in_internet_world);
    EXPECT_EQ(move_box->runs_on, "task");
    EXPECT_TRUE(move_box->built);

    const CommandDescription* get_world = find(*table, "get_world");
    ASSERT_NE(get_world, nullptr);
    ASSERT_EQ(get_world->arguments.size(), 2u);
    EXPECT_FALSE(get_world->arguments[0].nullable);
    EXPECT_TRUE(get_world->arguments[1].nullable);
    EXPECT_FALSE(get_world->undoable);

    const CommandDescription* look = find(*table, "set_native_look_mode");
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->runs_on, "main_thread");
    EXPECT_TRUE(look->allowed_in_internet_world);
}

TEST(CommandTableDescription, UndoableCommandsAreTheOnesThatCanChangeTheUndoEntry) {
    const CommandTableDescription table = describe_command_table();
    struct Case {
        const char* name;
        bool undoable;
    };
    for (const Case& c : {Case{"undo_last_action", true}, Case{"set_walk_speed", true}, Case{"set_language", false},
                          Case{"set_graphics_preferences", false}, Case{"choose_and_create_world_from_folder", false},
                          Case{"get_undo_status", false}, Case{"open_source_in_explorer", true}}) {
        const CommandDescription* command = find(table, c.name);
        ASSERT_NE(command, nullptr) << c.name;
        EXPECT_EQ(command->undoable, c.undoable) << c.name;
    }
}

// The list must hold every message the one mapper can put into an error record, whatever its data.
TEST(MessageListDescription, HoldsEveryMessageAnErrorRecordCanCarry) {
    const std::string printed = messages_json();
    auto list = json::read_text<MessageListDescription>(std::string_view(printed).substr(0, printed.size() - 1));
    ASSERT_TRUE(list) << list.error().message;
    const std::vector<std::string>& messages = list->messages;
    EXPECT_EQ(std::set<std::string>(messages.begin(), messages.end()).size(), messages.size());

    // Relies on the kinds being numbered from 0 to `kErrorKindCount - 1` without gaps, so a new
    // kind that is counted there is tested without a change here.
    for (std::size_t k = 0; k < kErrorKindCount; ++k) {
        const auto kind = static_cast<ErrorKind>(k);
        const std::string message = CoreError(kind).to_command_error().message;
        EXPECT_TRUE(listed(messages, message)) << CoreError(kind).name() << ": " << message;
    }

    std::vector<CoreError> samples;
    samples.push_back(CoreError::database(SqlFailure::pool_timed_out()));
    samples.push_back(CoreError::database(SqlFailure::engine(std::string("SQLITE_BUSY"), "database is locked")));
    samples.push_back(CoreError::invalid_world_package("manifest.json: unknown field `x`"));
    // Only the errno differs between these four records, so a message that depends on it is looked
    // up for each value.
    for (int errno_value : {EACCES, EBUSY, ENOSPC, EIO}) {
        samples.push_back(CoreError(
            StorageIoError::for_path("export", "write", "temporary file", "/tmp/a", IoError::from_errno(errno_value))));
    }
    samples.push_back(CoreError(
        StorageIoError::for_path("import", "read", "package", "/tmp/a", IoError::custom(IoKind::NotFound, "gone"))));
    samples.push_back(CoreError(StorageIoError::for_path("export", "cleanup", "temporary file", "/tmp/a",
                                                         IoError::custom(IoKind::Other, "stuck"))));
    for (bool retryable : {true, false}) {
        auto record = StorageDatabaseError::from_sql_error(
            "import", "commit", SqlFailure::engine(std::string("SQLITE_BUSY"), "locked"), new_correlation_id());
        // Overwrites whatever `from_sql_error` decided, so that both values of the flag reach the
        // mapper.
        record.retryable = retryable;
        samples.push_back(CoreError(std::move(record)));
    }
    // The conversion takes each error as an rvalue, so the samples count as spent after this loop.
    for (CoreError& error : samples) {
        const std::string message = std::move(error).to_command_error().message;
        EXPECT_TRUE(listed(messages, message)) << message;
    }
}

}  // namespace
}  // namespace vantarel::app
