#include "storage/sync_state/portable_workspace.hpp"

#include <string>

#include "storage/database/pool_work.hpp"
#include "storage/database/sql_transaction.hpp"
#include "storage/sync_state/workspace_identity.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

SqlResult<std::int64_t> count(Connection& connection, std::string_view sql) {
    auto value = connection.query_int64(sql);
    if (!value) return Unexpected(std::move(value).error());
    return value->value_or(0);
}

SqlResult<void> prepare_bookkeeping(Connection& connection, const WorkspaceLayout& layout, bool database_existed) {
    const std::int64_t now = util::now_unix_millis();
    auto identity = connection.prepare(
        "INSERT INTO portable_workspace_identity (id, workspace_id, local_device_id, protocol_version, "
        "created_at, updated_at) VALUES (1, ?1, ?2, 1, ?3, ?3) ON CONFLICT (id) DO NOTHING");
    if (!identity) return Unexpected(std::move(identity).error());
    identity->bind(1, layout.workspace_id).bind(2, layout.device_id).bind(3, now);
    if (auto done = identity->run(); !done) return done;

    auto runtime = connection.execute(
        "INSERT INTO portable_sync_runtime (id, suppress_outbox) VALUES (1, 0) ON CONFLICT (id) DO NOTHING");
    if (!runtime) return runtime;
    auto status = connection.prepare(
        "INSERT INTO portable_sync_status (id, local_sequence, lamport_clock, status, last_error_code, "
        "last_synchronized_at, updated_at) VALUES (1, 0, 0, 'up_to_date', NULL, NULL, ?1) "
        "ON CONFLICT (id) DO NOTHING");
    if (!status) return Unexpected(std::move(status).error());
    status->bind(1, now);
    if (auto done = status->run(); !done) return done;

    if (database_existed) return {};
    auto recorded = connection.prepare("SELECT 1 FROM local_startup_migrations WHERE migration_key = ?1");
    if (!recorded) return Unexpected(std::move(recorded).error());
    recorded->bind(1, kLogicalIdentitiesMigrationKey);
    auto found = recorded->step();
    if (!found) return Unexpected(std::move(found).error());
    if (*found) return {};
    recorded = Statement();
    auto versions = count(connection, "SELECT count(*) FROM portable_entity_versions");
    if (!versions) return Unexpected(std::move(versions).error());
    auto operations = count(connection, "SELECT count(*) FROM portable_applied_operations");
    if (!operations) return Unexpected(std::move(operations).error());
    if (*versions != 0 || *operations != 0) return {};
    auto mark =
        connection.prepare("INSERT INTO local_startup_migrations (migration_key, completed_at) VALUES (?1, ?2)");
    if (!mark) return Unexpected(std::move(mark).error());
    mark->bind(1, kLogicalIdentitiesMigrationKey).bind(2, now);
    return mark->run();
}

}  // namespace

Result<void> open_portable_workspace(const WorkspaceLayout& layout, DatabasePool& pool, bool database_existed) {
    if (!util::Uuid::parse_canonical(layout.workspace_id) || !util::Uuid::parse_canonical(layout.device_id))
        return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
    if (!VANTAREL_TRY(run_on_pool(pool, quick_check_passes))) return Unexpected(CoreError(ErrorKind::CorruptData));
    auto done = pool.run([&layout, database_existed](Connection& connection) {
        return in_sql_transaction(connection, "BEGIN IMMEDIATE",
                                  [&](Connection& c) { return prepare_bookkeeping(c, layout, database_existed); });
    });
    if (!done) return Unexpected(CoreError::database(std::move(done).error()));
    return {};
}

Result<bool> logical_identity_repair_recorded(DatabasePool& pool) {
    auto found = pool.run([](Connection& connection) -> SqlResult<bool> {
        auto statement =
            connection.prepare("SELECT EXISTS(SELECT 1 FROM local_startup_migrations WHERE migration_key = ?1)");
        if (!statement) return Unexpected(std::move(statement).error());
        statement->bind(1, std::string_view(kLogicalIdentitiesMigrationKey));
        auto row = statement->step();
        if (!row) return Unexpected(std::move(row).error());
        return *row && statement->column_int64(0) != 0;
    });
    if (!found) return Unexpected(CoreError::database(std::move(found).error()));
    return *found;
}

}  // namespace vantarel::storage
