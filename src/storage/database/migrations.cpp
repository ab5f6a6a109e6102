/*
 * Brings a database's schema up to date and detects one that is too new. The runner first holds
 * the bookkeeping table against the given list, then applies what is missing, one transaction per
 * migration. The functions that take the pool wrap these steps and turn their failures into the
 * core's errors. The version check is a separate call, which the runner does not make itself.
 */
#include "storage/database/migrations.hpp"

#include <algorithm>
#include <chrono>
#include <map>

namespace vantarel::storage {

namespace {

constexpr std::string_view kCreateBookkeeping =
    "CREATE TABLE IF NOT EXISTS schema_migrations (\n"
    "    version INTEGER PRIMARY KEY,\n"
    "    description TEXT NOT NULL,\n"
    "    installed_on INTEGER NOT NULL DEFAULT (CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)),\n"
    "    success INTEGER NOT NULL,\n"
    "    checksum BLOB NOT NULL,\n"
    "    execution_time INTEGER NOT NULL\n"
    ")";

SqlFailure runner_failure(std::string text) { return SqlFailure::layer(std::move(text)); }

// Runs one migration and its bookkeeping row as a unit, so that a failure before the commit leaves
// neither. The time is written afterwards by a statement of its own, because it includes the
// commit; until then the row holds -1.
SqlResult<void> apply_one(Connection& connection, const Migration& migration) {
    const auto started = std::chrono::steady_clock::now();
    // IMMEDIATE takes the write lock at once, so a competing writer is met here and not halfway
    // through the migration.
    if (auto begun = connection.execute("BEGIN IMMEDIATE"); !begun) return begun;
    auto body = [&]() -> SqlResult<void> {
        if (auto applied = connection.execute(migration.sql); !applied) return applied;
        auto record = connection.prepare(
            "INSERT INTO schema_migrations (version, description, success, checksum, execution_time) "
            "VALUES (?1, ?2, 1, ?3, -1)");
        if (!record) return Unexpected(std::move(record).error());
        record->bind(1, migration.version).bind(2, std::string_view(migration.description));
        record->bind_blob(3, migration.checksum);
        if (auto inserted = record->run(); !inserted) return inserted;
        return connection.execute("COMMIT");
    }();
    if (!body) {
        // SQLite rolls back by itself on some errors, and a ROLLBACK with no open transaction
        // would fail. The result is dropped so that the first failure is the one returned.
        if (connection.in_transaction()) (void)connection.execute("ROLLBACK");
        return body;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
    auto timed = connection.prepare("UPDATE schema_migrations SET execution_time = ?1 WHERE version = ?2");
    if (!timed) return Unexpected(std::move(timed).error());
    timed->bind(1, static_cast<std::int64_t>(elapsed.count())).bind(2, migration.version);
    return timed->run();
}

}  // namespace

Migration make_migration(std::int64_t version, std::string description, std::string_view sql) {
    // The digest covers the text byte for byte, so even a changed space counts as a modification.
    // The record only views `sql`, which must outlive it.
    return Migration{version, std::move(description), sql, util::sha384(sql)};
}

const std::vector<Migration>& embedded_migrations() {
    static const std::vector<Migration> migrations = [] {
        std::vector<Migration> list;
        for (const auto& file : detail::embedded_migration_files())
            list.push_back(make_migration(file.version, std::string(file.description), file.sql));
        std::sort(list.begin(), list.end(),
                  [](const Migration& a, const Migration& b) { return a.version < b.version; });
        return list;
    }();
    return migrations;
}

SqlResult<SchemaVersionCheck> inspect_schema_version(Connection& connection, std::int64_t highest_supported) {
    auto tables = connection.query_int64(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'");
    if (!tables) return Unexpected(std::move(tables).error());
    // A database without the bookkeeping table, such as a new one, has no version that could be
    // too high.
    if (tables->value_or(0) == 0) return SchemaVersionCheck::Supported;
    // Every recorded row counts, whether or not it succeeded.
    auto highest = connection.query_int64("SELECT max(version) FROM schema_migrations");
    if (!highest) return Unexpected(std::move(highest).error());
    // max() over an empty table is NULL, hence the value check. With 55 supported, a highest row
    // of 55 passes and 56 is refused.
    if (highest->has_value() && **highest > highest_supported) return SchemaVersionCheck::NewerThanProgram;
    return SchemaVersionCheck::Supported;
}

SqlResult<void> apply_migrations(Connection& connection, std::span<const Migration> migrations) {
    if (auto created = connection.execute(kCreateBookkeeping); !created) return created;

    auto partial = connection.query_int64("SELECT min(version) FROM schema_migrations WHERE success = 0");
    if (!partial) return Unexpected(std::move(partial).error());
    // A row with success 0 stops the run before any migration is applied; apply_one itself only
    // inserts rows with 1.
    if (partial->has_value())
        return Unexpected(runner_failure("migration " + std::to_string(**partial) +
                                         " is partially applied; try "
                                         "restoring the database to its state before that migration"));

    // Read completely up front; the inner block ends the SELECT before the migrations open their
    // transactions.
    std::map<std::int64_t, std::vector<std::uint8_t>> recorded;
    {
        auto rows = connection.prepare("SELECT version, checksum FROM schema_migrations ORDER BY version");
        if (!rows) return Unexpected(std::move(rows).error());
        for (;;) {
            auto row = rows->step();
            if (!row) return Unexpected(std::move(row).error());
            if (!*row) break;
            recorded.emplace(rows->column_int64(0), rows->column_blob(1));
        }
    }

    for (const auto& entry : recorded) {
        const auto version = entry.first;  // named, not bound: clang 14 cannot capture a structured binding
        // With 1, 2 and 3 recorded and a list of 1 and 2, version 3 is refused here.
        const bool embedded =
            std::any_of(migrations.begin(), migrations.end(), [&](const Migration& m) { return m.version == version; });
        if (!embedded)
            return Unexpected(runner_failure("migration " + std::to_string(version) +
                                             " was previously applied but is missing in the resolved migrations"));
    }

    // Follows the order given without sorting, so the caller supplies ascending versions. With 1
    // and 2 recorded and 1 to 4 given, the first two are only compared, then 3 and 4 are applied.
    // A failure ends the loop, but migrations already committed stay, and the next run goes on
    // after them.
    for (const Migration& migration : migrations) {
        if (auto found = recorded.find(migration.version); found != recorded.end()) {
            const auto& stored = found->second;
            // The form with four iterators also compares the lengths, so a stored checksum that is
            // too short counts as modified and is not read past its end.
            if (!std::equal(stored.begin(), stored.end(), migration.checksum.begin(), migration.checksum.end()))
                return Unexpected(runner_failure("migration " + std::to_string(migration.version) +
                                                 " was previously applied but has been modified"));
            continue;
        }
        if (auto applied = apply_one(connection, migration); !applied) {
            const SqlFailure& cause = applied.error();
            // An engine failure keeps its result code and gains the version and description; other
            // failures pass unchanged.
            if (cause.is_engine_error())
                return Unexpected(SqlFailure::engine(
                    cause.result_code(), "while applying migration " + std::to_string(migration.version) + " (" +
                                             migration.description + "): " + cause.message()));
            return applied;
        }
    }
    return {};
}

Result<void> check_schema_version(DatabasePool& pool) {
    auto checked = pool.run(
        [](Connection& connection) { return inspect_schema_version(connection, kHighestSupportedSchemaVersion); });
    if (!checked) return Unexpected(CoreError::database(std::move(checked).error()));
    if (*checked == SchemaVersionCheck::NewerThanProgram) return Unexpected(CoreError(ErrorKind::UnsupportedSchema));
    return {};
}

Result<void> run_migrations(DatabasePool& pool, std::span<const Migration> migrations) {
    auto applied = pool.run([migrations](Connection& connection) { return apply_migrations(connection, migrations); });
    if (!applied) return Unexpected(CoreError::migration(std::move(applied).error()));
    return {};
}

}  // namespace vantarel::storage
