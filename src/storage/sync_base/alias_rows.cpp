/*
 * Reads and writes the two alias tables, whose rows lead from an alias id to a canonical id and
 * carry the version of the last accepted change. Lookups go one step only, so writers keep aliases
 * pointing straight at the final canonical id instead of building chains. The version upserts fill
 * in missing ids and replace the version on request, while the recording and folding functions
 * write ids and leave the clocks, device, operation and payload of an existing row alone. No
 * function opens a transaction, so those that run several statements rely on the caller's to undo
 * a half-finished change.
 */
#include "storage/sync_base/sync_base.hpp"

#include "storage/database/database.hpp"
#include "util/time.hpp"

namespace vantarel::storage {
namespace {

// The version columns, read by alias_version from column `first` on.
constexpr std::string_view kVersionColumns =
    "tombstone, lamport_clock, device_id, operation_id, vector_clock_json, payload_json";

// Keeps NULL apart from an empty text: NULL gives none, an empty text gives a present, empty
// string.
std::optional<std::string> optional_text(const Statement& row, int column) {
    if (row.column_is_null(column)) return std::nullopt;
    return row.column_text(column);
}

// The offsets follow the order of kVersionColumns, so a change there has to be repeated here and
// in bind_version. With `first` = 1, as for a source alias, the tombstone is column 1, the Lamport
// clock 2, the device 3, the operation 4, the vector clock 5 and the payload 6; a placement alias
// starts at 3 and ends at 8.
StoredAliasVersion alias_version(const Statement& row, std::string alias_id, int first) {
    StoredAliasVersion out;
    out.alias_id = std::move(alias_id);
    out.vector_clock_json = row.column_text(first + 4);
    out.payload_json = optional_text(row, first + 5);
    out.tombstone = row.column_int64(first) != 0;
    out.lamport_clock = row.column_int64(first + 1);
    // Rows recorded without a version, as by record_portable_source_alias, name no device or
    // operation; the empty string stands for that, so callers can't tell NULL from an empty id
    // here.
    out.device_id = row.column_is_null(first + 2) ? std::string() : row.column_text(first + 2);
    out.operation_id = row.column_is_null(first + 3) ? std::string() : row.column_text(first + 3);
    return out;
}

// The identifiers a query shared by both tables needs. The views point at string literals, so they
// stay valid for the whole run of the program.
struct AliasTableNames {
    std::string_view table, alias_id, canonical_id, entity_table;
};

// SQL parameters can stand for values but not for table or column names, so the shared queries are
// put together from these fixed literals, while ids are still bound. Any value other than Sources
// gets the placement names, so a further table would need its own case here.
AliasTableNames names_of(AliasTable table) {
    return table == AliasTable::Sources
               ? AliasTableNames{"portable_source_aliases", "alias_source_id", "canonical_source_id", "folder_sources"}
               : AliasTableNames{"portable_placement_aliases", "alias_placement_id", "canonical_placement_id", "boxes"};
}

// Binds the version from parameter `first` on: tombstone, Lamport clock, device, operation, vector clock
// and payload.
void bind_version(Statement& statement, int first, const AliasVersionWrite& version) {
    // Takes up six consecutive parameters, `first` to `first + 5`. The statement's own numbering
    // has to leave exactly that gap: 4 to 9 for a source alias, 5 to 10 for a placement alias.
    statement.bind(first, version.tombstone ? 1 : 0)
        .bind(first + 1, version.lamport_clock)
        .bind(first + 2, version.device_id)
        .bind(first + 3, version.operation_id)
        .bind(first + 4, version.vector_clock_json);
    bind_optional(statement, first + 5, version.payload_json);
}

// A missing key has to be stored as NULL, not as an empty blob: the COALESCE in
// upsert_source_alias_version fills in a key later only where the column is NULL.
void bind_key(Statement& statement, int index, const std::optional<util::Sha256Digest>& key) {
    if (key)
        statement.bind_blob(index, *key);
    else
        statement.bind_null(index);
}

}  // namespace

// Two kinds of "none" come out of this: no outer value means the alias has no row, while a row
// with a NULL canonical id gives a value whose canonical_source_id is empty. Deleted aliases are
// returned too, with their tombstone set.
Result<std::optional<StoredSourceAlias>> find_source_alias(Connection& c, std::string_view alias_id) {
    Statement read = VANTAREL_TRY(prepare(c, "SELECT canonical_source_id, " + std::string(kVersionColumns) +
                                                 " FROM portable_source_aliases WHERE alias_source_id = ?"));
    read.bind(1, alias_id);
    if (!VANTAREL_TRY(step(read))) return std::optional<StoredSourceAlias>();
    // Column 0 is the canonical id, so the version columns start at 1.
    return std::optional<StoredSourceAlias>(
        StoredSourceAlias{optional_text(read, 0), alias_version(read, std::string(alias_id), 1)});
}

Result<std::optional<StoredPlacementAlias>> find_placement_alias(Connection& c, std::string_view alias_id) {
    Statement read = VANTAREL_TRY(prepare(c, "SELECT canonical_placement_id, canonical_source_id, placement_kind, " +
                                                 std::string(kVersionColumns) +
                                                 " FROM portable_placement_aliases WHERE alias_placement_id = ?"));
    read.bind(1, alias_id);
    if (!VANTAREL_TRY(step(read))) return std::optional<StoredPlacementAlias>();
    // Three id and kind columns come before the version here, hence the start at 3. Adding a
    // column to the SELECT ahead of the version moves that number.
    return std::optional<StoredPlacementAlias>(StoredPlacementAlias{optional_text(read, 0), optional_text(read, 1),
                                                                    optional_text(read, 2),
                                                                    alias_version(read, std::string(alias_id), 3)});
}

// Makes one step only: with X pointing to A and A pointing to B, the answer for X is A. The
// tombstone isn't looked at, so a deleted alias still resolves to its canonical id.
Result<std::optional<std::string>> find_canonical_id(Connection& c, AliasTable table, std::string_view alias_id) {
    const AliasTableNames n = names_of(table);
    // The IS NOT NULL test turns a row without a canonical id into "no row", so that column 0 can
    // be read below without a NULL check.
    Statement select = VANTAREL_TRY(prepare(c, "SELECT " + std::string(n.canonical_id) + " FROM " +
                                                   std::string(n.table) + " WHERE " + std::string(n.alias_id) +
                                                   " = ? AND " + std::string(n.canonical_id) + " IS NOT NULL"));
    select.bind(1, alias_id);
    if (!VANTAREL_TRY(step(select))) return std::optional<std::string>();
    return std::optional<std::string>(select.column_text(0));
}

// Returns deleted aliases as well, and the canonical id's own row when it points to itself;
// callers tell them apart by `tombstone` and `alias_id`.
Result<std::vector<StoredAliasVersion>> read_aliases_of_canonical(Connection& c, AliasTable table,
                                                                  std::string_view canonical_id) {
    const AliasTableNames n = names_of(table);
    Statement select = VANTAREL_TRY(prepare(
        c, "SELECT " + std::string(n.alias_id) + ", " + std::string(kVersionColumns) + " FROM " + std::string(n.table) +
               " WHERE " + std::string(n.canonical_id) + " = ? ORDER BY " + std::string(n.alias_id)));
    select.bind(1, canonical_id);
    std::vector<StoredAliasVersion> versions;
    while (VANTAREL_TRY(step(select))) versions.push_back(alias_version(select, select.column_text(0), 1));
    return versions;
}

// Only updates: an id without a row is passed over without an error, and an empty list changes
// nothing. The tombstone is written as a literal 1, so `version.tombstone` plays no part, and the
// canonical id stays, which keeps the deleted alias resolvable.
Result<void> tombstone_aliases(Connection& c, AliasTable table, const std::vector<std::string>& alias_ids,
                               const AliasVersionWrite& version) {
    const AliasTableNames n = names_of(table);
    Statement overwrite = VANTAREL_TRY(
        prepare(c, "UPDATE " + std::string(n.table) +
                       " SET tombstone = 1, lamport_clock = ?, device_id = ?, operation_id = ?, vector_clock_json = ?, "
                       "payload_json = NULL, updated_at = ? WHERE " +
                       std::string(n.alias_id) + " = ?"));
    for (const std::string& id : alias_ids) {
        // One prepared statement serves all ids. SQLite refuses to bind to a statement that has
        // been stepped and not reset, so the reset has to come before the binds; on the first pass
        // it has nothing to undo.
        VANTAREL_TRY(sql(overwrite.reset()));
        overwrite.bind(1, version.lamport_clock)
            .bind(2, version.device_id)
            .bind(3, version.operation_id)
            .bind(4, version.vector_clock_json)
            .bind(5, util::utc_now_millis())
            .bind(6, id);
        VANTAREL_TRY(run(overwrite));
    }
    return {};
}

// In DO UPDATE a bare column name means the stored row and `excluded` the row that was to be
// inserted. COALESCE(stored, excluded) therefore keeps a stored id and fills only a NULL: stored A
// with incoming B stays A, stored NULL becomes B. A losing version can thus still supply a missing
// canonical id or key. On a first insert there is nothing to compare with, so the version is
// stored whatever `version_wins` says.
Result<void> upsert_source_alias_version(Connection& c, std::string_view alias_id,
                                         const std::optional<std::string>& canonical_source_id,
                                         const std::optional<util::Sha256Digest>& relative_path_key,
                                         const AliasVersionWrite& version, bool version_wins) {
    Statement upsert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, relative_path_key, tombstone, "
        "lamport_clock, device_id, operation_id, vector_clock_json, payload_json, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT(alias_source_id) DO UPDATE SET "
        "canonical_source_id = COALESCE(canonical_source_id, excluded.canonical_source_id), "
        "relative_path_key = COALESCE(relative_path_key, excluded.relative_path_key), "
        "tombstone = CASE WHEN ?11 THEN excluded.tombstone ELSE tombstone END, "
        "lamport_clock = CASE WHEN ?11 THEN excluded.lamport_clock ELSE lamport_clock END, "
        "device_id = CASE WHEN ?11 THEN excluded.device_id ELSE device_id END, "
        "operation_id = CASE WHEN ?11 THEN excluded.operation_id ELSE operation_id END, "
        "vector_clock_json = CASE WHEN ?11 THEN excluded.vector_clock_json ELSE vector_clock_json END, "
        "payload_json = CASE WHEN ?11 THEN excluded.payload_json ELSE payload_json END, "
        "updated_at = excluded.updated_at"));
    upsert.bind(1, alias_id);
    bind_optional(upsert, 2, canonical_source_id);
    bind_key(upsert, 3, relative_path_key);
    // Fills parameters 4 to 9; the time and the flag follow as 10 and 11. The flag ?11 appears
    // only in the DO UPDATE part and switches all six version columns together, so a row never
    // mixes the fields of two versions.
    bind_version(upsert, 4, version);
    upsert.bind(10, util::utc_now_millis()).bind(11, version_wins ? 1 : 0);
    return run(upsert);
}

