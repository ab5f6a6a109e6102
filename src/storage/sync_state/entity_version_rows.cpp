/*
 * Writes and reads the stored versions of entities and keeps the tombstone table in step with
 * them. Storing a version first upserts its row, then either marks a tombstone or removes the one
 * a live version replaces. To spare removals that would find nothing, the store holds a small
 * tombstone table's keys in memory, read at the first live version and updated with each later
 * store. The free functions work on the version table alone and leave tombstones and that key set
 * untouched.
 */
#include "storage/sync_state/sync_state.hpp"

#include "storage/database/database.hpp"
#include "util/time.hpp"

namespace vantarel::storage {
namespace {

// Up to this many tombstone keys are read into memory; reading them costs about as much as this many
// removals that find nothing.
constexpr std::int64_t kTombstoneKeysRead = 1024;

}  // namespace

// True means a removal must be run, false that none is needed. The keys are read once, so while
// this store lives, tombstones must be added through it: one added elsewhere after the read would
// be answered with false and stay.
Result<bool> EntityVersionStore::may_have_tombstone(std::string_view kind, std::string_view id) {
    if (!read_keys_) return true;
    if (!tombstone_keys_) {
        Statement count = VANTAREL_TRY(prepare(connection_, "SELECT count(*) FROM portable_tombstones"));
        // A table of 1024 tombstones is still read; at 1025 the store gives up on keys for the
        // rest of its life and answers true to every question.
        if (!VANTAREL_TRY(step(count)) || count.column_int64(0) > kTombstoneKeysRead) {
            read_keys_ = false;
            return true;
        }
        tombstone_keys_.emplace();
        Statement keys = VANTAREL_TRY(prepare(connection_, "SELECT entity_kind, entity_id FROM portable_tombstones"));
        while (VANTAREL_TRY(step(keys))) tombstone_keys_->emplace(keys.column_text(0), keys.column_text(1));
    }
    const auto found = tombstone_keys_->find(std::pair<std::string_view, std::string_view>(kind, id));
    if (found == tombstone_keys_->end()) return false;
    // The caller deletes the tombstone row right after this answer, so the key goes too; a second
    // live version of the same entity then skips the removal.
    tombstone_keys_->erase(found);
    return true;
}

// Overwrites whatever version is stored, without comparing clocks: deciding which version wins is
// up to the caller. Two or more statements may run, so a transaction is needed to keep both tables
// in agreement.
Result<void> EntityVersionStore::store(const EntityVersionRow& row) {
    const std::int64_t now = util::utc_now_millis();
    // Every run ends in run_and_release, which resets it and clears its bindings.
    Statement& version = *VANTAREL_TRY(kept_released_statement(
        connection_, version_,
        "INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id, operation_id,\n"
        "    payload_hash, vector_clock_json, tombstone, payload_json, updated_at)\n"
        "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(entity_kind, entity_id) DO UPDATE SET\n"
        "    lamport_clock = excluded.lamport_clock, device_id = excluded.device_id,\n"
        "    operation_id = excluded.operation_id, payload_hash = excluded.payload_hash,\n"
        "    vector_clock_json = excluded.vector_clock_json, tombstone = excluded.tombstone,\n"
        "    payload_json = excluded.payload_json, updated_at = excluded.updated_at"));
    const bool tombstone = row.tombstone;
    // The row's texts are the caller's until the run is over: bound without copies.
    version.bind_unowned(1, row.entity_kind)
        .bind_unowned(2, row.entity_id)
        .bind(3, row.lamport_clock)
        .bind_unowned(4, row.device_id)
        .bind_unowned(5, row.operation_id)
        .bind_blob_unowned(6, row.payload_hash)
        .bind_unowned(7, row.vector_clock_json)
        .bind(8, tombstone ? 1 : 0);
    // A missing payload is stored as NULL, not as an empty text; the payload readers below filter
    // on that.
    if (row.payload_json)
        version.bind_unowned(9, *row.payload_json);
    else
        version.bind_null(9);
    version.bind(10, now);
    VANTAREL_TRY(run_and_release(version));

    if (!tombstone) {
        if (!VANTAREL_TRY(may_have_tombstone(row.entity_kind, row.entity_id))) return {};
        Statement& revive = *VANTAREL_TRY(kept_statement(
            connection_, revive_, "DELETE FROM portable_tombstones WHERE entity_kind = ? AND entity_id = ?"));
        revive.bind(1, row.entity_kind).bind(2, row.entity_id);
        return run(revive);
    }
    Statement& mark = *VANTAREL_TRY(kept_statement(
        connection_, mark_,
        "INSERT INTO portable_tombstones (entity_kind, entity_id, lamport_clock, device_id, operation_id, created_at)\n"
        "    VALUES (?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(entity_kind, entity_id) DO UPDATE SET\n"
        "    lamport_clock = excluded.lamport_clock, device_id = excluded.device_id,\n"
        "    operation_id = excluded.operation_id, created_at = excluded.created_at"));
    mark.bind(1, row.entity_kind)
        .bind(2, row.entity_id)
        .bind(3, row.lamport_clock)
        .bind(4, row.device_id)
        .bind(5, row.operation_id)
        .bind(6, now);
    VANTAREL_TRY(run(mark));
    // Without loaded keys there is nothing to update, since a later load reads this row from the
    // table. With them, leaving the key out would make a later live version skip its removal.
    if (tombstone_keys_) tombstone_keys_->emplace(row.entity_kind, row.entity_id);
    return {};
}

Result<void> read_live_entity_versions(Connection& c, const std::function<Result<void>(LiveEntityVersion&&)>& take) {
    Statement rows =
        VANTAREL_TRY(prepare(c,
                             "SELECT entity_kind, entity_id, payload_json, lamport_clock, device_id, operation_id "
                             "FROM portable_entity_versions WHERE tombstone = 0 ORDER BY entity_kind, entity_id"));
    // `take` runs while the SELECT is still open, one row at a time, so the whole set is never
    // held here. Its first error stops the walk and is returned.
    while (VANTAREL_TRY(step(rows)))
        VANTAREL_TRY(take({rows.column_text(0), rows.column_text(1), rows.column_text(2), rows.column_int64(3),
                           rows.column_text(4), rows.column_text(5)}));
    return {};
}

Result<std::int64_t> count_entity_versions(Connection& c) {
    return count_of(c, "SELECT count(*) FROM portable_entity_versions");
}

Result<LiveEntityWeight> read_live_entity_weight(Connection& c) {
    // Without rows sum() gives NULL, hence the coalesce. length() counts characters of a text, not
    // bytes, and a NULL payload adds to the count but not to the sum: payloads of 10 characters
    // and NULL give 2 and 10.
    Statement read = VANTAREL_TRY(prepare(
        c,
        "SELECT count(*), coalesce(sum(length(payload_json)), 0) FROM portable_entity_versions WHERE tombstone = 0"));
    if (!VANTAREL_TRY(step(read))) return LiveEntityWeight{};
    return LiveEntityWeight{read.column_int64(0), read.column_int64(1)};
}

Result<void> copy_entity_version(Connection& c, std::string_view kind, std::string_view from_id,
                                 std::string_view to_id) {
    // Clocks, operation id, hash and payload are carried over unchanged; only the entity id
    // differs. No source row means nothing is inserted, and a version already stored under `to_id`
    // stays; both cases succeed.
    Statement copy = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id, "
                "operation_id, payload_hash, vector_clock_json, tombstone, payload_json, updated_at) SELECT "
                "entity_kind, ?, lamport_clock, device_id, operation_id, payload_hash, vector_clock_json, tombstone, "
                "payload_json, updated_at FROM portable_entity_versions WHERE entity_kind = ? AND entity_id = ? "
                "ON CONFLICT(entity_kind, entity_id) DO NOTHING"));
    copy.bind(1, to_id).bind(2, kind).bind(3, from_id);
    return run(copy);
}

