#include "storage/managed_sync/managed_recording.hpp"

#include <array>
#include <limits>
#include <optional>

#include "diagnostics/service.hpp"
#include "storage/boxes/box_source_rows.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"
#include "storage/managed_sync/managed_source_boxes.hpp"
#include "storage/managed_sync/managed_sync_config.hpp"
#include "storage/sync_state/alias_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSetAsideContext = "managed_sync.entry_set_aside";

void raise(std::uint64_t& counter) {
    if (counter < std::numeric_limits<std::uint64_t>::max()) ++counter;
}

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Statement& bind_text_or_null(Statement& s, int index, const std::string& value) {
    return value.empty() ? s.bind_null(index) : s.bind(index, value);
}
Statement& bind_blob_or_null(Statement& s, int index, const std::string& value) {
    return value.empty() ? s.bind_null(index) : s.bind_blob(index, bytes_of(value));
}

std::string_view kind_text(const ScannedEntry& entry) { return entry.is_file ? "file" : "directory"; }

// The statements of one batch, each prepared on its first use and reset for every later one: a batch
// runs the same few statements for each of its entries.
class BatchStatements {
public:
    enum Which {
        StoredRow,
        SourceByIdentity,
        SourceByLocator,
        HasBoxes,
        Rebind,
        SourceIdTaken,
        InsertSource,
        DisplacedRow,
        UpsertEntry,
        AncestorRow,
        CountNewItem,
        kCount
    };

    explicit BatchStatements(Connection& c) : c_(c) {}
    Connection& connection() { return c_; }

    Result<Statement*> get(Which which) {
        std::optional<Statement>& slot = slots_[which];
        if (slot)
            VANTAREL_TRY(sql(slot->reset()));
        else
            slot.emplace(VANTAREL_TRY(prepare(c_, kText[which])));
        return &*slot;
    }

private:
    static constexpr std::array<std::string_view, kCount> kText = {
        "SELECT folder_source_id, locator_hash, relative_depth, representation_suppressed FROM managed_sync_entries "
        "WHERE entry_key = ?",
        "SELECT id FROM folder_sources WHERE identity_kind = ? AND identity_value = ? AND source_kind = ? AND "
        "storage_scope = 'portable' ORDER BY sync_owned DESC, created_at LIMIT 1",
        "SELECT id FROM folder_sources WHERE locator_hash = ? AND storage_scope = 'portable' LIMIT 1",
        "SELECT EXISTS(SELECT 1 FROM boxes WHERE folder_source_id = ?)",
        "UPDATE folder_sources SET platform = ?1, locator_native = ?2, locator_hash = ?3, display_name = ?4, "
        "identity_kind = ?5, identity_value = ?6, source_kind = ?7, status = 'available', managed = 1, sync_owned = 1, "
        "last_seen_at = ?8, updated_at = ?8, revision = revision + 1 WHERE id = ?9 AND (platform <> ?1 OR "
        "locator_native <> ?2 OR locator_hash <> ?3 OR display_name <> ?4 OR status <> 'available' OR "
        "source_kind <> ?7 OR managed <> 1 OR sync_owned <> 1 OR identity_kind IS NOT ?5 OR identity_value IS NOT ?6)",
        "SELECT EXISTS(SELECT 1 FROM folder_sources WHERE id = ?)",
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, identity_kind, "
        "identity_value, source_kind, status, managed, last_seen_at, revision, created_at, updated_at, sync_owned, "
        "sync_new_count) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'available', 1, ?9, 1, ?9, ?9, 1, 0)",
        // A row that holds this locator under another key (a folder moved away while a new one took its
        // place) stands for what is now at this path: the entry replaces it.
        "DELETE FROM managed_sync_entries WHERE locator_hash = ? AND entry_key <> ?",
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
        "last_seen_generation = excluded.last_seen_generation, updated_at = excluded.updated_at",
        "SELECT folder_source_id, parent_entry_key FROM managed_sync_entries WHERE entry_key = ?",
        "UPDATE folder_sources SET sync_new_count = sync_new_count + 1, revision = revision + 1, "
        "updated_at = ? WHERE id = ? AND source_kind = 'directory'",
    };

    Connection& c_;
    std::array<std::optional<Statement>, kCount> slots_;
};

struct StoredRow {
    bool exists = false;
    std::optional<std::string> folder_source_id;
    bool locator_changed = false;
    bool suppressed = false;
};

