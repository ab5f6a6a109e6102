#pragma once
// The rows that already hold a place an incoming synchronised row asks for: a cell, a wall's start
// point, a poster's face, any unique rule of the row's table or of its poster faces. Read from the live
// schema, so a rule added by a later migration is found without a list to keep. Inside the caller's
// transaction; Database for a failing statement.

#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/entity_version_reads.hpp"

namespace vantarel::storage {

// The column lists of the table's unique rules other than its primary key, in schema order. A partial
// unique index (one with a WHERE) is left out: whether a row falls under it is not read here.
Result<std::vector<std::vector<std::string>>> read_unique_rules(Connection& c, std::string_view table);

// The ids of the rows of `table`, other than `id`, whose `columns` hold the values that the members of
// the same names have in `payload_json` (a JSON object). A NULL never matches, as in a unique rule.
Result<std::vector<std::string>> find_rows_holding(Connection& c, std::string_view table,
                                                   const std::vector<std::string>& columns,
                                                   std::string_view payload_json, std::string_view id);

struct PosterFaceHolder {
    std::string poster_owner;  // "normal" or "source"
    std::string poster_id;
};

// The posters other than (`owner`, `poster_id`) that have a face on (`segment_id`, `side`).
Result<std::vector<PosterFaceHolder>> find_poster_face_holders(Connection& c, std::string_view segment_id,
                                                               std::string_view side, std::string_view owner,
                                                               std::string_view poster_id);

struct DisplacedVersion {
    std::string entity_id;
    StoredEntityVersion version;
};

// The entities of `entity_kind` whose stored version stands (no deletion) while `table` holds no row of
// theirs and no local change of theirs waits to be published: rows that lost their place to another
// device's, or went with a parent. Greatest version key first (Lamport clock, device id, operation id).
Result<std::vector<DisplacedVersion>> find_displaced_versions(Connection& c, std::string_view entity_kind,
                                                              std::string_view table);

// Runs the statement inside the caller's transaction under a savepoint: "SAVEPOINT", "RELEASE" and
// "ROLLBACK TO" with the name given.
Result<void> savepoint_step(Connection& c, std::string_view statement);

struct ForeignKey {
    std::string column;
    std::string parent_table;
};

// The table's single-column references to other tables, read from the live schema.
Result<std::vector<ForeignKey>> read_foreign_keys(Connection& c, std::string_view table);

// Whether the entity has a local change still to publish.
Result<bool> has_outbox_entry(Connection& c, std::string_view entity_kind, std::string_view entity_id);

}  // namespace vantarel::storage