Result<std::optional<std::string>> live_entity_payload(Connection& c, std::string_view kind, std::string_view id) {
    Statement read = VANTAREL_TRY(
        prepare(c,
                "SELECT payload_json FROM portable_entity_versions WHERE entity_kind = ? AND entity_id = ? "
                "AND tombstone = 0 AND payload_json IS NOT NULL"));
    read.bind(1, kind).bind(2, id);
    if (!VANTAREL_TRY(step(read)) || read.column_is_null(0)) return std::optional<std::string>();
    return std::optional<std::string>(read.column_text(0));
}

Result<void> replace_entity_version_payload(Connection& c, std::string_view kind, std::string_view id,
                                            std::string_view payload, const util::Sha256Digest& payload_hash,
                                            std::int64_t now) {
    // Lamport clock, device id, operation id and vector clock stay, so the version keeps its place
    // in the merge order. The hash is not computed here: the caller must pass the one that belongs
    // to `payload`. An unknown entity changes nothing and still succeeds.
    Statement update =
        VANTAREL_TRY(prepare(c,
                             "UPDATE portable_entity_versions SET payload_json = ?, payload_hash = ?, updated_at = ? "
                             "WHERE entity_kind = ? AND entity_id = ?"));
    update.bind(1, payload).bind_blob(2, payload_hash).bind(3, now).bind(4, kind).bind(5, id);
    return run(update);
}

Result<std::vector<EntityVersionPayload>> entity_version_payloads_naming_source(Connection& c,
                                                                                std::string_view source_id) {
    // json_extract gives NULL for a payload without the member, and NULL equals nothing, so such
    // rows drop out. A payload that is not valid JSON makes the statement fail.
    Statement select = VANTAREL_TRY(
        prepare(c,
                "SELECT entity_kind, entity_id, payload_json FROM portable_entity_versions WHERE tombstone = 0 AND "
                "payload_json IS NOT NULL AND json_extract(payload_json, '$.folder_source_id') = ?"));
    select.bind(1, source_id);
    std::vector<EntityVersionPayload> rows;
    while (VANTAREL_TRY(step(select)))
        rows.push_back({select.column_text(0), select.column_text(1), select.column_text(2)});
    return rows;
}

}  // namespace vantarel::storage
