/*
 * Copies the command table and the core's answerable messages into plain description records and
 * prints each as one compact JSON text, without calling a command body or needing a workspace.
 */
#include "app/self_description.hpp"

#include "commands/command_table.hpp"
#include "error/core_error.hpp"
#include "json/codec.hpp"

namespace vantarel::app {

VANTAREL_JSON_CODEC(ArgumentDescription);
VANTAREL_JSON_CODEC(CommandDescription);
VANTAREL_JSON_CODEC(CommandTableDescription);
VANTAREL_JSON_CODEC(MessageListDescription);

CommandTableDescription describe_command_table() {
    CommandTableDescription out;
    for (const dispatch::CommandSpec& spec : commands::command_table()) {
        CommandDescription command;
        command.name = std::string(spec.name);
        for (const dispatch::ArgumentSpec& argument : spec.arguments) {
            command.arguments.push_back(ArgumentDescription{std::string(argument.key), argument.nullable});
        }
        command.undoable = spec.undoable;
        command.allowed_in_internet_world = spec.allowed_in_internet_world;
        // MainThread is the one mode tested for, so a run mode added later would be reported as
        // "task" until this line tells it apart.
        command.runs_on = spec.mode == dispatch::RunMode::MainThread ? "main_thread" : "task";
        // An entry without a body is still listed, so a command known by name only shows up with
        // `built` false.
        command.built = spec.body != nullptr;
        out.commands.push_back(std::move(command));
    }
    return out;
}

MessageListDescription describe_messages() { return MessageListDescription{CoreError::answerable_messages()}; }

std::string command_table_json() { return json::to_compact(describe_command_table()) + "\n"; }
std::string messages_json() { return json::to_compact(describe_messages()) + "\n"; }

}  // namespace vantarel::app
