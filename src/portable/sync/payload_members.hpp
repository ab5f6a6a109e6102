#pragma once
// The small rules every synchronisation step shares: required members of a payload object, the text
// rule of an entity id, and setting members of a parsed object.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "json/value.hpp"

namespace vantarel::portable::sync {

inline constexpr std::size_t kMaxEntityIdBytes = 128;

// The member's text; InvalidWorkspaceMetadata when it is missing or not a string.
Result<std::string_view> require_string_member(const json::Value& object, std::string_view name);

// The member as a signed 64-bit integer written without fraction or exponent; InvalidWorkspaceMetadata
// for anything else, a value outside the signed range included.
Result<std::int64_t> require_integer_member(const json::Value& object, std::string_view name);

// A JSON integer within the signed 64-bit range (not a float, whatever its value).
bool is_signed_integer(const json::Value& value);
std::int64_t signed_value(const json::Value& value);  // only for values is_signed_integer accepts

// Missing or null: both mean "not given".
bool is_absent_or_null(const json::Value& object, std::string_view name);

// The entity-id rule: 1 to 128 bytes, no character below U+0020 nor from U+007F to U+009F (a text that
// is not UTF-8 fails too); InvalidWorkspaceMetadata otherwise.
Result<void> is_valid_utf8_short(std::string_view text);

// A copy of `object` with `name` set to `value` (added in name order or replaced), its new parts
// allocated in `doc`; `value` must already live in `doc` or in storage that outlives it.
json::Value with_member(json::Document& doc, const json::Value& object, std::string_view name, json::Value value);

// An object of these members (names and values already in `doc`), sorted by name; a repeated name
// keeps its last value.
json::Value object_of(json::Document& doc, std::vector<json::Member> members);
// The same of members held by the caller (a buffer it reuses), which are left reordered.
json::Value object_of_reordered(json::Document& doc, std::span<json::Member> members);
json::Value array_of(json::Document& doc, const std::vector<json::Value>& elements);
// A string value whose bytes are copied into `doc`.
json::Value string_in(json::Document& doc, std::string_view text);

}  // namespace vantarel::portable::sync
