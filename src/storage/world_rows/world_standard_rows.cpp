/*
 * Stores and reads the standard identity, link and metadata rows through prepared SQL on three
 * tables. Each writer builds one INSERT and, for ExistingStandardRow::Replace, appends that
 * table's conflict clause, so both modes share one column list and one set of binds. Functions
 * that take a Connection open no transaction, which leaves the caller to decide what commits
 * together, while the map readers and read_world_standard_metadata borrow a connection through
 * run_on_pool. Failures of preparing, stepping or decoding come back through VANTAREL_TRY, so a
 * reader never answers with a partly filled map.
 */
#include "storage/world_rows/world_rows.hpp"

#include <string>

#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {
namespace {

// Appended to an insert of each table for the synchronisation's replacement of a row.
constexpr std::string_view kReplaceIdentity =
    "\nON CONFLICT(entity_kind, entity_id) DO UPDATE SET\n"
    "    world_id = excluded.world_id, standard_id = excluded.standard_id";
// link_kind belongs to this conflict key, so replacing one link leaves the entity's links of other
// kinds alone. world_id is not in the key but in the SET list: an entity that arrives under
// another world has its row moved there, not doubled.
constexpr std::string_view kReplaceLink =
    "\nON CONFLICT(entity_kind, entity_id, link_kind) DO UPDATE SET\n"
    "    world_id = excluded.world_id, target_uri = excluded.target_uri";
// created_at is missing from the SET list on purpose: SQLite keeps the stored value of a column
// that is not named here, and that is what preserves the creation time.
constexpr std::string_view kReplaceMetadata =
    "\nON CONFLICT(world_id) DO UPDATE SET\n"
    "    canonical_url = excluded.canonical_url, derived_from_json = excluded.derived_from_json,\n"
    "    imported_snapshot_digest = excluded.imported_snapshot_digest,\n"
    "    imported_revision = excluded.imported_revision, updated_at = excluded.updated_at";

// Refuse leaves a bare INSERT, which fails on a taken key. The clause is appended straight after
// the VALUES list, so `insert` must end there, without a semicolon. SQLite accepts the clause only
// if a unique constraint covers exactly the columns named in ON CONFLICT.
std::string insert_text(std::string_view insert, ExistingStandardRow existing, std::string_view replace) {
    std::string text(insert);
    if (existing == ExistingStandardRow::Replace) text += replace;
    return text;
}

// Shared by the insert and the select. The insert binds placeholders 2 to 5 in this order, so a
// column added or moved here must be matched in write_world_standard_metadata; metadata_row reads
// by name and does not depend on the order.
constexpr std::string_view kMetadataColumns =
    "canonical_url, derived_from_json, imported_snapshot_digest, imported_revision";

// The statement must already stand on a row. The three texts may be null and then stay empty
// optionals, while imported_revision is read as a plain integer and so replaces the struct's
// default of 1.
Result<WorldStandardMetadataRow> metadata_row(const Statement& statement) {
    const RowColumns c(statement);
    WorldStandardMetadataRow row;
    row.canonical_url = VANTAREL_TRY(c.optional_text("canonical_url"));
    row.derived_from_json = VANTAREL_TRY(c.optional_text("derived_from_json"));
    row.imported_snapshot_digest = VANTAREL_TRY(c.optional_text("imported_snapshot_digest"));
    row.imported_revision = VANTAREL_TRY(c.int64("imported_revision"));
    return row;
}

// `sql` needs exactly two placeholders, the kind first and the id second. Deleting nothing is
// still a successful statement in SQLite, so callers need not check that a row exists.
Result<void> delete_by_kind_and_id(Connection& c, std::string_view sql, std::string_view kind, std::string_view id) {
    Statement statement = VANTAREL_TRY(prepare(c, sql));
    statement.bind(1, kind).bind(2, id);
    return run(statement);
}

// Folds two cases into an empty optional: no row, and a row whose first column is null. An empty
// string stays a value, and a failing step is returned as an error, not as "none". The null test
// relies on the step before it having found a row.
Result<std::optional<std::string>> first_text(Statement& statement) {
    if (!VANTAREL_TRY(step(statement)) || statement.column_is_null(0)) return std::optional<std::string>();
    return std::optional<std::string>(statement.column_text(0));
}

// (entity kind, entity id) → the value column of each row the statement answers for the world.
Result<rules::PackageKeyMap> read_key_map(DatabasePool& pool, std::string_view sql, std::string_view room_id,
                                          std::string_view value_column) {
    return run_on_pool(pool, [&](Connection& c) -> Result<rules::PackageKeyMap> {
        // `sql` must have one placeholder, for the world, and must select entity_kind, entity_id
        // and the column that `value_column` names, since the rows are decoded by column name.
        Statement statement = VANTAREL_TRY(prepare(c, sql));
        statement.bind(1, room_id);
        rules::PackageKeyMap map;
        while (VANTAREL_TRY(step(statement))) {
            const RowColumns row(statement);
            auto kind = VANTAREL_TRY(row.text("entity_kind"));
            auto id = VANTAREL_TRY(row.text("entity_id"));
            // A pair met twice keeps the value stepped last, so the callers' ORDER BY rowid
            // decides which row wins: the one with the highest rowid.
            map.insert_or_assign({std::move(kind), std::move(id)}, VANTAREL_TRY(row.text(value_column)));
        }
        return map;
    });
}

}  // namespace

