/*
 * Reads a signed 32-bit integer from the current row by column name, checking in turn that the
 * column exists, is not NULL, holds an integer and fits, and forwards the clock that stamps rows.
 */
#include "storage/database/database.hpp"

#include <limits>
#include <optional>

#include "storage/database/row_decoding.hpp"
#include "util/time.hpp"

namespace vantarel::storage {

std::int64_t now_unix_millis() { return util::now_unix_millis(); }

Result<std::int32_t> read_i32_column(const Statement& row, std::string_view column) {
    // Found through the statement's column table where one is in force.
    const std::optional<int> found = RowColumns(row).find(column);
    const int index = found.value_or(-1);
    if (index < 0)
        return Unexpected(
            CoreError::database(SqlFailure::layer("no column named `" + std::string(column) + "` in the row")));
    // The storage class is checked before the value is read, because SQLite's own conversion would
    // turn NULL into 0 and the text '12' into 12 without an error.
    const Statement::StorageClass stored = row.column_class(index);
    if (stored == Statement::StorageClass::Null)
        return Unexpected(CoreError::database(SqlFailure::layer("column `" + std::string(column) + "` is NULL")));
    if (stored != Statement::StorageClass::Integer)
        return Unexpected(
            CoreError::database(SqlFailure::layer("column `" + std::string(column) + "` does not hold an integer")));
    const std::int64_t value = row.column_int64(index);
    // Compared in 64 bits, so 2147483647 passes and 2147483648 is refused instead of being changed
    // by the cast below.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return Unexpected(CoreError(ErrorKind::CorruptData));
    return static_cast<std::int32_t>(value);
}

}  // namespace vantarel::storage
