/*
 * Finds one argument's value in a call's payload or words the refusal. locate_argument returns a
 * pointer to the value, a null pointer when a nullable argument is not given, or the finished
 * rejection text. read_argument in the header decodes what was found and puts a decoding failure
 * through the same argument_rejection.
 */
#include "json/arguments.hpp"

namespace vantarel::json {

std::string argument_rejection(std::string_view command, std::string_view key, std::string_view cause) {
    std::string out = "invalid args `";
    out += key;
    out += "` for command `";
    out += command;
    out += "`: ";
    out += cause;
    return out;
}

namespace argument_detail {

Expected<const Value*, std::string> locate_argument(std::string_view command, std::string_view key,
                                                    const ArgumentPayload& payload, bool nullable) {
    // A bytes payload is refused before nullable is looked at, so even an optional argument fails
    // on it.
    const Value* arguments = payload.json_value();
    if (arguments == nullptr) {
        std::string cause = "command ";
        cause += command;
        cause += " expected a value for key ";
        cause += key;
        cause += " but the IPC call used a bytes payload";
        return Unexpected(argument_rejection(command, key, cause));
    }
    if (key.empty()) {
        if (nullable) return static_cast<const Value*>(nullptr);
        std::string cause = "command ";
        cause += command;
        cause += " has an argument with no name with a non-optional value";
        return Unexpected(argument_rejection(command, key, cause));
    }
    // A payload that is no object counts as lacking the key. A member holding JSON null is still
    // found and returned as a value, leaving its meaning to the codec.
    const Value* value = arguments->is_object() ? arguments->find(key) : nullptr;
    if (value == nullptr) {
        if (nullable) return static_cast<const Value*>(nullptr);
        std::string cause = "command ";
        cause += command;
        cause += " missing required key ";
        cause += key;
        return Unexpected(argument_rejection(command, key, cause));
    }
    return value;
}

}  // namespace argument_detail

}  // namespace vantarel::json
