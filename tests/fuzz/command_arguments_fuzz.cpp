// Command argument reading through the dispatcher's steps and the program's own command table. The
// input names the command (its first byte picks a table entry, or, when that byte is '!', the name up
// to the first line break is looked up as sent) and the rest is the call's body, read both as a JSON
// text and as raw bytes. Every refusal is the dispatcher's text for the command and one of its declared
// arguments; reading the same body twice answers the same.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "fuzz_check.hpp"

using namespace vantarel;

namespace {

void check_refusal(const dispatch::CommandSpec& spec, std::string_view command, const std::string& text) {
    for (const dispatch::ArgumentSpec& argument : spec.arguments) {
        std::string prefix = "invalid args `";
        prefix += argument.key;
        prefix += "` for command `";
        prefix += command;
        prefix += "`: ";
        if (fuzz::starts_with(text, prefix) && text.size() > prefix.size()) return;
    }
    fuzz::finding("a refusal that names no declared argument", text);
}

void read_arguments(const dispatch::CommandSpec& spec, std::string_view command, const json::ArgumentPayload& payload) {
    auto first = dispatch::read_call_arguments(spec, command, payload);
    auto second = dispatch::read_call_arguments(spec, command, payload);
    fuzz::check(first.has_value() == second.has_value(), "the same arguments read differently");
    if (!first) {
        fuzz::check(first.error() == second.error(), "the same arguments refused differently", first.error());
        check_refusal(spec, command, first.error());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view command;
    std::string_view body;
    if (input[0] == '!') {
        const std::size_t line = input.find('\n');
        command = input.substr(1, line == std::string_view::npos ? std::string_view::npos : line - 1);
        body = line == std::string_view::npos ? std::string_view{} : input.substr(line + 1);
    } else {
        const auto& table = commands::command_table();
        command = table[static_cast<std::uint8_t>(input[0]) % table.size()].name;
        body = input.substr(1);
    }
    const dispatch::CommandSpec* spec = commands::find_command(command);
    if (spec == nullptr) return 0;  // answered "Command … not found" before anything is read
    fuzz::check(spec->name == command, "the table found another command", command);
    fuzz::check(spec->body != nullptr, "a command of the program without its body", command);

    auto parsed = dispatch::parse_call_arguments(command, body);
    if (parsed) {
        read_arguments(*spec, command, json::ArgumentPayload::json(parsed->root()));
    } else {
        const std::string prefix = "invalid JSON arguments for command `" + std::string(command) + "`: ";
        fuzz::check(fuzz::starts_with(parsed.error(), prefix), "a JSON refusal of another form", parsed.error());
    }
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    read_arguments(*spec, command, json::ArgumentPayload::bytes(raw));
    return 0;
}