// Each of the three ids and kind columns is filled in on its own, so one change can supply the
// source and a later one the kind.
Result<void> upsert_placement_alias_version(Connection& c, std::string_view alias_id,
                                            const std::optional<std::string>& canonical_placement_id,
                                            const std::optional<std::string>& canonical_source_id,
                                            const std::optional<std::string>& placement_kind,
                                            const AliasVersionWrite& version, bool version_wins) {
    // Recorded ids and kind never change once set; the version only when the incoming one wins.
    Statement upsert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO portable_placement_aliases (alias_placement_id, canonical_placement_id, canonical_source_id, "
        "placement_kind, tombstone, lamport_clock, device_id, operation_id, vector_clock_json, payload_json, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) ON CONFLICT(alias_placement_id) DO UPDATE SET "
        "canonical_placement_id = COALESCE(canonical_placement_id, excluded.canonical_placement_id), "
        "canonical_source_id = COALESCE(canonical_source_id, excluded.canonical_source_id), "
        "placement_kind = COALESCE(placement_kind, excluded.placement_kind), "
        "tombstone = CASE WHEN ?12 THEN excluded.tombstone ELSE tombstone END, "
        "lamport_clock = CASE WHEN ?12 THEN excluded.lamport_clock ELSE lamport_clock END, "
        "device_id = CASE WHEN ?12 THEN excluded.device_id ELSE device_id END, "
        "operation_id = CASE WHEN ?12 THEN excluded.operation_id ELSE operation_id END, "
        "vector_clock_json = CASE WHEN ?12 THEN excluded.vector_clock_json ELSE vector_clock_json END, "
        "payload_json = CASE WHEN ?12 THEN excluded.payload_json ELSE payload_json END, "
        "updated_at = excluded.updated_at"));
    upsert.bind(1, alias_id);
    bind_optional(upsert, 2, canonical_placement_id);
    bind_optional(upsert, 3, canonical_source_id);
    bind_optional(upsert, 4, placement_kind);
    // Fills parameters 5 to 10, one further on than for a source alias because of the extra
    // `placement_kind` column; the time is 11 and the flag 12.
    bind_version(upsert, 5, version);
    upsert.bind(11, util::utc_now_millis()).bind(12, version_wins ? 1 : 0);
    return run(upsert);
}

