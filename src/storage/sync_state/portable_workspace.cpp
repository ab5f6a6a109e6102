/*
 * Checks the layout's two identifiers and then the database itself, and writes the workspace's
 * start-up rows only once both checks have passed. The same opening decides whether the
 * logical-identity repair can be marked done, and logical_identity_repair_recorded later reads
 * that mark back through the same key.
 */
#include "storage/sync_state/sync_state.hpp"

#include "storage/database/database.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

Result<void> prepare_bookkeeping(Connection& c, const WorkspaceLayout& layout, bool database_existed) {
    const std::int64_t now = util::now_unix_millis();
    VANTAREL_TRY(ensure_workspace_identity(c, layout.workspace_id, layout.device_id, now));
    VANTAREL_TRY(seed_outbox_suppression(c));
    VANTAREL_TRY(seed_portable_sync_status(c, now));

    // The calls above run at each opening; the mark is written only for a new database without a
    // mark and without history. With one applied operation stored the count is 1, so the repair
    // stays unrecorded.
    if (database_existed) return {};
    if (VANTAREL_TRY(startup_migration_recorded(c, kLogicalIdentitiesMigrationKey))) return {};
    if (VANTAREL_TRY(count_synchronisation_history(c)) != 0) return {};
    return record_startup_migration(c, kLogicalIdentitiesMigrationKey, now);
}

}  // namespace

Result<void> open_portable_workspace(const WorkspaceLayout& layout, DatabasePool& pool, bool database_existed) {
    if (!util::Uuid::parse_canonical(layout.workspace_id) || !util::Uuid::parse_canonical(layout.device_id))
        return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
    if (!VANTAREL_TRY(run_on_pool(pool, quick_check_passes))) return Unexpected(CoreError(ErrorKind::CorruptData));
    return run_in_immediate_transaction(
        pool, [&layout, database_existed](Connection& c) { return prepare_bookkeeping(c, layout, database_existed); });
}

Result<bool> logical_identity_repair_recorded(DatabasePool& pool) {
    return run_on_pool(pool,
                       [](Connection& c) { return startup_migration_recorded(c, kLogicalIdentitiesMigrationKey); });
}

}  // namespace vantarel::storage
