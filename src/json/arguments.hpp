#pragma once
// Reading one command argument out of a call's argument object.
//
// The host delivers either a parsed JSON argument object (repeated keys already reduced to the last
// value by json::parse_arguments) or raw bytes. Each argument is looked up by its camelCase key and read
// leniently by its type's codec; a std::optional<T> argument is nullable (absent or null is not given).
// Any failure is the rejection text itself:
//   "invalid args `{key}` for command `{command}`: {cause}"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "json/codec.hpp"
#include "json/value.hpp"
#include "util/expected.hpp"

namespace vantarel::json {

class ArgumentPayload {
public:
    // `arguments` must stay alive (its Document) while arguments are read.
    static ArgumentPayload json(const Value& arguments) { return ArgumentPayload(arguments); }
    static ArgumentPayload bytes(std::span<const std::uint8_t> raw) { return ArgumentPayload(raw); }

    const Value* json_value() const { return std::get_if<Value>(&content_); }

private:
    explicit ArgumentPayload(Value v) : content_(v) {}
    explicit ArgumentPayload(std::span<const std::uint8_t> raw) : content_(raw) {}
    std::variant<Value, std::span<const std::uint8_t>> content_;
};

// "invalid args `{key}` for command `{command}`: {cause}"
std::string argument_rejection(std::string_view command, std::string_view key, std::string_view cause);

namespace argument_detail {
// The argument's value, nullptr when a nullable argument is not given, or the rejection.
Expected<const Value*, std::string> locate_argument(std::string_view command, std::string_view key,
                                                    const ArgumentPayload& payload, bool nullable);
template <class T>
struct is_nullable_argument : std::false_type {};
template <class T>
struct is_nullable_argument<std::optional<T>> : std::true_type {};
}  // namespace argument_detail

template <Codable T>
Expected<T, std::string> read_argument(std::string_view command, std::string_view key, const ArgumentPayload& payload) {
    constexpr bool nullable = argument_detail::is_nullable_argument<T>::value;
    const Value* value = VANTAREL_TRY(argument_detail::locate_argument(command, key, payload, nullable));
    // A nullable argument not given; built in place (a moved temporary trips a false uninitialised warning).
    if (value == nullptr) return Expected<T, std::string>();
    auto read = read_value<T>(*value, ReadMode::Lenient);
    if (!read) return Unexpected(argument_rejection(command, key, read.error()));
    return std::move(read).value();
}

}  // namespace vantarel::json
