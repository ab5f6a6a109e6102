#pragma once
// Taking automatic backups in tests the way the backup task does (attach, snapshot, detach on the leased
// connection), reading the backup schema, and making chosen statements of the storage connection fail
// through SQLite's authorizer, so a failure can be placed at any one statement without touching the
// product's code.

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "storage/database/database.hpp"
#include "storage/world_backup/world_backup.hpp"

namespace vantarel::testing {

// One pass of the backup task on `pool`: whether a backup was written, or the failure.
inline Result<bool> back_up_active_world(storage::DatabasePool& pool, const std::filesystem::path& backups) {
    auto leased = pool.acquire().get();
    if (!leased) return Unexpected(CoreError::database(std::move(leased).error()));
    storage::Lease lease = std::move(*leased);
    if (auto attached = storage::attach_backup_database(lease, backups); !attached)
        return Unexpected(std::move(attached).error());
    Result<bool> written = storage::world_backup_snapshot(lease);
    Result<void> detached = storage::detach_backup_database(lease);
    if (!written) return written;
    if (!detached) return Unexpected(std::move(detached).error());
    return written;
}

// The statement refused: an authorizer action (SQLITE_INSERT, SQLITE_DELETE, SQLITE_DETACH …) on a table
// of a schema; for SQLITE_DETACH the table is the schema being detached and the schema is ignored.
struct StatementRefusal {
    int action = 0;
    std::string table;
    std::string schema;
};

inline int refuse_statement(void* data, int action, const char* first, const char*, const char* schema, const char*) {
    const auto* refusal = static_cast<const StatementRefusal*>(data);
    if (action != refusal->action || !first || refusal->table != first) return SQLITE_OK;
    if (action != SQLITE_DETACH && (!schema || refusal->schema != schema)) return SQLITE_OK;
    return SQLITE_DENY;
}

// Until it goes, every statement of that kind on the pool's connection fails when it is prepared.
class RefusedStatement {
public:
    RefusedStatement(storage::DatabasePool& pool, StatementRefusal refusal)
        : pool_(pool), refusal_(std::make_unique<StatementRefusal>(std::move(refusal))) {
        install(refusal_.get());
    }
    ~RefusedStatement() { install(nullptr); }
    RefusedStatement(const RefusedStatement&) = delete;
    RefusedStatement& operator=(const RefusedStatement&) = delete;

private:
    void install(StatementRefusal* refusal) {
        (void)pool_.run([refusal](storage::Connection& c) -> storage::SqlResult<void> {
            sqlite3_set_authorizer(c.handle(), refusal ? &refuse_statement : nullptr, refusal);
            return {};
        });
    }
    storage::DatabasePool& pool_;
    std::unique_ptr<StatementRefusal> refusal_;
};

}  // namespace vantarel::testing
