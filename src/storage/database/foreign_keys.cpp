#include "storage/database/database.hpp"

namespace vantarel::storage {

SqlResult<void> defer_foreign_keys_in_sql(Connection& connection) {
    return connection.execute("PRAGMA defer_foreign_keys = ON");
}

Result<void> defer_foreign_keys(Connection& connection) { return sql(defer_foreign_keys_in_sql(connection)); }

}  // namespace vantarel::storage
