/*
 * Reads, creates and updates the single portable_workspace_identity row, id = 1, and answers two
 * questions about the database around it: how much it has synchronised and whether it passes
 * SQLite's quick check. Both inserts go through write_identity with the same three parameters and
 * differ in what happens when a row already exists. The functions work on the caller's connection
 * and open no transaction themselves.
 */
#include "storage/sync_state/sync_state.hpp"

#include <string>

#include "storage/database/database.hpp"
#include "util/time.hpp"

namespace vantarel::storage {

Result<std::optional<StoredWorkspaceIdentity>> read_workspace_identity(Connection& c) {
    Statement read = VANTAREL_TRY(prepare(
        c, "SELECT workspace_id, local_device_id, protocol_version FROM portable_workspace_identity WHERE id = 1"));
    if (!VANTAREL_TRY(step(read))) return std::optional<StoredWorkspaceIdentity>();
    return std::optional<StoredWorkspaceIdentity>(
        StoredWorkspaceIdentity{read.column_text(0), read.column_text(1), read.column_int64(2)});
}

namespace {

// ?3 fills both created_at and updated_at, so a new row carries one time in the two columns.
constexpr std::string_view kInsertIdentity =
    "INSERT INTO portable_workspace_identity (id, workspace_id, local_device_id, protocol_version, created_at, "
    "updated_at) VALUES (1, ?1, ?2, 1, ?3, ?3)";

Result<void> write_identity(Connection& c, std::string_view text, std::string_view workspace_id,
                            std::string_view device_id, std::int64_t now) {
    Statement insert = VANTAREL_TRY(prepare(c, text));
    insert.bind(1, workspace_id).bind(2, device_id).bind(3, now);
    return run(insert);
}

}  // namespace

Result<void> insert_workspace_identity(Connection& c, std::string_view workspace_id, std::string_view device_id) {
    return write_identity(c, kInsertIdentity, workspace_id, device_id, util::utc_now_millis());
}

Result<void> ensure_workspace_identity(Connection& c, std::string_view workspace_id, std::string_view device_id,
                                       std::int64_t now) {
    // A row already present is kept even when its ids differ, and the call still succeeds, so
    // success does not prove that the passed ids are stored.
    return write_identity(c, std::string(kInsertIdentity) + " ON CONFLICT (id) DO NOTHING", workspace_id, device_id,
                          now);
}

Result<void> set_workspace_device_id(Connection& c, std::string_view device_id) {
    Statement update = VANTAREL_TRY(
        prepare(c, "UPDATE portable_workspace_identity SET local_device_id = ?, updated_at = ? WHERE id = 1"));
    update.bind(1, device_id).bind(2, util::utc_now_millis());
    return run(update);
}

Result<std::int64_t> count_synchronisation_history(Connection& c) {
    return VANTAREL_TRY(count_entity_versions(c)) + VANTAREL_TRY(count_applied_operations(c));
}

Result<bool> quick_check_passes(Connection& c) {
    Statement check = VANTAREL_TRY(prepare(c, "PRAGMA quick_check"));
    // quick_check gives a single row "ok" or rows naming problems, so the first row decides. A
    // statement that fails is returned as an error, not as false.
    return VANTAREL_TRY(step(check)) && check.column_text(0) == "ok";
}

}  // namespace vantarel::storage
