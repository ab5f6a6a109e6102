#pragma once
// The row of one synchronised entity in the table of its kind, read and written by the columns the live
// schema has: the one place where those statements are composed. Only table names from the kind table
// and column names from the live schema enter a statement (quoted); every value is bound. Inside the
// caller's transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// A table or column name as a double-quoted SQL identifier.
std::string quoted_identifier(std::string_view name);

// The column names of `table` in table order, from the live schema; none for a table that does not
// exist. CorruptData when the schema's answer names no column "name".
Result<std::vector<std::string>> read_table_column_names(Connection& c, std::string_view table);

// One stored value as its storage class gives it.
struct StoredColumnValue {
    Statement::StorageClass storage_class = Statement::StorageClass::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
};

// Reads rows of one table by id, the given columns in order; the statement is prepared once, and the
// schema must not change while it lives.
class EntityRowSelect {
public:
    // `portable_scope_only`: a row of a device-local storage scope is not found. With `identity_kind`
    // the same statement also reads the row's world-standard id of that kind (one statement per row
    // instead of two).
    static Result<EntityRowSelect> prepare(Connection& c, std::string_view table, std::span<const std::string> columns,
                                           bool portable_scope_only,
                                           std::optional<std::string_view> identity_kind = std::nullopt);
    // False when there is no such row; else the row's values stand in values() (and its standard id in
    // standard_id()) until the next read. A blob is given as its storage class alone.
    Result<bool> read(std::string_view id);
    const std::vector<StoredColumnValue>& values() const { return values_; }
    const std::optional<std::string>& standard_id() const { return standard_id_; }

private:
    EntityRowSelect(Statement row, std::size_t columns, std::optional<std::string> identity_kind)
        : row_(std::move(row)), values_(columns), identity_kind_(std::move(identity_kind)) {}
    Statement row_;
    std::vector<StoredColumnValue> values_;  // kept between reads, so that a read allocates no row
    std::optional<std::string> identity_kind_;
    std::optional<std::string> standard_id_;
};

// Whether `table` has a row of this id.
Result<bool> entity_row_exists(Connection& c, std::string_view table, std::string_view id);

// Inserts or updates the row `id` of `table` with `columns` (which name "id") taken from the JSON
// object text `payload_json` by member name; a new row starts at revision 1 created now, an updated one
// gains a revision. Columns not named keep their stored values.
Result<void> upsert_entity_row(Connection& c, std::string_view table, std::span<const std::string> columns,
                               std::string_view payload_json, std::int64_t now);

}  // namespace vantarel::storage
