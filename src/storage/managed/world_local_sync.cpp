/*
 * Records one scan of a world's folder in the database, in a single transaction. For each item
 * apply_scan looks up its stored entry and source, brings the source and its box up to date if the
 * item is at depth 1, and stamps the entry with this run's generation. Entries left with an older
 * stamp are then removed, along with sources that no entry names. The ids of created and removed
 * objects reach the caller only after the commit. The remaining functions read what a scan needs
 * to know beforehand, or change which source an entry names and whether it may get a box.
 */
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "json/describe.hpp"
#include "managed_fs/world_local_scan_records.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/bytes.hpp"

namespace vantarel::storage {
namespace {

constexpr std::string_view kOperation = "sync_world_local_content";

// The scan of the folder on disk (use_cases/world_local_content.hpp); this file records what it found.
using managed_fs::EntryKey;
using managed_fs::KnownEntryKeys;
using managed_fs::LocalWorldScan;
using managed_fs::LocalWorldScanItem;

// An absent value is bound as SQL NULL instead of being skipped. For the identity columns this
// matters in the upsert: an item that no longer has an identity clears the one stored earlier.
Statement& bind_optional_text(Statement& s, int index, const std::optional<std::string>& value) {
    return value ? s.bind(index, *value) : s.bind_null(index);
}

Statement& bind_optional_blob(Statement& s, int index, const std::optional<std::string>& value) {
    return value ? s.bind_blob(index, util::as_bytes(*value)) : s.bind_null(index);
}

// A scanned item's identity; the scan reads both parts or neither.
std::optional<SourceIdentity> identity_of(const LocalWorldScanItem& item) {
    if (!item.identity_kind || !item.identity_value) return std::nullopt;
    return SourceIdentity{*item.identity_kind, util::as_bytes(*item.identity_value)};
}

// What earlier runs left for one entry key. The defaults also stand for a key with no row yet, so
// a new item is treated as having no source and not being suppressed.
struct EntryRow {
    std::optional<std::string> folder_source_id;
    bool suppressed = false;
};

// A value that does not read counts as absent.
Result<EntryRow> read_entry_row(Connection& c, std::string_view world_id, const EntryKey& key) {
    auto statement =
        VANTAREL_TRY(sql(c.prepare("SELECT folder_source_id, representation_suppressed FROM local_world_sync_entries "
                                   "WHERE world_id = ? AND entry_key = ?")));
    statement.bind(1, world_id).bind_blob(2, key);
    EntryRow row;
    if (!VANTAREL_TRY(sql(statement.step()))) return row;
    if (statement.column_class(0) == Statement::StorageClass::Text) row.folder_source_id = statement.column_text(0);
    // Only the integer 1 suppresses; NULL, text or another number leaves the item free to get a
    // box.
    if (statement.column_is_integer(1)) row.suppressed = statement.column_int64(1) == 1;
    return row;
}

// A source of this world's scope: by locator hash, else by file identity (the latest changed one).
Result<std::optional<std::string>> find_local_source(Connection& c, std::string_view world_id,
                                                     const LocalWorldScanItem& item) {
    return find_world_local_source(c, world_id, item.locator_hash, identity_of(item));
}

// Keeps the source id and replaces what the scan knows better: place, name, identity and kind. A
// renamed item that is recognised by its identity therefore stays the same source, with its boxes,
// at a new locator. The status is set back to "available" whatever it was before.
Result<void> update_source(Connection& c, std::string_view world_id, const std::string& source_id,
                           const LocalWorldScanItem& item) {
    const std::int64_t now = now_unix_millis();
    SourceRowChange change;
    change.id = source_id;
    change.place = SourcePlace{item.platform, item.native_locator, item.locator_hash};
    change.display_name = item.display_name;
    change.identity = identity_of(item);
    change.status = "available";
    change.source_kind = json::wire_name(item.source_kind);
    change.managed = true;
    change.sync_owned = true;
    change.local_world_id = world_id;
    change.last_seen_at = now;
    change.updated_at = now;
    change.raise_revision = true;
    VANTAREL_TRY(change_source_row(c, change));
    return {};
}

Result<std::string> insert_source(Connection& c, std::string_view world_id, const LocalWorldScanItem& item) {
    // The id is derived from the world, a label and the entry key. place_box feeds the same world
    // and key into its own derivation, so the label is what tells a source id from a box id.
    const std::string id = VANTAREL_TRY(
        managed_fs::derive_world_local_uuid(world_id, util::as_bytes(kLocalSourceIdLabel), item.entry_key));
    // The decoded path is thrown away; the call is a check. A locator that could not be decoded
    // later stops the run here, before its row is written.
    VANTAREL_TRY(decode_native_locator(item.platform, item.native_locator));
    const std::int64_t now = now_unix_millis();
    VANTAREL_TRY(sql(insert_source_row(c, NewSourceRow{.id = id,
                                                       .platform = item.platform,
                                                       .native_locator = item.native_locator,
                                                       .locator_hash = item.locator_hash,
                                                       .display_name = item.display_name,
                                                       .identity = identity_of(item),
                                                       .kind = item.source_kind,
                                                       .managed = true,
                                                       .local_world_id = world_id,
                                                       .now = now,
                                                       .missing = false,
                                                       .sync_owned = true})));
    return id;
}

// Expects a source that already exists and is not yet shown in this world; apply_scan tests that
// first. The search object is shared by all items of a run, and each box is inserted before the
// next item looks for a cell on the same connection.
Result<void> place_box(Connection& c, std::string_view world_id, const std::string& source_id,
                       const LocalWorldScanItem& item, LandingSearch& search, std::int64_t now,
                       LocalContentChanges& changes) {
    const rules::Cell cell = VANTAREL_TRY(find_free_landing_cell(c, search, item.source_kind));
    std::string id = VANTAREL_TRY(
        managed_fs::derive_world_local_uuid(world_id, util::as_bytes(kLocalPlacementIdLabel), item.entry_key));
    NewBoxRow row;
    row.id = id;
    row.room_id = std::string(world_id);
    row.folder_source_id = source_id;
    row.color = std::string(kManagedBoxColor);
    row.grid_x = cell.x;
    row.grid_z = cell.z;
    row.created_at = row.updated_at = now;
    row.storage_scope = "local_world";
    VANTAREL_TRY(sql(insert_box_row(c, row)));
    // Comes after the insert, so a failed insert records no box. The id was copied into the row
    // above and can be moved from here.
    changes.record_created_box(std::move(id));
    return {};
}

Result<void> upsert_entry(Connection& c, std::string_view world_id, const LocalWorldScanItem& item,
                          const std::optional<std::string>& source_id, std::int64_t generation, std::int64_t now) {
    // The depth is unsigned in the scan but signed in the database. A value above the signed
    // maximum would turn negative in the cast below, so it is refused.
    if (item.relative_depth > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Unexpected(CoreError(ErrorKind::CorruptData));
    // The update list leaves out two columns on purpose of the result: created_at keeps the time
    // of the first insert, and representation_suppressed is not touched, so a suppressed entry
    // stays suppressed through later scans. COALESCE keeps the stored source when this run has
    // none to offer, where a plain assignment would erase the link. Parameter 15 fills both
    // timestamps of a new row.
    auto upsert = VANTAREL_TRY(sql(c.prepare(
        "INSERT INTO local_world_sync_entries (world_id, entry_key, top_level_key, parent_entry_key, platform, "
        "locator_native, locator_hash, display_name, identity_kind, identity_value, source_kind, relative_depth, "
        "folder_source_id, last_seen_generation, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
        "?10, ?11, ?12, ?13, ?14, ?15, ?15) ON CONFLICT (world_id, entry_key) DO UPDATE SET "
        "top_level_key = excluded.top_level_key, parent_entry_key = excluded.parent_entry_key, "
        "platform = excluded.platform, locator_native = excluded.locator_native, "
        "locator_hash = excluded.locator_hash, display_name = excluded.display_name, "
        "identity_kind = excluded.identity_kind, identity_value = excluded.identity_value, "
        "source_kind = excluded.source_kind, relative_depth = excluded.relative_depth, "
        "folder_source_id = COALESCE(excluded.folder_source_id, folder_source_id), "
        "last_seen_generation = excluded.last_seen_generation, updated_at = excluded.updated_at")));
    upsert.bind(1, world_id).bind_blob(2, item.entry_key).bind_blob(3, item.top_level_key);
    if (item.parent_entry_key)
        upsert.bind_blob(4, *item.parent_entry_key);
    else
        upsert.bind_null(4);
    upsert.bind(5, item.platform).bind_blob(6, util::as_bytes(item.native_locator)).bind_blob(7, item.locator_hash);
    upsert.bind(8, item.display_name);
    bind_optional_text(upsert, 9, item.identity_kind);
    bind_optional_blob(upsert, 10, item.identity_value);
    upsert.bind(11, json::wire_name(item.source_kind)).bind(12, static_cast<std::int64_t>(item.relative_depth));
    bind_optional_text(upsert, 13, source_id);
    upsert.bind(14, generation).bind(15, now);
    return sql(upsert.run());
}

// Rows the run did not see go; so does every source of theirs that no row of any world names any more.
Result<void> remove_stale(Connection& c, std::string_view world_id, std::int64_t generation,
                          LocalContentChanges& changes) {
    // The source ids must be read before the delete below, which removes the rows that name them.
    // In a run of generation 8, entries stamped 8 stay and those stamped 7 or lower are stale.
    // DISTINCT makes sure that a source named by several stale entries is handled once.
    auto stale =
        VANTAREL_TRY(sql(c.prepare("SELECT DISTINCT folder_source_id FROM local_world_sync_entries WHERE world_id = ? "
                                   "AND last_seen_generation < ? AND folder_source_id IS NOT NULL")));
    stale.bind(1, world_id).bind(2, generation);
    std::vector<std::string> sources;
    while (VANTAREL_TRY(sql(stale.step()))) sources.push_back(stale.column_text(0));
    auto remove = VANTAREL_TRY(
        sql(c.prepare("DELETE FROM local_world_sync_entries WHERE world_id = ? AND last_seen_generation < ?")));
    remove.bind(1, world_id).bind(2, generation);
    VANTAREL_TRY(sql(remove.run()));
    for (const std::string& source : sources) {
        // Asked after the delete, so only surviving entries count. If a renamed item got a new
        // entry in this run that names the same source, the source and its boxes stay although the
        // old entry is gone.
        auto named = VANTAREL_TRY(
            sql(c.prepare("SELECT EXISTS(SELECT 1 FROM local_world_sync_entries WHERE folder_source_id = ?)")));
        named.bind(1, source);
        // EXISTS always yields one row, so only an error of the step needs handling.
        VANTAREL_TRY(sql(named.step()));
        if (named.column_int64(0) == 0) VANTAREL_TRY(delete_managed_source_with_objects(c, source, changes));
    }
    return {};
}

// Runs inside the caller's transaction. The order matters: the generation is fixed first, every
// item is stamped with it, and only then can an older stamp mean that an entry was not seen.
Result<void> apply_scan(Connection& c, std::string_view world_id, const LocalWorldScan& scan, std::int64_t now,
                        LocalContentChanges& changes) {
    auto stored = VANTAREL_TRY(sql(c.prepare("SELECT generation FROM local_world_sync_state WHERE world_id = ?")));
    stored.bind(1, world_id);
    std::int64_t generation = 1;
    if (VANTAREL_TRY(sql(stored.step()))) {
        const std::int64_t previous = stored.column_int64(0);
        // A stored 7 makes this run 8, and a world without a state row starts at 1. At the largest
        // value the number stays where it is, since adding one would overflow.
        generation = previous == std::numeric_limits<std::int64_t>::max() ? previous : previous + 1;
    }

    const auto room = VANTAREL_TRY(read_room_size(c, world_id));
    if (!room) return Unexpected(CoreError(ErrorKind::NotFound));
    const std::int64_t width = room->width;
    const std::int64_t depth = room->depth;
    // The clamp gives a starting cell inside the room and at most 4 along each axis: a width of 3
    // gives 2, a width of 10 gives 4, and a width of 0 gives 0. It is applied to the 64-bit value,
    // so the narrowing cast cannot lose anything.
    LandingSearch search{std::string(world_id),
                         rules::Cell{static_cast<std::int32_t>(std::clamp<std::int64_t>(width - 1, 0, 4)),
                                     static_cast<std::int32_t>(std::clamp<std::int64_t>(depth - 1, 0, 4))},
                         std::nullopt};

    for (const LocalWorldScanItem& item : scan.items) {
        EntryRow row = VANTAREL_TRY(read_entry_row(c, world_id, item.entry_key));
        std::optional<std::string> source = row.folder_source_id;
        // The source stored with the entry wins; the search by locator and identity is only for an
        // entry that is new or has lost its link.
        if (!source) source = VANTAREL_TRY(find_local_source(c, world_id, item));
        // Only items directly in the folder have their source written and a box placed. Deeper
        // items are still recorded, with a source if one was found, but none is made for them.
        if (item.relative_depth == 1) {
            if (source)
                VANTAREL_TRY(update_source(c, world_id, *source, item));
            else
                source = VANTAREL_TRY(insert_source(c, world_id, item));
            // The box test keeps repeated scans from adding a second box for the same source, and
            // the flag keeps a box from coming back after suppress_local_world_entries has marked
            // the entry.
            if (!row.suppressed && !VANTAREL_TRY(source_is_shown_in_world(c, world_id, *source)))
                VANTAREL_TRY(place_box(c, world_id, *source, item, search, now, changes));
        }
        // Last for each item, because the entry stores the source id that insert_source may only
        // just have produced.
        VANTAREL_TRY(upsert_entry(c, world_id, item, source, generation, now));
    }

    // When something could not be read, a missing item is no proof that it was deleted, so nothing
    // is removed. The unseen entries keep their old stamp and go in a later complete run, unless
    // they are seen again by then.
    if (scan.unreadable_items == 0) VANTAREL_TRY(remove_stale(c, world_id, generation, changes));

    // The generation is saved in the same transaction as the entries stamped with it. If the run
    // is not committed, neither is kept and the next run uses the same number again.
    auto state = VANTAREL_TRY(sql(c.prepare(
        "INSERT INTO local_world_sync_state (world_id, generation, baseline_complete, last_scan_at, updated_at) "
        "VALUES (?1, ?2, 1, ?3, ?3) ON CONFLICT (world_id) DO UPDATE SET generation = excluded.generation, "
        "baseline_complete = 1, last_scan_at = excluded.last_scan_at, updated_at = excluded.updated_at")));
    state.bind(1, world_id).bind(2, generation).bind(3, now);
    return sql(state.run());
}

}  // namespace

Result<std::string> read_local_world_folder_name(DatabasePool& pool, std::string_view world_id) {
    // The closure owns a copy of the id and does not depend on the caller's view. An empty
    // optional stands for a room that does not exist, which becomes NotFound below, apart from a
    // failed query.
    auto name = pool.run([id = std::string(world_id)](Connection& c) -> SqlResult<std::optional<std::string>> {
        auto statement = c.prepare("SELECT name FROM rooms WHERE id = ?");
        if (!statement) return Unexpected(std::move(statement).error());
        statement->bind(1, id);
        auto row = statement->step();
        if (!row) return Unexpected(std::move(row).error());
        if (!*row) return std::optional<std::string>();
        return std::optional<std::string>(statement->column_text(0));
    });
    if (!name) return Unexpected(CoreError::database(std::move(name).error()));
    if (!*name) return fail(ErrorKind::NotFound);
    return std::move(**name);
}

// Gives the scan the entry key already stored for each locator hash of this world. The read is all
// or nothing: one malformed row fails it, and no partial map is returned.
Result<KnownEntryKeys> read_local_world_entry_keys(DatabasePool& pool, std::string_view world_id) {
    auto read = pool.run([id = std::string(world_id)](Connection& c) -> SqlResult<Result<KnownEntryKeys>> {
        auto statement = c.prepare("SELECT locator_hash, entry_key FROM local_world_sync_entries WHERE world_id = ?");
        if (!statement) return Unexpected(std::move(statement).error());
        statement->bind(1, id);
        KnownEntryKeys known;
        for (;;) {
            auto row = statement->step();
            if (!row) return Unexpected(std::move(row).error());
            if (!*row) return Result<KnownEntryKeys>(std::move(known));
            const auto hash = statement->column_blob(0);
            const auto key = statement->column_blob(1);
            // Type and length are checked before the copies below, which write into fixed-size
            // arrays without checking bounds themselves.
            if (statement->column_class(0) != Statement::StorageClass::Blob ||
                statement->column_class(1) != Statement::StorageClass::Blob || hash.size() != 32 || key.size() != 32)
                return Result<KnownEntryKeys>(Unexpected(CoreError(ErrorKind::Database)));
            util::Sha256Digest h{};
            EntryKey k{};
            std::copy(hash.begin(), hash.end(), h.begin());
            std::copy(key.begin(), key.end(), k.begin());
            known.emplace(h, k);
        }
    });
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    return std::move(*read);
}

Result<void> record_world_local_scan(DatabasePool& pool, std::string_view world_id, const LocalWorldScan& scan,
                                     LocalContentChanges& changes) {
    // Taken once, before the transaction begins, and shared by the run's entries, boxes and state
    // row. The source rows read the clock for themselves.
    const std::int64_t now = now_unix_millis();

    // The change record only learns of this run's changes once they are committed.
    LocalContentChanges pending;
    auto transaction = VANTAREL_TRY(begin_storage_transaction(pool, kOperation, "begin", ""));
    auto outcome = transaction.run(
        [&](Connection& c) -> SqlResult<Result<void>> { return apply_scan(c, world_id, scan, now, pending); });
    // A failed query shows in the outer result, a refusal by apply_scan in the inner one. Both
    // return before the commit, leaving the caller's record as it was.
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    VANTAREL_TRY(std::move(*outcome));
    VANTAREL_TRY(commit_storage_transaction(std::move(transaction), kOperation, "commit", ""));

    for (auto& id : pending.created_box_ids) changes.record_created_box(id);
    // Merging adds to what the caller has already gathered, and an id present in both sets is kept
    // once.
    changes.removed_box_ids.merge(pending.removed_box_ids);
    changes.removed_poster_ids.merge(pending.removed_poster_ids);
    return {};
}

// Sets the flag that read_entry_row reads on the next scan, so the source stays but gets no new
// box there. Only entries in the given world are marked; other worlds' entries for the same source
// keep their flag. Matching no entry is not an error.
Result<void> suppress_local_world_entries(Connection& c, std::string_view source_id, std::string_view world_id,
                                          std::int64_t now) {
    auto suppress = VANTAREL_TRY(prepare(c,
                                         "UPDATE local_world_sync_entries SET representation_suppressed = 1, "
                                         "updated_at = ?1 WHERE folder_source_id = ?2 AND world_id = ?3"));
    suppress.bind(1, now).bind(2, source_id).bind(3, world_id);
    return run(suppress);
}

// Applies to the entries of every world, as there is no world condition. Later scans take the
// source from the entry first, so they will update to_id from then on, and from_id no longer has
// an entry that keeps it from being removed.
Result<void> move_local_world_entries_to_source(Connection& c, std::string_view from_id, std::string_view to_id) {
    auto move =
        VANTAREL_TRY(prepare(c, "UPDATE local_world_sync_entries SET folder_source_id = ? WHERE folder_source_id = ?"));
    move.bind(1, to_id).bind(2, from_id);
    return run(move);
}

}  // namespace vantarel::storage
