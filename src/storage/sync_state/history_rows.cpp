/*
 * Reads and removes history rows with SQL against the checkpoint status, version, tombstone,
 * alias, applied operation and device clock tables. Compaction data flows through
 * `HistoryDeletion`: read_oldest_history_deletions builds the list, and remove_history_deletions
 * takes such a list and chooses the tables to delete from by two marks in each entry, an empty
 * kind and a present alias clock. Nothing here opens a transaction, so a failure part way through
 * a function leaves its earlier statements in the caller's transaction, for the caller to roll
 * back.
 */
#include "storage/sync_state/sync_state.hpp"

#include "storage/database/database.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "util/time.hpp"

namespace vantarel::storage {
namespace {

// The alias table whose rows name entities of the kind; none for the kinds without aliases.
std::optional<AliasTable> alias_table_of(std::string_view entity_kind) {
    // Only these two kinds give a table. An alias row's empty kind and every other kind fall
    // through to none, which skips the alias lookup for them.
    if (entity_kind == "box") return AliasTable::Placements;
    if (entity_kind == "source") return AliasTable::Sources;
    return std::nullopt;
}

}  // namespace

Result<std::vector<PeerPassedClock>> read_peer_passed_clocks(Connection& c, std::string_view local_device_id) {
    Statement read =
        VANTAREL_TRY(prepare(c,
                             "SELECT device_id, vector_clock_json, updated_at FROM portable_checkpoint_status "
                             "WHERE device_id <> ? ORDER BY device_id"));
    read.bind(1, local_device_id);
    std::vector<PeerPassedClock> out;
    while (VANTAREL_TRY(step(read))) out.push_back({read.column_text(0), read.column_text(1), read.column_int64(2)});
    return out;
}

Result<void> record_peer_passed_clock(Connection& c, std::string_view device_id, std::int64_t sequence,
                                      std::string_view vector_clock_json) {
    // The stored sequence goes through max() while the clock and time are overwritten. With 9
    // stored and 7 passed in, 9 stays but the new clock and time still land, so a late call cannot
    // lower the sequence yet does replace the clock.
    Statement upsert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO portable_checkpoint_status (device_id, highest_sequence, vector_clock_json, updated_at)\n"
        "    VALUES (?1, ?2, ?3, ?4)\n"
        "ON CONFLICT(device_id) DO UPDATE SET highest_sequence = max(highest_sequence, excluded.highest_sequence),\n"
        "    vector_clock_json = excluded.vector_clock_json, updated_at = excluded.updated_at"));
    upsert.bind(1, device_id).bind(2, sequence).bind(3, vector_clock_json).bind(4, util::utc_now_millis());
    return run(upsert);
}

Result<void> note_peer_device(Connection& c, std::string_view device_id) {
    // OR IGNORE leaves an existing row wholly untouched, its clock and its time included, so
    // calling this for a device already known neither resets what it has passed nor counts as
    // hearing from it.
    Statement insert =
        VANTAREL_TRY(prepare(c,
                             "INSERT OR IGNORE INTO portable_checkpoint_status (device_id, highest_sequence, "
                             "vector_clock_json, updated_at) VALUES (?, 0, '{}', ?)"));
    insert.bind(1, device_id).bind(2, util::utc_now_millis());
    return run(insert);
}

