#include "storage/sync_state/workspace_identity.hpp"

#include "storage/database/sql_result.hpp"
#include "util/time.hpp"

namespace vantarel::storage {
namespace {

Result<std::int64_t> count(Connection& c, std::string_view text) {
    Statement statement = VANTAREL_TRY(prepare(c, text));
    VANTAREL_TRY(step(statement));
    return statement.column_int64(0);
}

}  // namespace

Result<std::optional<StoredWorkspaceIdentity>> read_workspace_identity(Connection& c) {
    Statement read = VANTAREL_TRY(prepare(
        c, "SELECT workspace_id, local_device_id, protocol_version FROM portable_workspace_identity WHERE id = 1"));
    if (!VANTAREL_TRY(step(read))) return std::optional<StoredWorkspaceIdentity>();
    return std::optional<StoredWorkspaceIdentity>(
        StoredWorkspaceIdentity{read.column_text(0), read.column_text(1), read.column_int64(2)});
}

Result<void> insert_workspace_identity(Connection& c, std::string_view workspace_id, std::string_view device_id) {
    const std::int64_t now = util::utc_now_millis();
    Statement insert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO portable_workspace_identity (id, workspace_id, local_device_id, protocol_version, created_at, "
        "updated_at) VALUES (1, ?, ?, 1, ?, ?)"));
    insert.bind(1, workspace_id).bind(2, device_id).bind(3, now).bind(4, now);
    return run(insert);
}

Result<void> set_workspace_device_id(Connection& c, std::string_view device_id) {
    Statement update = VANTAREL_TRY(
        prepare(c, "UPDATE portable_workspace_identity SET local_device_id = ?, updated_at = ? WHERE id = 1"));
    update.bind(1, device_id).bind(2, util::utc_now_millis());
    return run(update);
}

Result<void> drop_pending_publication(Connection& c) {
    return sql(c.execute("DELETE FROM portable_pending_publication"));
}

Result<std::int64_t> count_synchronisation_history(Connection& c) {
    return count(c,
                 "SELECT (SELECT count(*) FROM portable_entity_versions) + "
                 "(SELECT count(*) FROM portable_applied_operations)");
}

Result<std::int64_t> count_outbox_entries(Connection& c) {
    return count(c, "SELECT count(*) FROM portable_workspace_outbox");
}

Result<void> clear_outbox(Connection& c) { return sql(c.execute("DELETE FROM portable_workspace_outbox")); }

Result<bool> quick_check_passes(Connection& c) {
    Statement check = VANTAREL_TRY(prepare(c, "PRAGMA quick_check"));
    return VANTAREL_TRY(step(check)) && check.column_text(0) == "ok";
}

}  // namespace vantarel::storage