// Values that do not decode count as absent, unchanged or false.
Result<StoredRow> read_stored_row(BatchStatements& statements, const ScannedEntry& entry) {
    Statement& statement = *VANTAREL_TRY(statements.get(BatchStatements::StoredRow));
    statement.bind_blob(1, entry.entry_key);
    StoredRow row;
    if (!VANTAREL_TRY(step(statement))) return row;
    row.exists = true;
    if (statement.column_class(0) == Statement::StorageClass::Text) row.folder_source_id = statement.column_text(0);
    if (statement.column_class(1) == Statement::StorageClass::Blob) {
        const auto hash = statement.column_blob(1);
        row.locator_changed =
            !std::equal(hash.begin(), hash.end(), entry.locator.locator_hash.begin(), entry.locator.locator_hash.end());
    }
    if (statement.column_is_integer(3)) row.suppressed = statement.column_int64(3) == 1;
    return row;
}

Result<std::optional<std::string>> first_text(Statement& statement) {
    if (!VANTAREL_TRY(step(statement))) return std::optional<std::string>();
    return std::optional<std::string>(statement.column_text(0));
}

Result<std::optional<std::string>> find_portable_source(BatchStatements& statements, const ScannedEntry& entry) {
    const SourceLocator& locator = entry.locator;
    if (!locator.identity_kind.empty() && !locator.identity_value.empty()) {
        Statement& by_identity = *VANTAREL_TRY(statements.get(BatchStatements::SourceByIdentity));
        by_identity.bind(1, locator.identity_kind)
            .bind_blob(2, bytes_of(locator.identity_value))
            .bind(3, kind_text(entry));
        if (auto found = VANTAREL_TRY(first_text(by_identity))) return found;
    }
    Statement& by_locator = *VANTAREL_TRY(statements.get(BatchStatements::SourceByLocator));
    by_locator.bind_blob(1, locator.locator_hash);
    return first_text(by_locator);
}

Result<bool> has_boxes(BatchStatements& statements, std::string_view source_id) {
    Statement& statement = *VANTAREL_TRY(statements.get(BatchStatements::HasBoxes));
    statement.bind(1, source_id);
    VANTAREL_TRY(step(statement));
    return statement.column_int64(0) != 0;
}

// Brings the source row in line with the entry; true when it had to change.
Result<bool> rebind_managed_source(BatchStatements& statements, std::string_view source_id, const ScannedEntry& entry) {
    const SourceLocator& locator = entry.locator;
    const std::int64_t now = now_unix_millis();
    Statement& update = *VANTAREL_TRY(statements.get(BatchStatements::Rebind));
    update.bind(1, locator.platform).bind_blob(2, bytes_of(locator.native_locator)).bind_blob(3, locator.locator_hash);
    update.bind(4, locator.display_name);
    bind_text_or_null(update, 5, locator.identity_kind);
    bind_blob_or_null(update, 6, locator.identity_value);
    update.bind(7, kind_text(entry)).bind(8, now).bind(9, source_id);
    VANTAREL_TRY(run(update));
    return statements.connection().changes() > 0;
}

Result<std::string> create_managed_source(BatchStatements& statements, const LocalState& state,
                                          const ScannedEntry& entry) {
    const SourceLocator& locator = entry.locator;
    const fs::path path = VANTAREL_TRY(portable::decode_native_locator(locator.platform, locator.native_locator));
    std::optional<std::string> id;
    if (state.workspace_layout && state.managed_root) {
        if (auto derived = VANTAREL_TRY(
                portable::derive_portable_source_id(state.workspace_layout->workspace_id, *state.managed_root, path)))
            id = derived->source_id;
    }
    if (id) {
        Statement& taken = *VANTAREL_TRY(statements.get(BatchStatements::SourceIdTaken));
        taken.bind(1, *id);
        VANTAREL_TRY(step(taken));
        if (taken.column_int64(0) != 0) id.reset();
    }
    if (!id) {
        auto random = util::Uuid::new_v4();
        if (!random) return fail(ErrorKind::Crypto);
        id = random->to_string();
    }
    const std::int64_t now = now_unix_millis();
    Statement& insert = *VANTAREL_TRY(statements.get(BatchStatements::InsertSource));
    insert.bind(1, *id).bind(2, locator.platform).bind_blob(3, bytes_of(locator.native_locator));
    insert.bind_blob(4, locator.locator_hash).bind(5, locator.display_name);
    bind_text_or_null(insert, 6, locator.identity_kind);
    bind_blob_or_null(insert, 7, locator.identity_value);
    insert.bind(8, kind_text(entry)).bind(9, now);
    VANTAREL_TRY(run(insert));
    if (state.workspace_layout) {
        VANTAREL_TRY(record_portable_source_alias(statements.connection(), *id, now));
    }
    return *id;
}

