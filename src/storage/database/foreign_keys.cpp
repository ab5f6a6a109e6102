#include "storage/database/foreign_keys.hpp"

#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

Result<void> defer_foreign_keys(Connection& connection) {
    return sql(connection.execute("PRAGMA defer_foreign_keys = ON"));
}

}  // namespace vantarel::storage