// Unlike upsert_placement_alias_version, this overwrites a recorded canonical id, source and kind,
// since the local box is the authority on itself. ?1 is used for both alias and canonical id,
// which is what makes the row its own alias. Clocks, device, operation and payload aren't in the
// update list, so an existing row keeps them.
Result<void> record_portable_placement_alias(Connection& c, std::string_view box_id, std::string_view source_id,
                                             std::string_view kind, std::int64_t now) {
    auto alias = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO portable_placement_aliases (alias_placement_id, canonical_placement_id, canonical_source_id, "
        "placement_kind, tombstone, updated_at) VALUES (?1, ?1, ?2, ?3, 0, ?4) "
        "ON CONFLICT(alias_placement_id) DO UPDATE SET canonical_placement_id = excluded.canonical_placement_id, "
        "canonical_source_id = excluded.canonical_source_id, placement_kind = excluded.placement_kind, "
        "tombstone = 0, updated_at = excluded.updated_at"));
    alias.bind(1, box_id).bind(2, source_id).bind(3, kind).bind(4, now);
    return run(alias);
}

// Finds the aliases through the rows in `boxes`, so it has to run while the world's boxes still
// exist; once they are deleted the inner SELECT is empty and no alias goes. Aliases from elsewhere
// that point to one of these boxes are deleted with the box's own.
Result<void> remove_world_placement_aliases(Connection& c, std::string_view world_id) {
    auto aliases = VANTAREL_TRY(
        prepare(c,
                "DELETE FROM portable_placement_aliases WHERE canonical_placement_id IN ( SELECT id FROM boxes WHERE "
                "room_id = ? )"));
    aliases.bind(1, world_id);
    return run(aliases);
}

