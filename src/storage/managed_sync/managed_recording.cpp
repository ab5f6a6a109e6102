/*
 * Records scanned entries in the database, one transaction per batch. Each entry is matched to a
 * known source by its stored row, its file identity or its locator. A top-level entry without a
 * match gets a new source, and its boxes are ensured; a nested entry only refreshes a source that
 * already has a box. What happened is gathered in a change record that callers merge across
 * batches. If a batch fails, its entries can be retried singly so that one bad entry does not
 * block the rest.
 */
#include "storage/managed_sync/managed_sync.hpp"

#include <array>
#include <limits>
#include <optional>

#include "diagnostics/service.hpp"
#include "rules/portable_paths.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "util/bytes.hpp"
#include "util/saturating.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {

using managed_fs::ManagedEntryKey;
using managed_fs::ScannedEntry;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSetAsideContext = "managed_sync.entry_set_aside";

void raise(std::uint64_t& counter) {
    if (counter < std::numeric_limits<std::uint64_t>::max()) ++counter;
}

std::string_view kind_text(const ScannedEntry& entry) { return entry.is_file ? "file" : "directory"; }

// What the database knew about the entry before the current scan wrote to it; the defaults
// describe an entry seen for the first time.
struct StoredRow {
    bool exists = false;
    std::optional<std::string> folder_source_id;
    bool locator_changed = false;
    bool suppressed = false;
};

// Values that do not decode count as absent, unchanged or false.
Result<StoredRow> read_stored_row(Connection& c, const ScannedEntry& entry) {
    const auto stored = VANTAREL_TRY(read_managed_entry(c, entry.entry_key));
    StoredRow row;
    if (!stored) return row;
    row.exists = true;
    row.folder_source_id = stored->folder_source_id;
    // A row without a readable hash gives nothing to compare, so the locator counts as unchanged.
    if (const auto& hash = stored->locator_hash)
        row.locator_changed = !std::equal(hash->begin(), hash->end(), entry.locator.locator_hash.begin(),
                                          entry.locator.locator_hash.end());
    row.suppressed = stored->suppressed;
    return row;
}

// Identity is tried before the locator, so a file that was renamed or moved is still matched to
// its source although its locator hash is now different. Without both an identity kind and a value
// only the locator can match.
Result<std::optional<std::string>> find_portable_source(Connection& c, const ScannedEntry& entry) {
    const SourceLocator& locator = entry.locator;
    if (!locator.identity_kind.empty() && !locator.identity_value.empty()) {
        const SourceIdentity identity{locator.identity_kind, util::as_bytes(locator.identity_value)};
        if (auto found = VANTAREL_TRY(find_portable_source_by_identity(c, identity, kind_text(entry)))) return found;
    }
    return find_portable_source_id_at_locator(c, locator.locator_hash);
}

// Brings the source row in line with the entry; true when it had to change.
Result<bool> rebind_managed_source(Connection& c, std::string_view source_id, const ScannedEntry& entry) {
    SourceRowChange change = source_found_at(source_id, entry.locator, now_unix_millis());
    change.source_kind = kind_text(entry);
    change.managed = true;
    change.sync_owned = true;
    // Makes the result meaningful: rescanning an unchanged entry answers false, and the caller
    // then reports no change.
    change.only_if_different = true;
    return change_source_row(c, change);
}

// Prefers an id derived from the workspace id, the managed root and the path, so the same inputs
// give the same id again. A random id is used when there is no workspace layout or managed root,
// when nothing can be derived, or when the derived id is taken.
Result<std::string> create_managed_source(Connection& c, const LocalState& state, const ScannedEntry& entry) {
    const SourceLocator& locator = entry.locator;
    const fs::path path = VANTAREL_TRY(platform::decode_native_locator(locator.platform, locator.native_locator));
    std::optional<std::string> id;
    if (state.workspace_layout && state.managed_root) {
        if (auto derived = VANTAREL_TRY(
                rules::derive_portable_source_id(state.workspace_layout->workspace_id, *state.managed_root, path)))
            id = derived->source_id;
    }
    // The derived id may already belong to another source row, one the preceding lookup did not
    // match to this entry. That row is left alone.
    if (id && VANTAREL_TRY(source_row_exists(c, *id))) id.reset();
    if (!id) {
        auto random = util::Uuid::new_v4();
        if (!random) return fail(ErrorKind::Crypto);
        id = random->to_string();
    }
    const std::int64_t now = now_unix_millis();
    std::optional<SourceIdentity> identity;
    if (!locator.identity_kind.empty())
        identity = SourceIdentity{locator.identity_kind, util::as_bytes(locator.identity_value)};
    VANTAREL_TRY(sql(insert_source_row(
        c, NewSourceRow{.id = *id,
                        .platform = locator.platform,
                        .native_locator = locator.native_locator,
                        .locator_hash = locator.locator_hash,
                        .display_name = locator.display_name,
                        .identity = identity,
                        .kind = entry.is_file ? records::SourceKind::File : records::SourceKind::Directory,
                        .managed = true,
                        .local_world_id = std::nullopt,
                        .now = now,
                        .missing = false,
                        .sync_owned = true})));
    if (state.workspace_layout) {
        VANTAREL_TRY(record_portable_source_alias(c, *id, now));
    }
    return *id;
}