Result<void> write_world_standard_identity(Connection& c, std::string_view world_id, std::string_view entity_kind,
                                           std::string_view entity_id, std::string_view standard_id,
                                           ExistingStandardRow existing) {
    // The conflict key is the entity kind and id without the world, so an entity has one identity
    // across all worlds, and Replace also rewrites its world_id.
    Statement identity = VANTAREL_TRY(
        prepare(c, insert_text("INSERT INTO world_standard_identities (world_id, entity_kind, entity_id, standard_id)\n"
                               "    VALUES (?, ?, ?, ?)",
                               existing, kReplaceIdentity)));
    identity.bind(1, world_id).bind(2, entity_kind).bind(3, entity_id).bind(4, standard_id);
    return run(identity);
}

Result<void> write_world_uri_link(Connection& c, std::string_view world_id, std::string_view entity_kind,
                                  std::string_view entity_id, std::string_view target_uri,
                                  ExistingStandardRow existing) {
    Statement link = VANTAREL_TRY(prepare(
        c, insert_text("INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri)\n"
                       "    VALUES (?, ?, ?, 'world_uri', ?)",
                       existing, kReplaceLink)));
    // The link kind is a literal in the SQL, so target_uri is the fifth column but the fourth
    // placeholder.
    link.bind(1, world_id).bind(2, entity_kind).bind(3, entity_id).bind(4, target_uri);
    return run(link);
}

Result<void> write_world_standard_metadata(Connection& c, std::string_view world_id,
                                           const WorldStandardMetadataRow& row, std::int64_t now,
                                           ExistingStandardRow existing) {
    Statement write = VANTAREL_TRY(
        prepare(c, insert_text("INSERT INTO world_standard_metadata (world_id, " + std::string(kMetadataColumns) +
                                   ", created_at, updated_at)\n"
                                   "    VALUES (?, ?, ?, ?, ?, ?, ?)",
                               existing, kReplaceMetadata)));
    // Replace takes the texts and the revision from the new values, so an absent text overwrites a
    // stored one with null. Callers must pass the whole row, not only the fields that changed.
    write.bind(1, world_id);
    bind_optional(write, 2, row.canonical_url);
    bind_optional(write, 3, row.derived_from_json);
    bind_optional(write, 4, row.imported_snapshot_digest);
    // `now` fills both created_at (6) and updated_at (7); when a row is replaced, only the second
    // takes effect.
    write.bind(5, row.imported_revision).bind(6, now).bind(7, now);
    return run(write);
}

Result<void> remove_entity_world_links(Connection& c, std::string_view entity_kind, std::string_view entity_id) {
    return delete_by_kind_and_id(c, "DELETE FROM world_standard_links WHERE entity_kind = ? AND entity_id = ?",
                                 entity_kind, entity_id);
}

Result<void> remove_entity_standard_identity(Connection& c, std::string_view identity_kind,
                                             std::string_view entity_id) {
    return delete_by_kind_and_id(c, "DELETE FROM world_standard_identities WHERE entity_kind = ? AND entity_id = ?",
                                 identity_kind, entity_id);
}

Result<void> copy_world_standard_links(Connection& c, const WorldRowsCopy& copy) {
    // ?1 is written as the new world_id and ?2 picks the source room. A segment's link is matched
    // through the segment's own room, a poster's through the segment the poster hangs on, so
    // l.world_id plays no part in the choice. The halves filter on different entity kinds and
    // cannot overlap, which is why UNION ALL adds no duplicates. The inner joins drop links whose
    // segment or poster is gone.
    return run_world_rows_copy(
        c,
        "INSERT INTO {T}.world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri) SELECT ?1, "
        "l.entity_kind, " VANTAREL_COPIED_SEGMENT_ID("s") ", l.link_kind, l.target_uri FROM {S}.world_standard_links "
        "l JOIN {S}.plan_segments s ON s.id = l.entity_id WHERE l.entity_kind = 'segment' AND s.room_id = ?2 UNION "
        "ALL SELECT ?1, l.entity_kind, " VANTAREL_COPIED_ROW_ID("p.id") ", l.link_kind, l.target_uri FROM "
        "{S}.world_standard_links l JOIN {S}.wall_posters p ON p.id = l.entity_id JOIN {S}.plan_segments s ON s.id = "
        "p.segment_id WHERE l.entity_kind = 'wall_poster' AND s.room_id = ?2",
        copy, false);
}