// Points the row back to itself even if it had been folded onto another source. The path key and
// the recorded clocks of an existing row stay as they are.
Result<void> record_portable_source_alias(Connection& c, std::string_view id, std::int64_t now) {
    auto alias = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, tombstone, updated_at) "
                "VALUES (?1, ?1, 0, ?2) ON CONFLICT(alias_source_id) DO UPDATE SET "
                "canonical_source_id = excluded.canonical_source_id, tombstone = 0, updated_at = excluded.updated_at"));
    alias.bind(1, id).bind(2, now);
    return run(alias);
}

// Example: with X pointing to A and A to itself, folding A onto B leaves both X and A pointing to
// B. Without the first statement X would still resolve to A, because lookups don't follow a second
// step.
Result<void> fold_portable_source_alias(Connection& c, std::string_view alias, std::string_view canonical,
                                        std::int64_t now) {
    auto repoint = VANTAREL_TRY(
        prepare(c, "UPDATE portable_source_aliases SET canonical_source_id = ? WHERE canonical_source_id = ?"));
    repoint.bind(1, canonical).bind(2, alias);
    VANTAREL_TRY(run(repoint));
    // The update above has already moved A's own row if it pointed to itself. This statement
    // covers the other cases: A has no row yet, or its row named some other canonical id.
    auto record = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, tombstone, updated_at) "
                "VALUES (?, ?, 0, ?) ON CONFLICT(alias_source_id) DO UPDATE SET "
                "canonical_source_id = excluded.canonical_source_id, updated_at = excluded.updated_at"));
    record.bind(1, alias).bind(2, canonical).bind(3, now);
    return run(record);
}

