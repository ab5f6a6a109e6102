#pragma once
// Rows a wholesale replacement of tables (an undo, a synchronisation seed, a joining reset) would delete
// by cascade are copied aside first and put back afterwards where their owner still exists. Each table's
// store keeps its own rows aside under one naming rule: `<schema>.kept_<table>`.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantarel::storage {

// Where the copies wait: on the connection while one transaction replaces the tables, or in the database
// itself when the replacement commits before the rows can go back, so that a process stopped in between
// still finds them at its next start.
enum class RowsAside : std::uint8_t { OnConnection, InDatabase };

// The schema name of the copies: "temp" or "main".
inline std::string_view rows_aside_schema(RowsAside where) { return where == RowsAside::InDatabase ? "main" : "temp"; }

// The copy of `table`, with its schema.
inline std::string kept_table_name(RowsAside where, std::string_view table) {
    return std::string(rows_aside_schema(where)) + ".kept_" + std::string(table);
}

}  // namespace vantarel::storage
