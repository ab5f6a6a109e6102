#pragma once
// The row stamp and the bounded reader of 32-bit integer columns.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The stamp of every created_at and updated_at column: milliseconds since the epoch, 0 before it.
std::int64_t now_unix_millis();

// The named column of the current row as a signed 32-bit integer. A missing column, NULL or a value
// that is not an integer is a Database failure; an integer outside 32 bits is CorruptData, since the
// core never writes one.
Result<std::int32_t> read_i32_column(const Statement& row, std::string_view column);

}  // namespace vantarel::storage
