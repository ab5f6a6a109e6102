#include "storage/startup/bootstrap.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/service.hpp"
#include "json/describe.hpp"
#include "managed_fs/import_cleanup.hpp"
#include "managed_fs/managed_files.hpp"
#include "managed_fs/managed_staging.hpp"
#include "managed_fs/managed_walk.hpp"
#include "managed_fs/world_local_scan.hpp"
#include "storage/backups/backup_database.hpp"
#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/transaction.hpp"
#include "storage/database/write_gate.hpp"
#include "storage/managed_sync/managed_sync_config.hpp"
#include "storage/managed_sync/managed_sync_runtime.hpp"
#include "storage/package_import/import_recovery.hpp"
#include "storage/preferences/preference_columns.hpp"
#include "storage/sync_state/portable_workspace.hpp"
#include "storage/worlds/template_world.hpp"
#include "templates/default_template.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {

using managed_fs::kLocalDeviceLabel;
using managed_fs::read_managed_root_identity;

namespace fs = std::filesystem;

namespace {

// The first run's world and settings, in one transaction begun with a plain BEGIN. Gives the new
// world's identifier, or none when a world already existed.
Result<std::optional<std::string>> seed_first_world(DatabasePool& pool,
                                                    const templates::DefaultWorldTemplate& world_template) {
    auto lease = pool.acquire().get();
    if (!lease) return Unexpected(CoreError::database(std::move(lease).error()));
    if (auto begun = lease->execute([](Connection& c) { return c.execute("BEGIN"); }); !begun)
        return Unexpected(CoreError::database(std::move(begun).error()));
    // Dropping the transaction unfinished rolls it back.
    StorageTransaction transaction(std::move(*lease));

    auto existing = transaction.run([](Connection& c) { return c.query_int64("SELECT 1 FROM rooms LIMIT 1"); });
    if (!existing) return Unexpected(CoreError::database(std::move(existing).error()));

    std::optional<std::string> created;
    if (!existing->has_value()) {
        const auto& world = world_template.manifest.world;
        created = util::Uuid::new_v7().to_string();
        VANTAREL_TRY(insert_template_world(transaction, *created, world.name, 0, world));
        VANTAREL_TRY(templates::validate_default_settings(world_template.settings));
        VANTAREL_TRY(run_in(transaction, [&settings = world_template.settings](Connection& c) {
            return write_default_settings(c, settings, util::now_unix_millis());
        }));
    }
    auto committed = transaction.run([](Connection& c) { return c.execute("COMMIT"); });
    if (!committed) return Unexpected(CoreError::database(std::move(committed).error()));
    return created;
}

struct WorldName {
    std::string id;
    std::string name;
};

SqlResult<std::vector<WorldName>> read_world_names(Connection& connection, bool& undecodable) {
    auto statement = connection.prepare("SELECT id, name FROM rooms ORDER BY sort_order, created_at");
    if (!statement) return Unexpected(std::move(statement).error());
    std::vector<WorldName> worlds;
    for (;;) {
        auto row = statement->step();
        if (!row) return Unexpected(std::move(row).error());
        if (!*row) return worlds;
        if (statement->column_class(0) != Statement::StorageClass::Text ||
            statement->column_class(1) != Statement::StorageClass::Text) {
            undecodable = true;
            return worlds;
        }
        worlds.push_back(WorldName{statement->column_text(0), statement->column_text(1)});
    }
}

Result<void> ensure_every_world_folder(const fs::path& managed_root, DatabasePool& pool) {
    bool undecodable = false;
    auto worlds = pool.run([&undecodable](Connection& c) { return read_world_names(c, undecodable); });
    if (!worlds) return Unexpected(CoreError::database(std::move(worlds).error()));
    if (undecodable) return Unexpected(CoreError(ErrorKind::CorruptData));
    for (const auto& world : *worlds)
        VANTAREL_TRY(managed_fs::ensure_local_worlds_directory(managed_root, world.id, world.name));
    return {};
}

}  // namespace

Result<LocalState> begin_storage_startup(const WorkspaceLayout& layout) {
    const fs::path managed_root = VANTAREL_TRY(managed_fs::ensure_plain_directory(layout.managed_root));
    PoolHandle pool = VANTAREL_TRY(open_database_pool(layout.database_path, ConnectionProfile::local()));
    VANTAREL_TRY(check_schema_version(*pool));
    VANTAREL_TRY(run_migrations(*pool));
    // Read and checked at every start, so a damaged program stops here even when no world is made.
    const templates::DefaultWorldTemplate world_template = VANTAREL_TRY(templates::load_default_world_template());
    const std::optional<std::string> new_world = VANTAREL_TRY(seed_first_world(*pool, world_template));
    BackupDatabaseStartup backups =
        VANTAREL_TRY(prepare_backup_database(layout.database_path, layout.metadata_root, layout.device_id));

    auto run_id = util::Uuid::new_v4();
    if (!run_id) return Unexpected(CoreError(ErrorKind::Crypto));
    LocalState state;
    state.run_id = run_id->to_string();
    state.backup_database_path = std::move(backups.path);
    state.startup_notice = std::move(backups.notice);
    state.managed_root = managed_root;
    state.workspace_layout = layout;
    state.database = pool;
    state.write_gate = WriteGate::create();
    // Every later walk must find this very folder at the root's path (not, say, an empty mount folder).
    if (auto identity = read_managed_root_identity(managed_root)) state.managed_sync->root_identity = *identity;

    if (new_world) VANTAREL_TRY(place_default_world_entries(state, world_template, *new_world));
    // The reserved folder of the canonical root, so that its place is checked against that root.
    const fs::path metadata_root = managed_root / kMetadataFolderName;
    recover_orphaned_staging(managed_root, metadata_root, layout.device_id, *pool);
    // Imports made while no portable workspace was active keep their files under the label "local".
    recover_orphaned_staging(managed_root, metadata_root, kLocalDeviceLabel, *pool);
    // Half-built copies, archives and extractions of a run that ended mid-operation; never shown.
    if (auto cleaned = managed_fs::remove_leftover_staging_folders(managed_root); !cleaned)
        diagnostics::record_error_event("storage.managed_staging_cleanup", cleaned.error());
    VANTAREL_TRY(ensure_managed_sync_config(*pool));
    return state;
}

Result<void> finish_storage_startup(const LocalState& state) {
    return ensure_every_world_folder(*state.managed_root, *state.database);
}

Result<LocalState> run_storage_startup(const WorkspaceLayout& layout, bool database_existed) {
    LocalState state = VANTAREL_TRY(begin_storage_startup(layout));
    VANTAREL_TRY(open_portable_workspace(layout, *state.database, database_existed));
    VANTAREL_TRY(finish_storage_startup(state));
    return state;
}

}  // namespace vantarel::storage