Result<void> record_repaired_source_aliases(Connection& c, std::string_view old_id, std::string_view canonical,
                                            const std::optional<util::Sha256Digest>& relative_path_key,
                                            std::int64_t now) {
    // The WHERE on the update leaves an identical row untouched, `updated_at` included, so
    // repeating a repair writes nothing. IS NOT is used because it compares NULLs too: a stored
    // NULL key against a new key counts as different, whereas `<>` would yield NULL and skip the
    // update.
    Statement alias = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, relative_path_key, tombstone, "
        "updated_at) VALUES (?1, ?2, ?3, 0, ?4) ON CONFLICT(alias_source_id) DO UPDATE SET "
        "canonical_source_id = excluded.canonical_source_id, relative_path_key = excluded.relative_path_key, "
        "tombstone = 0, updated_at = excluded.updated_at WHERE canonical_source_id IS NOT excluded.canonical_source_id "
        "OR relative_path_key IS NOT excluded.relative_path_key OR tombstone <> 0"));
    alias.bind(1, old_id).bind(2, canonical);
    bind_key(alias, 3, relative_path_key);
    alias.bind(4, now);
    VANTAREL_TRY(run(alias));
    // Here an existing row of the canonical source wins, whatever it holds: its key, its target
    // and even a tombstone stay. When `old_id` equals `canonical`, the first statement has already
    // written the row and this one does nothing.
    Statement self = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, relative_path_key, tombstone, "
        "updated_at) VALUES (?1, ?1, ?2, 0, ?3) ON CONFLICT(alias_source_id) DO NOTHING"));
    self.bind(1, canonical);
    bind_key(self, 2, relative_path_key);
    self.bind(3, now);
    return run(self);
}

// Works like the first step of record_repaired_source_aliases: a difference in canonical
// placement, source or kind, or a tombstone to lift, triggers the rewrite, and NULLs count as
// different from any given value.
Result<void> record_repaired_placement_alias(Connection& c, std::string_view alias, std::string_view canonical,
                                             std::string_view source, std::string_view kind, std::int64_t now) {
    Statement upsert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO portable_placement_aliases (alias_placement_id, canonical_placement_id, canonical_source_id, "
        "placement_kind, tombstone, updated_at) VALUES (?1, ?2, ?3, ?4, 0, ?5) ON CONFLICT(alias_placement_id) DO "
        "UPDATE SET canonical_placement_id = excluded.canonical_placement_id, canonical_source_id = "
        "excluded.canonical_source_id, placement_kind = excluded.placement_kind, tombstone = 0, updated_at = "
        "excluded.updated_at WHERE canonical_placement_id IS NOT excluded.canonical_placement_id OR "
        "canonical_source_id IS NOT excluded.canonical_source_id OR placement_kind IS NOT excluded.placement_kind "
        "OR tombstone <> 0"));
    upsert.bind(1, alias).bind(2, canonical).bind(3, source).bind(4, kind).bind(5, now);
    return run(upsert);
}

// DO NOTHING also means that a tombstone on the row isn't lifted, in contrast to
// record_portable_placement_alias.
Result<void> record_automatic_placement_alias(Connection& c, std::string_view automatic_id, std::string_view source,
                                              std::int64_t now) {
    Statement self = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO portable_placement_aliases (alias_placement_id, canonical_placement_id, canonical_source_id, "
        "placement_kind, tombstone, updated_at) VALUES (?1, ?1, ?2, 'automatic', 0, ?3) "
        "ON CONFLICT(alias_placement_id) DO NOTHING"));
    self.bind(1, automatic_id).bind(2, source).bind(3, now);
    return run(self);
}