Result<std::optional<std::string>> find_world_by_reference(Connection& c, std::string_view reference) {
    Statement query = VANTAREL_TRY(prepare(c,
                                           "SELECT entity_id FROM world_standard_identities WHERE entity_kind = "
                                           "'world' AND standard_id = ?1 UNION SELECT id FROM rooms WHERE id = ?1 "
                                           "LIMIT 1"));
    // Both halves of the query use the numbered parameter ?1, so a single bind serves them.
    query.bind(1, reference);
    if (!VANTAREL_TRY(step(query))) return std::optional<std::string>();
    return std::optional<std::string>(query.column_text(0));
}

Result<std::optional<std::string>> WorldStandardReader::world_uri(std::string_view entity_kind,
                                                                  std::string_view entity_id) {
    Statement* link = VANTAREL_TRY(kept_statement(
        connection_, link_,
        "SELECT target_uri FROM world_standard_links WHERE entity_kind = ?1 AND entity_id = ?2 AND link_kind = 'world_uri'"));
    link->bind(1, entity_kind).bind(2, entity_id);
    // first_text copies the text into a string of its own, so the answer stays valid when the kept
    // statement is bound again for the next entity.
    return first_text(*link);
}

// An empty optional means that the world has no metadata row; a row whose texts are all null still
// comes back as a value.
Result<std::optional<WorldStandardMetadataRow>> WorldStandardReader::world_metadata(std::string_view world_id) {
    Statement* metadata = VANTAREL_TRY(kept_statement(
        connection_, metadata_,
        "SELECT " + std::string(kMetadataColumns) + " FROM world_standard_metadata WHERE world_id = ?1"));
    metadata->bind(1, world_id);
    if (!VANTAREL_TRY(step(*metadata))) return std::optional<WorldStandardMetadataRow>();
    return std::optional<WorldStandardMetadataRow>(VANTAREL_TRY(metadata_row(*metadata)));
}

Result<rules::PackageKeyMap> read_identity_rows(DatabasePool& pool, std::string_view room_id) {
    return read_key_map(pool,
                        "SELECT entity_kind, entity_id, standard_id FROM world_standard_identities WHERE world_id = ? "
                        "ORDER BY rowid",
                        room_id, "standard_id");
}

Result<std::map<std::string, std::string>> read_world_identity_rows(DatabasePool& pool) {
    return run_on_pool(pool, [](Connection& c) -> Result<std::map<std::string, std::string>> {
        // The kind is fixed to 'world' here, so the entity id alone can serve as the key and no
        // parameter is bound.
        Statement statement = VANTAREL_TRY(
            prepare(c,
                    "SELECT entity_id, standard_id FROM world_standard_identities WHERE entity_kind = 'world' "
                    "ORDER BY rowid"));
        std::map<std::string, std::string> map;
        while (VANTAREL_TRY(step(statement))) {
            const RowColumns row(statement);
            auto id = VANTAREL_TRY(row.text("entity_id"));
            map.insert_or_assign(std::move(id), VANTAREL_TRY(row.text("standard_id")));
        }
        return map;
    });
}

Result<rules::PackageKeyMap> read_world_link_rows(DatabasePool& pool, std::string_view room_id) {
    // The link_kind condition matters because the map's key has no link kind: without it, two
    // links of different kinds on one entity would overwrite each other.
    return read_key_map(pool,
                        "SELECT entity_kind, entity_id, target_uri FROM world_standard_links WHERE world_id = ? AND "
                        "link_kind = 'world_uri' ORDER BY rowid",
                        room_id, "target_uri");
}

Result<WorldStandardMetadataRow> read_world_standard_metadata(DatabasePool& pool, std::string_view room_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<WorldStandardMetadataRow> {
        WorldStandardReader reader(c);
        // Only a missing row turns into the defaults; a failed read leaves through VANTAREL_TRY
        // first and is reported as a failure.
        return VANTAREL_TRY(reader.world_metadata(room_id)).value_or(WorldStandardMetadataRow{});
    });
}

}  // namespace vantarel::storage
