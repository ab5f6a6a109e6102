#pragma once
// What the program can tell about itself without starting: its command table and every message text its
// error records can carry, as JSON. The interface is checked against both, so a command or argument
// renamed on one side, or a message without a translation, is found before a user meets it.

#include <string>
#include <vector>

#include "json/describe.hpp"

namespace vantarel::app {

struct ArgumentDescription {
    std::string key;
    bool nullable = false;  // null, or leaving the key out, is accepted
};
VANTAREL_JSON_RECORD(ArgumentDescription, field("key", &Self::key), field("nullable", &Self::nullable));

struct CommandDescription {
    std::string name;
    std::vector<ArgumentDescription> arguments;  // in decoding order
    bool undoable = false;
    bool allowed_in_internet_world = false;
    std::string runs_on;  // "main_thread" or "task"
    bool built = false;   // false: the command answers that it is not available in this version
};
VANTAREL_JSON_RECORD(CommandDescription, field("name", &Self::name), field("arguments", &Self::arguments),
                     field("undoable", &Self::undoable),
                     field("allowedInInternetWorld", &Self::allowed_in_internet_world), field("runsOn", &Self::runs_on),
                     field("built", &Self::built));

struct CommandTableDescription {
    std::vector<CommandDescription> commands;
};
VANTAREL_JSON_RECORD(CommandTableDescription, field("commands", &Self::commands));

struct MessageListDescription {
    std::vector<std::string> messages;  // exact texts, and templates with `{name}` places
};
VANTAREL_JSON_RECORD(MessageListDescription, field("messages", &Self::messages));

CommandTableDescription describe_command_table();
MessageListDescription describe_messages();

// The switches that print one of them; each answers the JSON text and a final line feed.
inline constexpr std::string_view kCommandTableSwitch = "--command-table";
inline constexpr std::string_view kMessagesSwitch = "--messages";
std::string command_table_json();
std::string messages_json();

}  // namespace vantarel::app
