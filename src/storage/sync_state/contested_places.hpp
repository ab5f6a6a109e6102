#pragma once
// The rows that already hold a place an incoming synchronised row asks for: a cell, a wall's start
// point, a poster's face, any unique rule of the row's table or of its poster faces. Read from the live
// schema, so a rule added by a later migration is found without a list to keep. Inside the caller's
// transaction; Database for a failing statement.

#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The column lists of the table's unique rules other than its primary key, in schema order. A partial
// unique index (one with a WHERE) is left out: whether a row falls under it is not read here.
Result<std::vector<std::vector<std::string>>> read_unique_rules(Connection& c, std::string_view table);

// The ids of the rows of `table`, other than `id`, whose `columns` hold the values that the members of
// the same names have in `payload_json` (a JSON object). A NULL never matches, as in a unique rule.
Result<std::vector<std::string>> find_rows_holding(Connection& c, std::string_view table,
                                                   const std::vector<std::string>& columns,
                                                   std::string_view payload_json, std::string_view id);

struct PosterFaceHolder {
    std::string poster_owner;  // "normal" or "source"
    std::string poster_id;
};

// The posters other than (`owner`, `poster_id`) that have a face on (`segment_id`, `side`).
Result<std::vector<PosterFaceHolder>> find_poster_face_holders(Connection& c, std::string_view segment_id,
                                                               std::string_view side, std::string_view owner,
                                                               std::string_view poster_id);

// Whether the entity has a local change still to publish.
Result<bool> has_outbox_entry(Connection& c, std::string_view entity_kind, std::string_view entity_id);

}  // namespace vantarel::storage
