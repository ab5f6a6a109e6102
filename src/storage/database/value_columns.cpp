#include "storage/database/value_columns.hpp"

#include <limits>

#include "util/time.hpp"

namespace vantarel::storage {

std::int64_t now_unix_millis() { return util::now_unix_millis(); }

Result<std::int32_t> read_i32_column(const Statement& row, std::string_view column) {
    int index = -1;
    for (int i = 0; i < row.column_count(); ++i) {
        if (row.column_named(i, column)) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return Unexpected(
            CoreError::database(SqlFailure::layer("no column named `" + std::string(column) + "` in the row")));
    if (row.column_is_null(index))
        return Unexpected(CoreError::database(SqlFailure::layer("column `" + std::string(column) + "` is NULL")));
    if (!row.column_is_integer(index))
        return Unexpected(
            CoreError::database(SqlFailure::layer("column `" + std::string(column) + "` does not hold an integer")));
    const std::int64_t value = row.column_int64(index);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return Unexpected(CoreError(ErrorKind::CorruptData));
    return static_cast<std::int32_t>(value);
}

}  // namespace vantarel::storage