// The limit applies to each of the two queries, so with a limit of 100 up to 200 entries come
// back: versions first, then aliases, each group oldest first but the whole not in one time order.
Result<std::vector<HistoryDeletion>> read_oldest_history_deletions(Connection& c, std::int64_t recorded_by,
                                                                   std::int64_t limit) {
    std::vector<HistoryDeletion> out;
    Statement versions =
        VANTAREL_TRY(prepare(c,
                             "SELECT entity_kind, entity_id, vector_clock_json FROM portable_entity_versions "
                             "WHERE tombstone = 1 AND updated_at <= ? ORDER BY updated_at LIMIT ?"));
    versions.bind(1, recorded_by).bind(2, limit);
    while (VANTAREL_TRY(step(versions)))
        out.push_back({versions.column_text(0), versions.column_text(1), versions.column_text(2), std::nullopt});
    // Runs after the version query is exhausted and before alias rows are appended, so it looks
    // only at entity deletions. The clock stays none for a kind without an alias table, and
    // remove_history_deletions relies on that.
    for (HistoryDeletion& deletion : out)
        if (const auto table = alias_table_of(deletion.entity_kind))
            deletion.own_alias_clock_json = VANTAREL_TRY(find_own_alias_of_removed(c, *table, deletion.entity_id));
    Statement aliases =
        VANTAREL_TRY(prepare(c,
                             "SELECT alias_placement_id, vector_clock_json FROM portable_placement_aliases "
                             "WHERE tombstone = 1 AND updated_at <= ? ORDER BY updated_at LIMIT ?"));
    aliases.bind(1, recorded_by).bind(2, limit);
    // The empty kind is what marks the entry as a placement alias when it is removed.
    while (VANTAREL_TRY(step(aliases)))
        out.push_back({std::string(), aliases.column_text(0), aliases.column_text(1), std::nullopt});
    return out;
}

Result<void> remove_history_deletions(Connection& c, const std::vector<HistoryDeletion>& deletions) {
    // The tombstone condition is checked again at removal: an entity that has a live version by
    // now keeps it, even if the list still names it as deleted.
    Statement version = VANTAREL_TRY(
        prepare(c, "DELETE FROM portable_entity_versions WHERE entity_kind = ? AND entity_id = ? AND tombstone = 1"));
    Statement tombstone =
        VANTAREL_TRY(prepare(c, "DELETE FROM portable_tombstones WHERE entity_kind = ? AND entity_id = ?"));
    Statement alias = VANTAREL_TRY(
        prepare(c, "DELETE FROM portable_placement_aliases WHERE alias_placement_id = ? AND tombstone = 1"));
    // The three statements are prepared once and reset after each run, since SQLite refuses new
    // bindings on a statement that was stepped and not reset.
    for (const HistoryDeletion& deletion : deletions) {
        if (deletion.entity_kind.empty()) {
            alias.bind(1, deletion.entity_id);
            VANTAREL_TRY(run(alias));
            (void)alias.reset();
            continue;
        }
        version.bind(1, deletion.entity_kind).bind(2, deletion.entity_id);
        VANTAREL_TRY(run(version));
        (void)version.reset();
        tombstone.bind(1, deletion.entity_kind).bind(2, deletion.entity_id);
        VANTAREL_TRY(run(tombstone));
        (void)tombstone.reset();
        // The alias table is dereferenced without a check. That holds because the clock is filled
        // in only for kinds where alias_table_of gave a table; a list built elsewhere must keep
        // the same rule.
        if (deletion.own_alias_clock_json)
            VANTAREL_TRY(remove_alias_row(c, *alias_table_of(deletion.entity_kind), deletion.entity_id));
    }
    return {};
}

Result<std::optional<std::int64_t>> read_device_clock_time(Connection& c, std::string_view device_id) {
    Statement read = VANTAREL_TRY(prepare(c, "SELECT updated_at FROM portable_device_clocks WHERE device_id = ?"));
    read.bind(1, device_id);
    // A device without a row is an ordinary result, not an error.
    if (!VANTAREL_TRY(step(read))) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(read.column_int64(0));
}

Result<void> forget_history_for_reseeding(Connection& c, std::string_view local_device_id,
                                          std::int64_t own_sequence_kept) {
    VANTAREL_TRY(run_bound(c, "DELETE FROM portable_entity_versions", {}));
    VANTAREL_TRY(run_bound(c, "DELETE FROM portable_tombstones", {}));
    // With 40 kept, the local device's operations 1 to 40 stay, its 41 and later go, and so does
    // every operation of any other device whatever its sequence.
    Statement applied =
        VANTAREL_TRY(prepare(c, "DELETE FROM portable_applied_operations WHERE device_id <> ? OR sequence > ?"));
    applied.bind(1, local_device_id).bind(2, own_sequence_kept);
    VANTAREL_TRY(run(applied));
    return run_bound(c, "DELETE FROM portable_device_clocks", {});
}

}  // namespace vantarel::storage
