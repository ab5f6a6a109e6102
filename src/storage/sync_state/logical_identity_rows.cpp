/*
 * Runs the queries behind a repair that works in batches and is marked as done by key. Sources are
 * paged with a (created_at, id) cursor that the caller takes from the last row it received, while
 * boxes without an intent are fetched with a limit alone. The migration record is a separate pair
 * of calls, one to test the key and one to set it, and neither is tied to the paging here.
 */
#include "storage/sync_state/sync_state.hpp"

#include <algorithm>

#include "storage/database/database.hpp"
#include "util/time.hpp"

namespace vantarel::storage {

Result<std::vector<PortableSourcePageRow>> portable_source_page(
    Connection& c, const std::optional<std::pair<std::int64_t, std::string>>& cursor, std::int64_t limit) {
    // The canonical id test sits in the join condition, not in WHERE, so a source without such an
    // alias still comes back, with both alias columns null. The id breaks ties between equal
    // times: after cursor (500, "b"), row (500, "a") is skipped while (500, "c") and (501, "a")
    // follow.
    Statement page = VANTAREL_TRY(prepare(
        c,
        "SELECT f.id, f.platform, f.locator_native, f.created_at, a.canonical_source_id, a.relative_path_key "
        "FROM folder_sources AS f LEFT JOIN portable_source_aliases AS a ON a.alias_source_id = f.id AND "
        "a.canonical_source_id IS NOT NULL WHERE f.storage_scope = 'portable' AND (?1 IS NULL OR f.created_at > ?1 "
        "OR (f.created_at = ?1 AND f.id > ?2)) ORDER BY f.created_at, f.id LIMIT ?3"));
    // A null ?1 switches the cursor condition off, which gives the first page.
    if (cursor)
        page.bind(1, cursor->first).bind(2, cursor->second);
    else
        page.bind_null(1).bind_null(2);
    page.bind(3, limit);
    std::vector<PortableSourcePageRow> rows;
    while (VANTAREL_TRY(step(page))) {
        PortableSourcePageRow row;
        row.id = page.column_text(0);
        row.platform = page.column_text(1);
        const std::vector<std::uint8_t> locator = page.column_blob(2);
        row.locator.assign(locator.begin(), locator.end());
        row.created_at = page.column_int64(3);
        if (!page.column_is_null(4)) row.canonical = page.column_text(4);
        if (!page.column_is_null(5)) {
            const std::vector<std::uint8_t> key = page.column_blob(5);
            util::Sha256Digest digest{};
            // A key of any other length is dropped and the row is still returned, so an empty
            // `key` can mean either none stored or one of the wrong size. The check also keeps the
            // copy within the digest.
            if (key.size() == digest.size()) {
                std::copy(key.begin(), key.end(), digest.begin());
                row.key = digest;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::optional<LiveBoxVersion>> read_live_box_version(Connection& c, std::string_view box_id) {
    Statement stored = VANTAREL_TRY(
        prepare(c,
                "SELECT lamport_clock, device_id, operation_id, vector_clock_json FROM portable_entity_versions WHERE "
                "entity_kind = 'box' AND entity_id = ? AND tombstone = 0"));
    stored.bind(1, box_id);
    // A box whose version is a tombstone gives none, just like a box without a version.
    if (!VANTAREL_TRY(step(stored))) return std::optional<LiveBoxVersion>();
    return std::optional<LiveBoxVersion>(
        LiveBoxVersion{stored.column_int64(0), stored.column_text(1), stored.column_text(2), stored.column_text(3)});
}

Result<std::vector<std::string>> portable_boxes_without_intent(Connection& c, std::int64_t limit) {
    // There is no cursor: a box leaves the result once it has an intent. A caller that repeats
    // this must give each returned box one, or the same boxes come back.
    Statement select =
        VANTAREL_TRY(prepare(c,
                             "SELECT id FROM boxes AS b WHERE storage_scope = 'portable' AND NOT EXISTS (SELECT 1 FROM "
                             "portable_box_placement_intents AS i WHERE i.entity_id = b.id) ORDER BY id LIMIT ?"));
    select.bind(1, limit);
    std::vector<std::string> boxes;
    while (VANTAREL_TRY(step(select))) boxes.push_back(select.column_text(0));
    return boxes;
}

Result<bool> startup_migration_recorded(Connection& c, std::string_view key) {
    Statement recorded =
        VANTAREL_TRY(prepare(c, "SELECT EXISTS(SELECT 1 FROM local_startup_migrations WHERE migration_key = ?1)"));
    recorded.bind(1, key);
    // EXISTS yields a row either way, so the column's 0 or 1 gives the answer, not the presence of
    // a row.
    return VANTAREL_TRY(step(recorded)) && recorded.column_int64(0) != 0;
}

Result<void> record_startup_migration(Connection& c, std::string_view key, std::int64_t now) {
    Statement record = VANTAREL_TRY(prepare(c,
                                            "INSERT INTO local_startup_migrations (migration_key, completed_at) "
                                            "VALUES (?, ?) ON CONFLICT(migration_key) DO NOTHING"));
    record.bind(1, key).bind(2, now);
    return run(record);
}

}  // namespace vantarel::storage
