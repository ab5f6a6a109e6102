/*
 * Keeps one row per managed source and world, holding a flag that says whether the source is held
 * back from that world. Recording overwrites the flag, ensuring respects the stored one, and
 * suppressing only touches an existing row. The last functions carry the rows across a replacement
 * of the tables they refer to: copied aside before it, put back after it.
 */
#include "storage/managed_sync/managed_sync.hpp"

#include <string>

#include "storage/database/database.hpp"

namespace vantarel::storage {
namespace {

constexpr std::string_view kManagedGlobalReferencesTable = "managed_global_references";

}  // namespace

Result<void> record_managed_reference(Connection& c, std::string_view source_id, std::string_view world_id,
                                      bool suppressed, std::int64_t now) {
    // On a conflict created_at keeps its first value, while the flag and updated_at take the new
    // ones.
    auto reference = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO managed_global_references (folder_source_id, world_id, representation_suppressed, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?4) ON CONFLICT(folder_source_id, world_id) DO UPDATE SET "
        "representation_suppressed = excluded.representation_suppressed, updated_at = excluded.updated_at"));
    reference.bind(1, source_id).bind(2, world_id).bind(3, suppressed ? 1 : 0).bind(4, now);
    return run(reference);
}

Result<bool> ensure_managed_reference(Connection& c, std::string_view source_id, std::string_view world_id,
                                      bool suppressed, std::int64_t now) {
    // An existing row wins over the passed flag: ensuring with `suppressed` false a reference
    // stored as suppressed changes nothing and answers true.
    auto reference = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO managed_global_references (folder_source_id, world_id, representation_suppressed, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4) ON CONFLICT(folder_source_id, world_id) DO NOTHING"));
    reference.bind(1, source_id).bind(2, world_id).bind(3, suppressed ? 1 : 0).bind(4, now);
    VANTAREL_TRY(run(reference));
    auto stored = VANTAREL_TRY(prepare(
        c,
        "SELECT representation_suppressed FROM managed_global_references WHERE folder_source_id = ? AND world_id = ?"));
    stored.bind(1, source_id).bind(2, world_id);
    return VANTAREL_TRY(step(stored)) && stored.column_int64(0) != 0;
}

Result<void> suppress_managed_reference(Connection& c, std::string_view source_id, std::string_view world_id,
                                        std::int64_t now) {
    // Without a row for this source and world the update matches nothing and still succeeds, so
    // the reference has to be ensured first if the suppression is to last.
    auto suppress = VANTAREL_TRY(prepare(c,
                                         "UPDATE managed_global_references SET representation_suppressed = 1, "
                                         "updated_at = ?1 WHERE folder_source_id = ?2 AND world_id = ?3"));
    suppress.bind(1, now).bind(2, source_id).bind(3, world_id);
    return run(suppress);
}

Result<void> move_managed_references(Connection& c, std::string_view from, std::string_view to) {
    // A row that would collide with one `to` already has in the same world is skipped by OR IGNORE
    // and stays under `from`.
    auto move = VANTAREL_TRY(
        prepare(c, "UPDATE OR IGNORE managed_global_references SET folder_source_id = ? WHERE folder_source_id = ?"));
    move.bind(1, to).bind(2, from);
    return run(move);
}

Result<void> keep_managed_references_aside(Connection& c, RowsAside where) {
    const std::string kept = kept_table_name(where, kManagedGlobalReferencesTable);
    // A leftover copy from an earlier run is dropped first, or the CREATE would fail. CREATE TABLE
    // AS copies no keys or constraints, so deleting sources and worlds cannot reach the kept rows.
    return sql(c.execute("DROP TABLE IF EXISTS " + kept + ";CREATE TABLE " + kept +
                         " AS SELECT * FROM main.managed_global_references;"));
}

Result<void> put_managed_references_back(Connection& c, RowsAside where) {
    const std::string kept = kept_table_name(where, kManagedGlobalReferencesTable);
    // Sources and worlds must be back before this runs: a row whose source or world is absent is
    // passed over and then lost with the dropped copy. Rows already present in the main table win
    // over kept ones.
    return sql(c.execute("INSERT OR IGNORE INTO main.managed_global_references SELECT kept.* FROM " + kept +
                         " kept WHERE EXISTS (SELECT 1 FROM main.folder_sources WHERE id = kept.folder_source_id) "
                         "AND EXISTS (SELECT 1 FROM main.rooms WHERE id = kept.world_id);DROP TABLE " +
                         kept + ";"));
}

Result<bool> managed_references_wait_in_database(Connection& c) {
    // Looks in the main schema only, so a copy kept in another schema does not count.
    Statement found = VANTAREL_TRY(prepare(c,
                                           "SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND "
                                           "name = 'kept_" +
                                               std::string(kManagedGlobalReferencesTable) + "'"));
    VANTAREL_TRY(step(found));
    return found.column_int64(0) > 0;
}

}  // namespace vantarel::storage