// Moves whatever still names `old_id`, with no look at payload or tombstone. Aliases whose payload
// needs rewriting have to go through placement_alias_payloads_of_source and
// replace_placement_alias_payload first: after this update the old source no longer finds them.
Result<void> move_remaining_placement_aliases(Connection& c, std::string_view old_id, std::string_view new_id) {
    Statement rest = VANTAREL_TRY(
        prepare(c, "UPDATE portable_placement_aliases SET canonical_source_id = ? WHERE canonical_source_id = ?"));
    rest.bind(1, new_id).bind(2, old_id);
    return run(rest);
}

// Covers source aliases only; placement aliases that name the source in `canonical_source_id`
// stay.
Result<void> remove_source_aliases(Connection& c, std::string_view source_id) {
    auto aliases = VANTAREL_TRY(
        prepare(c, "DELETE FROM portable_source_aliases WHERE alias_source_id = ? OR canonical_source_id = ?"));
    aliases.bind(1, source_id).bind(2, source_id);
    return run(aliases);
}

// Example: if B points to itself, X points to B and B's entity row is gone, a live X gives none,
// and a tombstoned X gives B's vector clock. The tombstone of B's own row isn't tested.
Result<std::optional<std::string>> find_own_alias_of_removed(Connection& c, AliasTable table,
                                                             std::string_view entity_id) {
    const AliasTableNames n = names_of(table);
    const std::string alias(n.alias_id), canonical(n.canonical_id), aliases(n.table);
    // The numbered ?1 lets one bind serve all five places. The inner SELECT reads the same table
    // again, so it needs the name `other` to tell its row from the outer one.
    Statement select =
        VANTAREL_TRY(prepare(c, "SELECT vector_clock_json FROM " + aliases + " WHERE " + alias + " = ?1 AND " +
                                    canonical + " = ?1 AND NOT EXISTS (SELECT 1 FROM " + std::string(n.entity_table) +
                                    " WHERE id = ?1) AND NOT EXISTS (SELECT 1 FROM " + aliases + " other WHERE other." +
                                    canonical + " = ?1 AND other." + alias + " <> ?1 AND other.tombstone = 0)"));
    select.bind(1, entity_id);
    if (!VANTAREL_TRY(step(select))) return std::optional<std::string>();
    return std::optional<std::string>(select.column_text(0));
}

// Removes the row itself, not just its content, so its version is gone too, unlike with
// tombstone_aliases. Aliases that point to this id are left as they are.
Result<void> remove_alias_row(Connection& c, AliasTable table, std::string_view alias_id) {
    const AliasTableNames n = names_of(table);
    Statement remove =
        VANTAREL_TRY(prepare(c, "DELETE FROM " + std::string(n.table) + " WHERE " + std::string(n.alias_id) + " = ?"));
    remove.bind(1, alias_id);
    return run(remove);
}

// Collects all rows before returning, so the caller can rewrite them one by one without changing
// the table under a running SELECT. The order isn't fixed. The NULL test in the query is what
// allows the payload to be read as plain text.
Result<std::vector<PlacementAliasPayload>> placement_alias_payloads_of_source(Connection& c,
                                                                              std::string_view source_id) {
    Statement select =
        VANTAREL_TRY(prepare(c,
                             "SELECT alias_placement_id, payload_json FROM portable_placement_aliases "
                             "WHERE canonical_source_id = ? AND tombstone = 0 AND payload_json IS NOT NULL"));
    select.bind(1, source_id);
    std::vector<PlacementAliasPayload> rows;
    while (VANTAREL_TRY(step(select))) rows.push_back({select.column_text(0), select.column_text(1)});
    return rows;
}

// Source and payload change in one statement, so a row can't end up naming one source while its
// payload was written for another. The version columns stay, and an unknown alias id changes
// nothing.
Result<void> replace_placement_alias_payload(Connection& c, std::string_view alias_id, std::string_view new_source_id,
                                             std::string_view payload, std::int64_t now) {
    Statement update = VANTAREL_TRY(prepare(c,
                                            "UPDATE portable_placement_aliases SET canonical_source_id = ?, "
                                            "payload_json = ?, updated_at = ? WHERE alias_placement_id = ?"));
    update.bind(1, new_source_id).bind(2, payload).bind(3, now).bind(4, alias_id);
    return run(update);
}

}  // namespace vantarel::storage
