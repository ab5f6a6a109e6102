#pragma once
// Statements that act on many rows by key at once: one statement over a VALUES list of a fixed number of
// rows replaces as many runs of a one-row statement (each run of a statement opens and closes its
// cursors, which costs more than the lookup itself). The list has a fixed length so that one compiled
// statement serves every batch; a last short batch repeats its last key, which a statement whose effect per
// key happens at most once (a delete by key) does not notice.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

inline constexpr std::size_t kKeysPerBatch = 32;

// "(?, ?), (?, ?)": `rows` rows of `columns` parameters.
inline std::string parameter_rows(std::size_t rows, std::size_t columns) {
    std::string row = "(";
    for (std::size_t c = 0; c < columns; ++c) row += c == 0 ? "?" : ", ?";
    row += ")";
    std::string text;
    text.reserve(rows * (row.size() + 2));
    for (std::size_t r = 0; r < rows; ++r) {
        if (r != 0) text += ", ";
        text += row;
    }
    return text;
}

// Runs the statement of `text` (a VALUES list of kKeysPerBatch rows of `columns` parameters) over `keys`,
// `bind(statement, first_parameter, key)` binding each key's row.
template <class Key, class Bind>
Result<void> run_keyed_batches(Connection& connection, const std::string& text, std::size_t columns,
                               std::span<const Key> keys, Bind bind) {
    if (keys.empty()) return {};
    Statement statement = VANTAREL_TRY(prepare(connection, text));
    for (std::size_t first = 0; first < keys.size(); first += kKeysPerBatch) {
        for (std::size_t row = 0; row < kKeysPerBatch; ++row) {
            const std::size_t index = std::min(first + row, keys.size() - 1);
            bind(statement, static_cast<int>(row * columns + 1), keys[index]);
        }
        VANTAREL_TRY(run(statement));
        VANTAREL_TRY(sql(statement.reset()));
    }
    return {};
}

}  // namespace vantarel::storage