void add_ids(std::set<std::string>& into, std::vector<std::string> ids) {
    for (std::string& id : ids) into.insert(std::move(id));
}

// The nearest folder above the entry that a box shows, if any.
Result<std::optional<std::string>> nearest_folder_box_source(Connection& c, const ScannedEntry& entry) {
    // Climbs the parent links from the direct parent upwards, so a boxed parent wins over a boxed
    // grandparent. The entry's depth limits the steps, which ends the walk even if the stored
    // links form a loop: an entry at depth 3 looks at three ancestors at most. A missing ancestor
    // row ends the search with no result.
    std::optional<ManagedEntryKey> cursor = entry.parent_entry_key;
    for (std::uint64_t steps = 0; steps < entry.relative_depth && cursor; ++steps) {
        auto ancestor = VANTAREL_TRY(read_managed_entry_link(c, *cursor));
        if (!ancestor) return std::optional<std::string>();
        if (auto source = VANTAREL_TRY(std::move(ancestor->folder_source_id))) {
            if (VANTAREL_TRY(source_has_box(c, *source))) return source;
        }
        cursor = VANTAREL_TRY(std::move(ancestor->parent_entry_key));
        if (!cursor) return std::optional<std::string>();
    }
    return std::optional<std::string>();
}

// Handles one entry inside the caller's transaction. The order matters: the old row is read first,
// because the later checks compare against it; the source is settled next, because the entry's new
// row names it; new nested items are counted last.
Result<void> record_entry(Connection& c, const LocalState& state, const records::ManagedSyncConfigDto& config,
                          const ScannedEntry& entry, std::int64_t generation, bool baseline_complete,
                          ManagedSyncChanges& changes) {
    const StoredRow stored = VANTAREL_TRY(read_stored_row(c, entry));
    std::optional<std::string> source = stored.folder_source_id;
    if (!source) source = VANTAREL_TRY(find_portable_source(c, entry));
    // Taken before any box is made below, so it tells whether the source had a box when the entry
    // arrived.
    const bool boxed = source && VANTAREL_TRY(source_has_box(c, *source));
    bool changed = false;

    if (entry.relative_depth == 1) {
        // Stays true for a source created here; an existing source replaces it with the result of
        // the rebind.
        bool source_changed = true;
        if (source)
            source_changed = VANTAREL_TRY(rebind_managed_source(c, *source, entry));
        else
            source = VANTAREL_TRY(create_managed_source(c, state, entry));
        std::optional<std::string> workspace_id;
        if (state.workspace_layout) workspace_id = state.workspace_layout->workspace_id;
        // No single world is named, so boxes are ensured in all worlds. The suppression stored
        // with the entry affects only the home world there.
        SourceBoxes boxes = VANTAREL_TRY(
            ensure_managed_source_boxes(c, config, *source, stored.suppressed, std::nullopt, workspace_id));
        if (boxes.created) raise(changes.created_objects);
        // The list holds existing boxes as well as new ones. They are reported only when a box was
        // created or the source row changed, so a repeated scan of an unchanged entry stays
        // silent.
        if (boxes.created || source_changed) {
            changed = changed || !boxes.box_ids.empty() || boxes.created;
            add_ids(changes.box_ids, std::move(boxes.box_ids));
        }
    } else if (source && boxed && VANTAREL_TRY(rebind_managed_source(c, *source, entry))) {
        auto ids = VANTAREL_TRY(list_source_box_ids(c, *source));
        changed = changed || !ids.empty();
        add_ids(changes.box_ids, std::move(ids));
    }

    // The entry is known under the same key but its locator is different: the source and its boxes
    // are kept, and the entry counts as preserved instead of created.
    if (stored.locator_changed && source) {
        raise(changes.preserved_objects);
        changed = true;
    }
    const std::int64_t now = now_unix_millis();
    VANTAREL_TRY(record_managed_entry(c, entry, source, generation, now));

    // Before the first complete scan every nested entry lacks a row, and counting them would mark
    // old content as new. An entry whose own source has a box is left out too. For example, a new
    // file at depth 3 without a box raises the count of its parent folder's box, or failing that
    // of the next boxed folder above.
    if (!stored.exists && baseline_complete && entry.relative_depth >= 2 && !boxed) {
        if (auto target = VANTAREL_TRY(nearest_folder_box_source(c, entry))) {
            VANTAREL_TRY(count_new_managed_item(c, *target, now));
            raise(changes.new_nested_items);
            add_ids(changes.box_ids, VANTAREL_TRY(list_source_box_ids(c, *target)));
            changed = true;
        }
    }
    // Added once per entry, however many of the steps above set the flag.
    if (changed) changes.changed_paths.emplace_back(entry.locator.native_locator);
    return {};
}

}  // namespace

