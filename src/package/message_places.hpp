#pragma once
// The pieces the package checks' messages are written from: where in the world document a problem lies
// and the quoted names they cite.

#include <cstddef>
#include <string>
#include <string_view>

namespace vantarel::package {

// An element of one of the world document's lists: `world.<list>[<index>]`.
inline std::string world_entry_at(std::string_view list, std::size_t index) {
    return "world." + std::string(list) + "[" + std::to_string(index) + "]";
}

// The text between double quotes, as the messages cite names.
inline std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace vantarel::package
