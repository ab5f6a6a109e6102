/*
 * Brings the local database into use at start-up and builds the state around it. The pool is
 * opened, the schema checked and migrated, the world template loaded, a first world seeded if
 * there is none, and the backup database prepared, in that order; the first error ends the
 * sequence. World names can be read separately through a pool, with SQL failures kept apart from
 * rows of the wrong type.
 */
#include "storage/startup/bootstrap.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/describe.hpp"
#include "storage/backups/backup_database.hpp"
#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/worlds/worlds.hpp"
#include "templates/default_template.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {

namespace fs = std::filesystem;

namespace {

// The first run's world and settings, in one transaction begun with a plain BEGIN. Gives the new
// world's identifier, or none when a world already existed.
Result<std::optional<std::string>> seed_first_world(DatabasePool& pool,
                                                    const templates::DefaultWorldTemplate& world_template) {
    auto lease = pool.acquire().get();
    if (!lease) return Unexpected(CoreError::database(std::move(lease).error()));
    // BEGIN runs on the bare lease, so the transaction object below takes over a connection only
    // once a transaction is open on it.
    if (auto begun = lease->execute([](Connection& c) { return c.execute("BEGIN"); }); !begun)
        return Unexpected(CoreError::database(std::move(begun).error()));
    // Dropping the transaction unfinished rolls it back.
    StorageTransaction transaction(std::move(*lease));

    // Only the presence of a value matters: an empty result means the table has no rows.
    auto existing = transaction.run([](Connection& c) { return c.query_int64("SELECT 1 FROM rooms LIMIT 1"); });
    if (!existing) return Unexpected(CoreError::database(std::move(existing).error()));

    std::optional<std::string> created;
    // The test and the inserts share one transaction, so world and settings arrive together. If
    // the settings are refused, the world just inserted goes too, and the next start finds no
    // world and seeds again.
    if (!existing->has_value()) {
        const auto& world = world_template.manifest.world;
        created = util::Uuid::new_v7().to_string();
        VANTAREL_TRY(insert_template_world(transaction, *created, world.name, 0, world));
        VANTAREL_TRY(templates::validate_default_settings(world_template.settings));
        VANTAREL_TRY(run_in(transaction, [&settings = world_template.settings](Connection& c) {
            return write_default_settings(c, settings, util::now_unix_millis());
        }));
    }
    // Reached with or without a new world; in the latter case it just ends a transaction that
    // wrote nothing.
    auto committed = transaction.run([](Connection& c) { return c.execute("COMMIT"); });
    if (!committed) return Unexpected(CoreError::database(std::move(committed).error()));
    return created;
}

// The result type carries SQL errors only, so a row of the wrong type is reported through the
// flag. The list is then incomplete and the caller has to discard it.
SqlResult<std::vector<WorldName>> read_world_name_rows(Connection& connection, bool& undecodable) {
    auto statement = connection.prepare("SELECT id, name FROM rooms ORDER BY sort_order, created_at");
    if (!statement) return Unexpected(std::move(statement).error());
    std::vector<WorldName> worlds;
    for (;;) {
        auto row = statement->step();
        if (!row) return Unexpected(std::move(row).error());
        if (!*row) return worlds;
        // The class is tested before the text is read, because SQLite would otherwise convert a
        // number to text and hide the wrong type.
        if (statement->column_class(0) != Statement::StorageClass::Text ||
            statement->column_class(1) != Statement::StorageClass::Text) {
            undecodable = true;
            return worlds;
        }
        worlds.push_back(WorldName{statement->column_text(0), statement->column_text(1)});
    }
}

}  // namespace

Result<OpenedStorage> open_local_storage(const WorkspaceLayout& layout, const fs::path& managed_root) {
    PoolHandle pool = VANTAREL_TRY(open_database_pool(layout.database_path, ConnectionProfile::local()));
    // Comes before the migrations, so a schema that fails the check is left unmigrated.
    VANTAREL_TRY(check_schema_version(*pool));
    VANTAREL_TRY(run_migrations(*pool));
    // Read and checked at every start, so a damaged program stops here even when no world is made.
    OpenedStorage opened{LocalState{}, VANTAREL_TRY(templates::load_default_world_template()), std::nullopt};
    opened.new_world = VANTAREL_TRY(seed_first_world(*pool, opened.world_template));
    BackupDatabaseStartup backups =
        VANTAREL_TRY(prepare_backup_database(layout.database_path, layout.metadata_root, layout.device_id));

    // Generating the random identifier can fail, and without a run id no state is returned.
    auto run_id = util::Uuid::new_v4();
    if (!run_id) return Unexpected(CoreError(ErrorKind::Crypto));
    LocalState& state = opened.state;
    state.run_id = run_id->to_string();
    state.backup_database_path = std::move(backups.path);
    state.startup_notice = std::move(backups.notice);
    state.managed_root = managed_root;
    state.workspace_layout = layout;
    // The state shares ownership of the pool, which keeps it open after the local handle goes.
    state.database = pool;
    state.write_gate = WriteGate::create();
    return opened;
}

Result<std::vector<WorldName>> read_world_names(DatabasePool& pool) {
    bool undecodable = false;
    auto worlds = pool.run([&undecodable](Connection& c) { return read_world_name_rows(c, undecodable); });
    if (!worlds) return Unexpected(CoreError::database(std::move(worlds).error()));
    // Tested after the SQL error, so a partial list never reaches the caller.
    if (undecodable) return Unexpected(CoreError(ErrorKind::CorruptData));
    return std::move(*worlds);
}

}  // namespace vantarel::storage
