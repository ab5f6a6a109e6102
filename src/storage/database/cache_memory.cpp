/*
 * Asks SQLite, on the pool's connection, to release what memory it can, and ignores any failure.
 */
#include "storage/database/database.hpp"

#include <sqlite3.h>

namespace vantarel::storage {

void release_cache_memory(DatabasePool& pool) {
    (void)pool.run([](Connection& connection) -> SqlResult<void> {
        sqlite3_db_release_memory(connection.handle());
        return {};
    });
}

}  // namespace vantarel::storage