void add_ids(std::set<std::string>& into, std::vector<std::string> ids) {
    for (std::string& id : ids) into.insert(std::move(id));
}

Result<void> upsert_entry(BatchStatements& statements, const ScannedEntry& entry,
                          const std::optional<std::string>& source_id, std::int64_t generation, std::int64_t now) {
    if (entry.relative_depth > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(ErrorKind::CorruptData);
    Statement& displaced = *VANTAREL_TRY(statements.get(BatchStatements::DisplacedRow));
    displaced.bind_blob(1, entry.locator.locator_hash).bind_blob(2, entry.entry_key);
    VANTAREL_TRY(run(displaced));

    const SourceLocator& locator = entry.locator;
    Statement& upsert = *VANTAREL_TRY(statements.get(BatchStatements::UpsertEntry));
    upsert.bind_blob(1, entry.entry_key).bind_blob(2, entry.top_level_key);
    if (entry.parent_entry_key)
        upsert.bind_blob(3, *entry.parent_entry_key);
    else
        upsert.bind_null(3);
    upsert.bind(4, locator.platform).bind_blob(5, bytes_of(locator.native_locator)).bind_blob(6, locator.locator_hash);
    upsert.bind(7, locator.display_name);
    bind_text_or_null(upsert, 8, locator.identity_kind);
    bind_blob_or_null(upsert, 9, locator.identity_value);
    upsert.bind(10, kind_text(entry)).bind(11, static_cast<std::int64_t>(entry.relative_depth));
    bind_optional(upsert, 12, source_id);
    upsert.bind(13, generation).bind(14, now);
    return run(upsert);
}

// The nearest folder above the entry that a box shows, if any.
Result<std::optional<std::string>> nearest_folder_box_source(BatchStatements& statements, const ScannedEntry& entry) {
    std::optional<ManagedEntryKey> cursor = entry.parent_entry_key;
    for (std::uint64_t steps = 0; steps < entry.relative_depth && cursor; ++steps) {
        Statement& ancestor = *VANTAREL_TRY(statements.get(BatchStatements::AncestorRow));
        ancestor.bind_blob(1, *cursor);
        if (!VANTAREL_TRY(step(ancestor))) return std::optional<std::string>();
        if (!ancestor.column_is_null(0)) {
            if (ancestor.column_class(0) != Statement::StorageClass::Text) return fail(ErrorKind::Database);
            std::string source = ancestor.column_text(0);
            if (VANTAREL_TRY(has_boxes(statements, source))) return std::optional<std::string>(std::move(source));
        }
        if (ancestor.column_is_null(1)) return std::optional<std::string>();
        const auto parent = ancestor.column_blob(1);
        if (ancestor.column_class(1) != Statement::StorageClass::Blob || parent.size() != 32)
            return fail(ErrorKind::Database);
        ManagedEntryKey next{};
        std::copy(parent.begin(), parent.end(), next.begin());
        cursor = next;
    }
    return std::optional<std::string>();
}

Result<void> record_entry(BatchStatements& statements, const LocalState& state,
                          const records::ManagedSyncConfigDto& config, const ScannedEntry& entry,
                          std::int64_t generation, bool baseline_complete, ManagedSyncChanges& changes) {
    Connection& c = statements.connection();
    const StoredRow stored = VANTAREL_TRY(read_stored_row(statements, entry));
    std::optional<std::string> source = stored.folder_source_id;
    if (!source) source = VANTAREL_TRY(find_portable_source(statements, entry));
    const bool boxed = source && VANTAREL_TRY(has_boxes(statements, *source));
    bool changed = false;

    if (entry.relative_depth == 1) {
        bool source_changed = true;
        if (source)
            source_changed = VANTAREL_TRY(rebind_managed_source(statements, *source, entry));
        else
            source = VANTAREL_TRY(create_managed_source(statements, state, entry));
        std::optional<std::string> workspace_id;
        if (state.workspace_layout) workspace_id = state.workspace_layout->workspace_id;
        SourceBoxes boxes = VANTAREL_TRY(
            ensure_managed_source_boxes(c, config, *source, stored.suppressed, std::nullopt, workspace_id));
        if (boxes.created) raise(changes.created_objects);
        if (boxes.created || source_changed) {
            changed = changed || !boxes.box_ids.empty() || boxes.created;
            add_ids(changes.box_ids, std::move(boxes.box_ids));
        }
    } else if (source && boxed && VANTAREL_TRY(rebind_managed_source(statements, *source, entry))) {
        auto ids = VANTAREL_TRY(list_source_box_ids(c, *source));
        changed = changed || !ids.empty();
        add_ids(changes.box_ids, std::move(ids));
    }

    if (stored.locator_changed && source) {
        raise(changes.preserved_objects);
        changed = true;
    }
    const std::int64_t now = now_unix_millis();
    VANTAREL_TRY(upsert_entry(statements, entry, source, generation, now));

    if (!stored.exists && baseline_complete && entry.relative_depth >= 2 && !boxed) {
        if (auto target = VANTAREL_TRY(nearest_folder_box_source(statements, entry))) {
            Statement& count = *VANTAREL_TRY(statements.get(BatchStatements::CountNewItem));
            count.bind(1, now).bind(2, *target);
            VANTAREL_TRY(run(count));
            raise(changes.new_nested_items);
            add_ids(changes.box_ids, VANTAREL_TRY(list_source_box_ids(c, *target)));
            changed = true;
        }
    }
    if (changed) changes.changed_paths.emplace_back(entry.locator.native_locator);
    return {};
}

}  // namespace

