/*
 * Reads and writes the managed_sync_entries table on the caller's connection. No function here
 * opens a transaction, so a caller that needs several statements to stand or fall together must
 * hold one. Scanned entries are stored with a generation number, and a later sweep deletes the
 * rows still carrying a lower one. Keys and hashes that leave here as 32-byte arrays pass
 * holds_key before key_of copies them.
 */
#include "storage/managed_sync/managed_sync.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "platform/file_identity.hpp"
#include "storage/database/database.hpp"
#include "util/bytes.hpp"

namespace vantarel::storage {

using managed_fs::KnownKeysByHash;
using managed_fs::ManagedEntryKey;
using managed_fs::ScannedEntry;
using managed_fs::SourceLocator;

namespace {

// A 32-byte key from a column already checked to hold one.
ManagedEntryKey key_of(const std::vector<std::uint8_t>& bytes) {
    // The copy has no bound of its own: more than 32 bytes would run past the array, so holds_key
    // must have accepted the column first.
    ManagedEntryKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// The storage class is tested first, so the size is asked only of a real blob; NULL, text and a
// 31-byte blob all answer false.
bool holds_key(const Statement& row, int column) {
    return row.column_class(column) == Statement::StorageClass::Blob && row.column_blob(column).size() == 32;
}

// An empty string is stored as NULL, which gives an absent value a single form in the table.
Statement& bind_text_or_null(Statement& s, int index, const std::string& value) {
    return value.empty() ? s.bind_null(index) : s.bind(index, value);
}
Statement& bind_blob_or_null(Statement& s, int index, const std::string& value) {
    return value.empty() ? s.bind_null(index) : s.bind_blob(index, util::as_bytes(value));
}

// The bytes are taken over unchanged, with no text decoding, because a native path need not be
// valid UTF-8.
std::string blob_text(const Statement& row, int column) {
    const auto bytes = row.column_blob(column);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

Result<std::optional<StoredManagedEntry>> read_managed_entry(Connection& c, const ManagedEntryKey& key) {
    auto row = VANTAREL_TRY(prepare(c,
                                    "SELECT folder_source_id, locator_hash, representation_suppressed FROM "
                                    "managed_sync_entries WHERE entry_key = ?"));
    row.bind_blob(1, key);
    // No row is a success holding an empty optional; only a failed statement returns an error.
    if (!VANTAREL_TRY(step(row))) return std::optional<StoredManagedEntry>();
    StoredManagedEntry stored;
    if (row.column_class(0) == Statement::StorageClass::Text) stored.folder_source_id = row.column_text(0);
    if (row.column_class(1) == Statement::StorageClass::Blob) stored.locator_hash = row.column_blob(1);
    // Only the integer 1 counts as suppressed; NULL, text or any other number leaves the default
    // of false.
    if (row.column_is_integer(2)) stored.suppressed = row.column_int64(2) == 1;
    return std::optional<StoredManagedEntry>(std::move(stored));
}

Result<std::optional<ManagedEntryLink>> read_managed_entry_link(Connection& c, const ManagedEntryKey& key) {
    auto row = VANTAREL_TRY(
        prepare(c, "SELECT folder_source_id, parent_entry_key FROM managed_sync_entries WHERE entry_key = ?"));
    row.bind_blob(1, key);
    if (!VANTAREL_TRY(step(row))) return std::optional<ManagedEntryLink>();
    // Both fields start as a success with no value, which is what a NULL column keeps. A wrong
    // kind puts the error in that field alone, so the function still succeeds and the other field
    // stays usable.
    ManagedEntryLink link{std::optional<std::string>(), std::optional<ManagedEntryKey>()};
    if (!row.column_is_null(0)) {
        if (row.column_class(0) == Statement::StorageClass::Text)
            link.folder_source_id = std::optional<std::string>(row.column_text(0));
        else
            link.folder_source_id = fail(ErrorKind::Database);
    }
    if (!row.column_is_null(1)) {
        if (holds_key(row, 1))
            link.parent_entry_key = std::optional<ManagedEntryKey>(key_of(row.column_blob(1)));
        else
            link.parent_entry_key = fail(ErrorKind::Database);
    }
    return std::optional<ManagedEntryLink>(std::move(link));
}

Result<void> record_managed_entry(Connection& c, const ScannedEntry& entry,
                                  const std::optional<std::string>& folder_source_id, std::int64_t generation,
                                  std::int64_t now) {
    // The depth is bound below as a signed 64-bit integer. A value of 2^63 would turn negative in
    // that cast, so it is refused before anything is written.
    if (entry.relative_depth > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(ErrorKind::CorruptData);
    // The upsert resolves conflicts on entry_key only, so it would not replace a row with the same
    // hash under another key. If key A holds hash H and key B is now scanned at H, A's row goes
    // and B's is written; scanning B again deletes nothing here, because its own key is excluded.
    auto displaced =
        VANTAREL_TRY(prepare(c, "DELETE FROM managed_sync_entries WHERE locator_hash = ? AND entry_key <> ?"));
    displaced.bind_blob(1, entry.locator.locator_hash).bind_blob(2, entry.entry_key);
    VANTAREL_TRY(run(displaced));

    const SourceLocator& locator = entry.locator;
    // On a conflict created_at is not in the SET list, so the first value survives, while ?14
    // serves both timestamps of a new row. With source s1 stored, binding NULL keeps s1 and
    // binding s2 replaces it. The suppressed flag is not named at all, so a rescan leaves it as it
    // was.
    auto upsert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO managed_sync_entries (entry_key, top_level_key, parent_entry_key, platform, locator_native, "
        "locator_hash, display_name, identity_kind, identity_value, source_kind, relative_depth, folder_source_id, "
        "last_seen_generation, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
        "?13, ?14, ?14) ON CONFLICT(entry_key) DO UPDATE SET top_level_key = excluded.top_level_key, "
        "parent_entry_key = excluded.parent_entry_key, platform = excluded.platform, "
        "locator_native = excluded.locator_native, locator_hash = excluded.locator_hash, "
        "display_name = excluded.display_name, identity_kind = excluded.identity_kind, "
        "identity_value = excluded.identity_value, source_kind = excluded.source_kind, "
        "relative_depth = excluded.relative_depth, "
        "folder_source_id = COALESCE(excluded.folder_source_id, folder_source_id), "
        "last_seen_generation = excluded.last_seen_generation, updated_at = excluded.updated_at"));
    upsert.bind_blob(1, entry.entry_key).bind_blob(2, entry.top_level_key);
    // An entry without a parent gets an explicit NULL, which read_managed_entry_link reports as no
    // parent rather than as an error.
    if (entry.parent_entry_key)
        upsert.bind_blob(3, *entry.parent_entry_key);
    else
        upsert.bind_null(3);
    upsert.bind(4, locator.platform)
        .bind_blob(5, util::as_bytes(locator.native_locator))
        .bind_blob(6, locator.locator_hash);
    upsert.bind(7, locator.display_name);
    bind_text_or_null(upsert, 8, locator.identity_kind);
    bind_blob_or_null(upsert, 9, locator.identity_value);
    upsert.bind(10, entry.is_file ? "file" : "directory").bind(11, static_cast<std::int64_t>(entry.relative_depth));
    bind_optional(upsert, 12, folder_source_id);
    upsert.bind(13, generation).bind(14, now);
    return run(upsert);
}

Result<void> set_managed_entries_suppressed(Connection& c, std::string_view folder_source_id, bool suppressed,
                                            std::int64_t now) {
    auto update = VANTAREL_TRY(prepare(
        c,
        "UPDATE managed_sync_entries SET representation_suppressed = ?1, updated_at = ?2 WHERE folder_source_id = ?3"));
    // Rows without a source never match, since comparing NULL with = is not true in SQL.
    update.bind(1, suppressed ? 1 : 0).bind(2, now).bind(3, folder_source_id);
    return run(update);
}

Result<void> change_managed_entries_source(Connection& c, std::string_view from, std::string_view to) {
    // The values follow the placeholders, the new source first and the old one second; swapping
    // them would move entries the wrong way. The row's updated_at stays unchanged.
    return run_bound(c, "UPDATE managed_sync_entries SET folder_source_id = ? WHERE folder_source_id = ?", {to, from});
}

Result<bool> source_has_managed_entry(Connection& c, std::string_view folder_source_id) {
    auto named =
        VANTAREL_TRY(prepare(c, "SELECT EXISTS(SELECT 1 FROM managed_sync_entries WHERE folder_source_id = ?)"));
    named.bind(1, folder_source_id);
    // SELECT EXISTS yields exactly one row, holding 0 or 1, so only a failed step matters and the
    // returned flag can be ignored.
    VANTAREL_TRY(step(named));
    return named.column_int64(0) != 0;
}

Result<bool> source_has_shown_top_entry(Connection& c, std::string_view folder_source_id) {
    auto shown = VANTAREL_TRY(
        prepare(c,
                "SELECT EXISTS (SELECT 1 FROM managed_sync_entries WHERE folder_source_id = ? AND relative_depth = 1 "
                "AND representation_suppressed = 0)"));
    shown.bind(1, folder_source_id);
    VANTAREL_TRY(step(shown));
    return shown.column_int64(0) != 0;
}

Result<KnownKeysByHash> read_managed_entry_keys_by_hash(Connection& c) {
    auto rows = VANTAREL_TRY(prepare(c, "SELECT locator_hash, entry_key FROM managed_sync_entries"));
    KnownKeysByHash known;
    while (VANTAREL_TRY(step(rows))) {
        // One malformed row fails the whole read, so a caller never works from a partial map.
        if (!holds_key(rows, 0) || !holds_key(rows, 1)) return fail(ErrorKind::Database);
        known.emplace(key_of(rows.column_blob(0)), key_of(rows.column_blob(1)));
    }
    return known;
}

Result<std::optional<ManagedEntryKey>> find_managed_entry_key_at(Connection& c, const std::filesystem::path& path) {
    auto row = VANTAREL_TRY(
        prepare(c, "SELECT entry_key FROM managed_sync_entries WHERE platform = ? AND locator_native = ? LIMIT 1"));
    // The path is compared byte for byte as given: "a/b" and "a/./b" are different places here.
    // Rows of another platform never match.
    row.bind(1, platform::kLinuxPlatform).bind_blob(2, util::as_bytes(path.native()));
    if (!VANTAREL_TRY(step(row))) return std::optional<ManagedEntryKey>();
    if (!holds_key(row, 0)) return fail(ErrorKind::Database);
    return std::optional<ManagedEntryKey>(key_of(row.column_blob(0)));
}

Result<void> visit_managed_entry_places(Connection& c,
                                        const std::function<Result<void>(const ManagedEntryPlace&)>& visit) {
    auto rows = VANTAREL_TRY(prepare(c, "SELECT entry_key, platform, locator_native FROM managed_sync_entries"));
    while (VANTAREL_TRY(step(rows))) {
        if (!holds_key(rows, 0)) return fail(ErrorKind::Database);
        // An error from the visitor ends the loop and is returned as it is. The SELECT is still
        // open while the visitor runs.
        VANTAREL_TRY(visit(ManagedEntryPlace{key_of(rows.column_blob(0)), rows.column_text(1), blob_text(rows, 2)}));
    }
    return {};
}

Result<std::vector<RemovedManagedEntry>> delete_managed_entry(Connection& c, const ManagedEntryKey& key) {
    auto rows = VANTAREL_TRY(
        prepare(c, "SELECT folder_source_id, platform, locator_native FROM managed_sync_entries WHERE entry_key = ?"));
    rows.bind_blob(1, key);
    std::vector<RemovedManagedEntry> removed;
    // The rows are copied out before the delete, since afterwards their source and place could not
    // be read. An unknown key gives an empty vector, and the delete then removes nothing.
    while (VANTAREL_TRY(step(rows))) {
        RemovedManagedEntry entry;
        if (rows.column_class(0) == Statement::StorageClass::Text) entry.folder_source_id = rows.column_text(0);
        entry.platform = rows.column_text(1);
        entry.native_locator = blob_text(rows, 2);
        removed.push_back(std::move(entry));
    }
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM managed_sync_entries WHERE entry_key = ?"));
    remove.bind_blob(1, key);
    VANTAREL_TRY(run(remove));
    return removed;
}

Result<StaleManagedEntries> delete_managed_entries_before(Connection& c, std::int64_t generation) {
    // The sources are collected before the delete takes their rows away. With generation 7, rows
    // of 5 and 6 go and rows of 7 stay, so a listed source may still be named by a newer row.
    auto stale = VANTAREL_TRY(prepare(c,
                                      "SELECT DISTINCT folder_source_id FROM managed_sync_entries WHERE "
                                      "last_seen_generation < ? AND folder_source_id IS NOT NULL"));
    stale.bind(1, generation);
    StaleManagedEntries found;
    while (VANTAREL_TRY(step(stale))) found.folder_source_ids.push_back(stale.column_text(0));
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM managed_sync_entries WHERE last_seen_generation < ?"));
    remove.bind(1, generation);
    VANTAREL_TRY(run(remove));
    // The change count belongs to the latest write, so it is read straight after the delete. It is
    // needed besides the list because deleted rows without a source add nothing there.
    found.any_deleted = c.changes() > 0;
    return found;
}

}  // namespace vantarel::storage