// Paths and the unattributed flag are not consulted: they describe where changes came from, and
// the code here sets them only alongside a count or an id tested below.
bool ManagedSyncChanges::any() const {
    return created_objects > 0 || preserved_objects > 0 || new_nested_items > 0 || !box_ids.empty() ||
           !removed_box_ids.empty() || !removed_wall_poster_ids.empty();
}

void ManagedSyncChanges::add(ManagedSyncChanges other) {
    // Merging moves the ids out of `other`, which is a private copy; an id present on both sides
    // is kept once.
    box_ids.merge(other.box_ids);
    removed_box_ids.merge(other.removed_box_ids);
    removed_wall_poster_ids.merge(other.removed_wall_poster_ids);
    created_objects = util::saturating_add(created_objects, other.created_objects);
    preserved_objects = util::saturating_add(preserved_objects, other.preserved_objects);
    new_nested_items = util::saturating_add(new_nested_items, other.new_nested_items);
    changed_paths.insert(changed_paths.end(), other.changed_paths.begin(), other.changed_paths.end());
    unattributed_changes = unattributed_changes || other.unattributed_changes;
}

void LocalContentChanges::record_created_box(std::string id) {
    created_box_ids.insert(std::move(id));
    // Counts calls, not distinct ids: recording the same id twice leaves one id and a count of 2.
    if (created_box_count < std::numeric_limits<std::uint64_t>::max()) ++created_box_count;
}

void ManagedSyncChanges::add(LocalContentChanges content) {
    box_ids.merge(content.created_box_ids);
    created_objects = util::saturating_add(created_objects, content.created_box_count);
    // This content record carries no paths, so whatever it changed has to be flagged. The test
    // must come before the merges below, which empty the removed sets.
    if (content.created_box_count > 0 || !content.removed_box_ids.empty() || !content.removed_poster_ids.empty())
        unattributed_changes = true;
    removed_box_ids.merge(content.removed_box_ids);
    removed_wall_poster_ids.merge(content.removed_poster_ids);
}

Result<ManagedSyncChanges> record_scanned_entries(const LocalState& state, std::span<const ScannedEntry> batch,
                                                  std::int64_t generation, bool baseline_complete) {
    DatabasePool& pool = *state.database;
    // Read once, before the transaction opens, so all entries of the batch see the same
    // configuration.
    const records::ManagedSyncConfigDto config = VANTAREL_TRY(load_managed_sync_config(pool));
    return run_in_immediate_transaction(pool, [&](Connection& c) -> Result<ManagedSyncChanges> {
        ManagedSyncChanges changes;
        for (const ScannedEntry& entry : batch)
            VANTAREL_TRY(record_entry(c, state, config, entry, generation, baseline_complete, changes));
        return changes;
    });
}

ManagedSyncChanges record_scanned_entries_setting_aside(const LocalState& state, std::span<const ScannedEntry> batch,
                                                        std::int64_t generation, bool baseline_complete,
                                                        std::uint64_t& set_aside) {
    // A failed batch has been rolled back whole, so the single retries start from unchanged rows
    // and count nothing twice. With three entries of which the second fails, the first and third
    // are recorded and `set_aside` rises by one.
    auto whole = record_scanned_entries(state, batch, generation, baseline_complete);
    if (whole) return std::move(*whole);
    ManagedSyncChanges changes;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        auto alone = record_scanned_entries(state, batch.subspan(i, 1), generation, baseline_complete);
        if (alone) {
            changes.add(std::move(*alone));
            continue;
        }
        // The counter belongs to the caller and is not reset here, so it adds up over several
        // batches.
        raise(set_aside);
        diagnostics::record_error_event(kSetAsideContext, alone.error());
    }
    return changes;
}

}  // namespace vantarel::storage