bool ManagedSyncChanges::any() const {
    return created_objects > 0 || preserved_objects > 0 || new_nested_items > 0 || !box_ids.empty() ||
           !removed_box_ids.empty() || !removed_wall_poster_ids.empty();
}

void ManagedSyncChanges::add(ManagedSyncChanges other) {
    box_ids.merge(other.box_ids);
    removed_box_ids.merge(other.removed_box_ids);
    removed_wall_poster_ids.merge(other.removed_wall_poster_ids);
    created_objects = saturating_sum(created_objects, other.created_objects);
    preserved_objects = saturating_sum(preserved_objects, other.preserved_objects);
    new_nested_items = saturating_sum(new_nested_items, other.new_nested_items);
    changed_paths.insert(changed_paths.end(), other.changed_paths.begin(), other.changed_paths.end());
    unattributed_changes = unattributed_changes || other.unattributed_changes;
}

void ManagedSyncChanges::add(LocalContentChanges content) {
    box_ids.merge(content.created_box_ids);
    created_objects = saturating_sum(created_objects, content.created_box_count);
    if (content.created_box_count > 0 || !content.removed_box_ids.empty() || !content.removed_poster_ids.empty())
        unattributed_changes = true;
    removed_box_ids.merge(content.removed_box_ids);
    removed_wall_poster_ids.merge(content.removed_poster_ids);
}

Result<ManagedSyncChanges> record_scanned_entries(const LocalState& state, std::span<const ScannedEntry> batch,
                                                  std::int64_t generation, bool baseline_complete) {
    DatabasePool& pool = *state.database;
    const records::ManagedSyncConfigDto config = VANTAREL_TRY(load_managed_sync_config(pool));
    return run_in_immediate_transaction(pool, [&](Connection& c) -> Result<ManagedSyncChanges> {
        ManagedSyncChanges changes;
        BatchStatements statements(c);
        for (const ScannedEntry& entry : batch)
            VANTAREL_TRY(record_entry(statements, state, config, entry, generation, baseline_complete, changes));
        return changes;
    });
}

ManagedSyncChanges record_scanned_entries_setting_aside(const LocalState& state, std::span<const ScannedEntry> batch,
                                                        std::int64_t generation, bool baseline_complete,
                                                        std::uint64_t& set_aside) {
    auto whole = record_scanned_entries(state, batch, generation, baseline_complete);
    if (whole) return std::move(*whole);
    ManagedSyncChanges changes;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        auto alone = record_scanned_entries(state, batch.subspan(i, 1), generation, baseline_complete);
        if (alone) {
            changes.add(std::move(*alone));
            continue;
        }
        raise(set_aside);
        diagnostics::record_error_event(kSetAsideContext, alone.error());
    }
    return changes;
}

}  // namespace vantarel::storage
