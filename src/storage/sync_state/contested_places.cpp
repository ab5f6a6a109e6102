/*
 * Finds out which rows stand in the way of an incoming one, and which versions have lost their
 * row. The unique rules are read from the live schema, and each rule's columns can then be handed
 * to the search for rows holding the same values as a payload. Foreign keys come from the schema
 * too, so neither has to be listed by hand. Wall poster faces have their own query, keyed by
 * segment and side.
 */
#include "storage/sync_state/sync_state.hpp"

#include <algorithm>

#include "storage/database/database.hpp"

namespace vantarel::storage {

// Returns one column list per unique index, leaving out primary keys and partial indexes; the
// latter bind only some rows, so equal values need not clash. A unique index over (a, b) gives the
// rule {a, b}.
Result<std::vector<std::vector<std::string>>> read_unique_rules(Connection& c, std::string_view table) {
    // Only names of the live schema are quoted into these statements.
    Statement indexes = VANTAREL_TRY(prepare(
        c,
        "SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 AND origin <> 'pk' AND partial = 0 ORDER BY seq"));
    indexes.bind(1, table);
    std::vector<std::string> names;
    while (VANTAREL_TRY(step(indexes))) names.push_back(indexes.column_text(0));
    std::vector<std::vector<std::string>> rules;
    for (const std::string& name : names) {
        Statement columns = VANTAREL_TRY(prepare(c, "SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
        columns.bind(1, name);
        std::vector<std::string> rule;
        bool expression = false;
        while (VANTAREL_TRY(step(columns))) {
            // SQLite reports no name for an indexed expression. One such part discards the whole
            // rule, since the remaining columns alone would claim more clashes than the index
            // does.
            if (columns.column_is_null(0))
                expression = true;
            else
                rule.push_back(columns.column_text(0));
        }
        if (!expression && !rule.empty()) rules.push_back(std::move(rule));
    }
    return rules;
}

// Column names must equal the payload's top-level JSON keys. A key that is missing or null
// compares as NULL and matches nothing, just as a unique index lets NULLs repeat. With no columns
// every other row would match, which read_unique_rules prevents by never returning an empty rule.
Result<std::vector<std::string>> find_rows_holding(Connection& c, std::string_view table,
                                                   const std::vector<std::string>& columns,
                                                   std::string_view payload_json, std::string_view id) {
    std::string text = "SELECT id FROM " + quoted_identifier(table) + " WHERE id <> ?2";
    for (const std::string& column : columns)
        text += " AND " + quoted_identifier(column) + " = json_extract(?1, '$." + column + "')";
    text += " ORDER BY id";
    Statement holders = VANTAREL_TRY(prepare(c, text));
    holders.bind(1, payload_json).bind(2, id);
    std::vector<std::string> out;
    while (VANTAREL_TRY(step(holders))) out.push_back(holders.column_text(0));
    return out;
}

// Owner and id identify a poster only together: for (A, 1) the holders (A, 2) and (B, 1) are both
// returned. DISTINCT folds several faces of one poster into one entry.
Result<std::vector<PosterFaceHolder>> find_poster_face_holders(Connection& c, std::string_view segment_id,
                                                               std::string_view side, std::string_view owner,
                                                               std::string_view poster_id) {
    Statement holders = VANTAREL_TRY(
        prepare(c,
                "SELECT DISTINCT poster_owner, poster_id FROM wall_poster_faces WHERE segment_id = ? AND side = ? "
                "AND NOT (poster_owner = ? AND poster_id = ?) ORDER BY poster_owner, poster_id"));
    holders.bind(1, segment_id).bind(2, side).bind(3, owner).bind(4, poster_id);
    std::vector<PosterFaceHolder> out;
    while (VANTAREL_TRY(step(holders))) out.push_back({holders.column_text(0), holders.column_text(1)});
    return out;
}

// Selects live versions with a payload but no row in `table`, skipping entities that still have an
// outbox entry. The highest clock comes first, and device and operation ids settle ties: clock 7
// from b, then 7 from a, then 5.
Result<std::vector<DisplacedVersion>> find_displaced_versions(Connection& c, std::string_view entity_kind,
                                                              std::string_view table) {
    Statement select = VANTAREL_TRY(prepare(
        c,
        "SELECT v.entity_id, v.lamport_clock, v.device_id, v.operation_id, v.vector_clock_json, v.payload_json "
        "FROM portable_entity_versions v WHERE v.entity_kind = ?1 AND v.tombstone = 0 AND v.payload_json IS NOT NULL "
        "AND NOT EXISTS (SELECT 1 FROM " +
            quoted_identifier(table) +
            " t WHERE t.id = v.entity_id) AND NOT EXISTS (SELECT 1 FROM portable_workspace_outbox o WHERE "
            "o.entity_kind = ?1 AND o.entity_id = v.entity_id) "
            "ORDER BY v.lamport_clock DESC, v.device_id DESC, v.operation_id DESC"));
    select.bind(1, entity_kind);
    std::vector<DisplacedVersion> out;
    while (VANTAREL_TRY(step(select)))
        out.push_back({select.column_text(0),
                       {select.column_int64(1), select.column_text(2), select.column_text(3), select.column_text(4),
                        false, select.column_text(5)}});
    return out;
}

// The text is executed as it stands, with nothing bound, so it has to be complete SQL.
Result<void> savepoint_step(Connection& c, std::string_view statement) {
    return sql(c.execute(std::string(statement)));
}

Result<std::vector<ForeignKey>> read_foreign_keys(Connection& c, std::string_view table) {
    Statement keys =
        VANTAREL_TRY(prepare(c, "SELECT id, \"from\", \"table\" FROM pragma_foreign_key_list(?) ORDER BY id, seq"));
    keys.bind(1, table);
    std::vector<ForeignKey> out;
    std::vector<std::int64_t> ids;
    while (VANTAREL_TRY(step(keys))) {
        ids.push_back(keys.column_int64(0));
        out.push_back({keys.column_text(1), keys.column_text(2)});
    }
    // A reference over several columns names no single parent row here.
    std::vector<ForeignKey> single;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (std::count(ids.begin(), ids.end(), ids[i]) == 1) single.push_back(std::move(out[i]));
    return single;
}

Result<bool> has_outbox_entry(Connection& c, std::string_view entity_kind, std::string_view entity_id) {
    Statement exists = VANTAREL_TRY(
        prepare(c, "SELECT EXISTS (SELECT 1 FROM portable_workspace_outbox WHERE entity_kind = ? AND entity_id = ?)"));
    exists.bind(1, entity_kind).bind(2, entity_id);
    // EXISTS yields exactly one row whether or not an entry is found, so only a failure of the
    // step needs handling.
    VANTAREL_TRY(step(exists));
    return exists.column_int64(0) != 0;
}

}  // namespace vantarel::storage
