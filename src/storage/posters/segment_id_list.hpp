#pragma once
// An IN list of segment ids, for the statements that ask about the posters on a set of wall segments.

#include <span>
#include <string>
#include <string_view>

#include "storage/database/database.hpp"

namespace vantarel::storage {

// "?, ?, ..." for an IN list of `count` values.
inline std::string segment_id_placeholders(std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "?" : ", ?";
    return list;
}

// Binds the ids to ?1, ?2, ... in order.
inline void bind_segment_ids(Statement& statement, std::span<const std::string> segment_ids) {
    int index = 0;
    for (const std::string& id : segment_ids) statement.bind(++index, std::string_view(id));
}

}  // namespace vantarel::storage
