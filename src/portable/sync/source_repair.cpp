#include "portable/sync/source_repair.hpp"

#include <set>

#include "portable/source_locators.hpp"
#include "portable/sync/apply_transaction.hpp"
#include "portable/sync/change_application.hpp"
#include "portable/sync/outbox.hpp"
#include "portable/sync/source_rebinding.hpp"
#include "storage/database/sql_result.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {
namespace {

using storage::Connection;
using storage::Statement;

Result<void> run_bound(Connection& c, std::string_view sql, std::initializer_list<std::string_view> values) {
    Statement statement = VANTAREL_TRY(storage::prepare(c, sql));
    int index = 0;
    for (std::string_view value : values) statement.bind(++index, value);
    return storage::run(statement);
}

Result<bool> exists(Connection& c, std::string_view sql, std::string_view value) {
    Statement statement = VANTAREL_TRY(storage::prepare(c, sql));
    statement.bind(1, value);
    VANTAREL_TRY(storage::step(statement));
    return statement.column_int64(0) != 0;
}

void bind_key(Statement& statement, int index, const std::optional<util::Sha256Digest>& key) {
    if (key)
        statement.bind_blob(index, *key);
    else
        statement.bind_null(index);
}

Result<void> record_source_aliases(Connection& c, const PortableSourceRepair& repair, std::int64_t now) {
    Statement alias = VANTAREL_TRY(storage::prepare(
        c,
        "INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, relative_path_key, tombstone, "
        "updated_at) VALUES (?1, ?2, ?3, 0, ?4) ON CONFLICT(alias_source_id) DO UPDATE SET "
        "canonical_source_id = excluded.canonical_source_id, relative_path_key = excluded.relative_path_key, "
        "tombstone = 0, updated_at = excluded.updated_at WHERE canonical_source_id IS NOT excluded.canonical_source_id "
        "OR relative_path_key IS NOT excluded.relative_path_key OR tombstone <> 0"));
    alias.bind(1, repair.old_source_id).bind(2, repair.canonical_source_id);
    bind_key(alias, 3, repair.relative_path_key);
    alias.bind(4, now);
    VANTAREL_TRY(storage::run(alias));
    Statement self = VANTAREL_TRY(storage::prepare(
        c,
        "INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, relative_path_key, tombstone, "
        "updated_at) VALUES (?1, ?1, ?2, 0, ?3) ON CONFLICT(alias_source_id) DO NOTHING"));
    self.bind(1, repair.canonical_source_id);
    bind_key(self, 2, repair.relative_path_key);
    self.bind(3, now);
    return storage::run(self);
}

// Moves the row O and everything that refers to it onto C (or folds it onto an existing row C).
Result<void> rekey_source(Connection& c, std::string_view old_id, std::string_view canonical, std::int64_t now) {
    const bool target_exists =
        VANTAREL_TRY(exists(c, "SELECT EXISTS (SELECT 1 FROM folder_sources WHERE id = ?)", canonical));
    if (!target_exists) {
        VANTAREL_TRY(storage::sql(c.execute(
            "CREATE TEMP TABLE IF NOT EXISTS portable_source_repair_stage AS SELECT * FROM folder_sources WHERE 0")));
        VANTAREL_TRY(storage::sql(c.execute("DELETE FROM temp.portable_source_repair_stage")));
        VANTAREL_TRY(run_bound(
            c, "INSERT INTO temp.portable_source_repair_stage SELECT * FROM folder_sources WHERE id = ?", {old_id}));
    }
    for (std::string_view table : {"boxes", "source_wall_posters", "managed_sync_entries"})
        VANTAREL_TRY(
            run_bound(c, "UPDATE \"" + std::string(table) + "\" SET folder_source_id = ? WHERE folder_source_id = ?",
                      {canonical, old_id}));
    // The deletion below would drop these references by cascade or clear them; they move along instead
    // (a reference C already has stays as it is).
    VANTAREL_TRY(
        run_bound(c, "UPDATE OR IGNORE managed_global_references SET folder_source_id = ? WHERE folder_source_id = ?",
                  {canonical, old_id}));
    VANTAREL_TRY(run_bound(c, "UPDATE local_world_sync_entries SET folder_source_id = ? WHERE folder_source_id = ?",
                           {canonical, old_id}));
    VANTAREL_TRY(rebind_portable_sources(c, old_id, canonical));
    VANTAREL_TRY(
        run_bound(c,
                  "INSERT INTO portable_source_bindings (portable_source_id, platform, locator_native, locator_hash, "
                  "identity_kind, identity_value, available, updated_at) SELECT ?, platform, locator_native, "
                  "locator_hash, identity_kind, identity_value, available, updated_at FROM portable_source_bindings "
                  "WHERE portable_source_id = ? ON CONFLICT(portable_source_id) DO NOTHING",
                  {canonical, old_id}));
    VANTAREL_TRY(run_bound(c, "DELETE FROM portable_source_bindings WHERE portable_source_id = ?", {old_id}));
    // The old row goes before its copy comes: the locator hash is unique.
    VANTAREL_TRY(run_bound(c, "DELETE FROM folder_sources WHERE id = ?", {old_id}));
    if (!target_exists)
        VANTAREL_TRY(
            run_bound(c,
                      "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, "
                      "identity_kind, identity_value, status, last_seen_at, revision, created_at, updated_at, managed, "
                      "source_kind, sync_owned, sync_new_count) SELECT ?, platform, locator_native, locator_hash, "
                      "display_name, identity_kind, identity_value, status, last_seen_at, revision, created_at, "
                      "updated_at, managed, source_kind, sync_owned, sync_new_count FROM "
                      "temp.portable_source_repair_stage",
                      {canonical}));

    // The stored version follows the source, naming it.
    VANTAREL_TRY(
        run_bound(c,
                  "INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id, "
                  "operation_id, payload_hash, vector_clock_json, tombstone, payload_json, updated_at) SELECT "
                  "'source', ?, lamport_clock, device_id, operation_id, payload_hash, vector_clock_json, tombstone, "
                  "payload_json, updated_at FROM portable_entity_versions WHERE entity_kind = 'source' AND "
                  "entity_id = ? ON CONFLICT(entity_kind, entity_id) DO NOTHING",
                  {canonical, old_id}));
    Statement live = VANTAREL_TRY(storage::prepare(
        c,
        "SELECT payload_json FROM portable_entity_versions WHERE entity_kind = 'source' AND entity_id = ? AND "
        "tombstone = 0 AND payload_json IS NOT NULL"));
    live.bind(1, canonical);
    if (VANTAREL_TRY(storage::step(live))) {
        const std::string rewritten = VANTAREL_TRY(rewrite_source_payload_ids(live.column_text(0), old_id, canonical));
        live = Statement();
        Statement store = VANTAREL_TRY(storage::prepare(
            c,
            "UPDATE portable_entity_versions SET payload_json = ?, payload_hash = ?, updated_at = ? WHERE "
            "entity_kind = 'source' AND entity_id = ?"));
        store.bind(1, rewritten)
            .bind_blob(2, util::sha256(std::string_view(rewritten)))
            .bind(3, now)
            .bind(4, canonical);
        VANTAREL_TRY(storage::run(store));
    }
    VANTAREL_TRY(enqueue_outbox_entry(c, "source", old_id, true, now));
    return enqueue_outbox_entry(c, "source", canonical, false, now);
}

struct Placement {
    std::string row_id;        // the box's id, or the poster's
    std::string placement_id;  // the box's id, or the poster's box id
};

Result<std::vector<Placement>> placements(Connection& c, std::string_view sql, std::string_view source) {
    Statement select = VANTAREL_TRY(storage::prepare(c, sql));
    select.bind(1, source);
    std::vector<Placement> out;
    while (VANTAREL_TRY(storage::step(select))) out.push_back({select.column_text(0), select.column_text(1)});
    return out;
}

Result<void> record_placement_alias(Connection& c, std::string_view alias, std::string_view canonical,
                                    std::string_view source, std::string_view kind, std::int64_t now) {
    Statement upsert = VANTAREL_TRY(storage::prepare(
        c,
        "INSERT INTO portable_placement_aliases (alias_placement_id, canonical_placement_id, canonical_source_id, "
        "placement_kind, tombstone, updated_at) VALUES (?1, ?2, ?3, ?4, 0, ?5) ON CONFLICT(alias_placement_id) DO "
        "UPDATE SET canonical_placement_id = excluded.canonical_placement_id, canonical_source_id = "
        "excluded.canonical_source_id, placement_kind = excluded.placement_kind, tombstone = 0, updated_at = "
        "excluded.updated_at WHERE canonical_placement_id IS NOT excluded.canonical_placement_id OR "
        "canonical_source_id IS NOT excluded.canonical_source_id OR placement_kind IS NOT excluded.placement_kind "
        "OR tombstone <> 0"));
    upsert.bind(1, alias).bind(2, canonical).bind(3, source).bind(4, kind).bind(5, now);
    return storage::run(upsert);
}

Result<void> record_placement_alias_self(Connection& c, std::string_view automatic_id, std::string_view source,
                                         std::int64_t now) {
    Statement self = VANTAREL_TRY(storage::prepare(
        c,
        "INSERT INTO portable_placement_aliases (alias_placement_id, canonical_placement_id, canonical_source_id, "
        "placement_kind, tombstone, updated_at) VALUES (?1, ?1, ?2, 'automatic', 0, ?3) "
        "ON CONFLICT(alias_placement_id) DO NOTHING"));
    self.bind(1, automatic_id).bind(2, source).bind(3, now);
    return storage::run(self);
}

// Of the source's placements, the one made for it automatically gets the id every device derives.
Result<void> repair_placements(Connection& c, const ActiveWorkspaceLayout& workspace, const std::string& source,
                               std::int64_t now) {
    const bool represented = VANTAREL_TRY(exists(
        c,
        "SELECT EXISTS (SELECT 1 FROM managed_sync_entries WHERE folder_source_id = ? AND relative_depth = 1 AND "
        "representation_suppressed = 0)",
        source));
    const std::string automatic_id = VANTAREL_TRY(derive_automatic_placement_id(workspace.workspace_id, source));
    Statement chosen_select = VANTAREL_TRY(storage::prepare(
        c,
        "SELECT min(id) FROM (SELECT id FROM boxes WHERE folder_source_id = ?1 AND portable_placement_kind = "
        "'automatic' UNION ALL SELECT box_id FROM source_wall_posters WHERE folder_source_id = ?1 AND "
        "portable_placement_kind = 'automatic')"));
    chosen_select.bind(1, source);
    VANTAREL_TRY(storage::step(chosen_select));
    std::optional<std::string> chosen;
    if (!chosen_select.column_is_null(0)) chosen = chosen_select.column_text(0);
    chosen_select = Statement();
    if (!chosen && represented) {
        Statement any = VANTAREL_TRY(storage::prepare(
            c,
            "SELECT min(id) FROM (SELECT id FROM boxes WHERE folder_source_id = ?1 UNION ALL SELECT box_id FROM "
            "source_wall_posters WHERE folder_source_id = ?1)"));
        any.bind(1, source);
        VANTAREL_TRY(storage::step(any));
        if (!any.column_is_null(0)) chosen = any.column_text(0);
    }

    const std::vector<Placement> boxes = VANTAREL_TRY(
        placements(c, "SELECT id, id FROM boxes WHERE folder_source_id = ? ORDER BY created_at, id", source));
    for (const Placement& box : boxes) {
        const bool is_chosen = chosen && *chosen == box.placement_id;
        const std::string_view kind = is_chosen ? "automatic" : "explicit";
        VANTAREL_TRY(record_placement_alias(c, box.placement_id, is_chosen ? automatic_id : box.placement_id, source,
                                            kind, now));
        if (is_chosen) {
            VANTAREL_TRY(record_placement_alias_self(c, automatic_id, source, now));
            if (box.placement_id != automatic_id) {
                VANTAREL_TRY(run_bound(c, "UPDATE source_wall_posters SET box_id = ? WHERE box_id = ?",
                                       {automatic_id, box.placement_id}));
                VANTAREL_TRY(run_bound(c, "UPDATE boxes SET id = ?, portable_placement_kind = 'automatic' WHERE id = ?",
                                       {automatic_id, box.placement_id}));
                // This device's references into the box follow its new id; left behind they would refuse
                // the commit, and the repair would fail at every start.
                VANTAREL_TRY(run_bound(c, "UPDATE workspace_source_refs SET box_id = ? WHERE box_id = ?",
                                       {automatic_id, box.placement_id}));
                VANTAREL_TRY(enqueue_outbox_entry(c, "box", box.placement_id, true, now));
                VANTAREL_TRY(enqueue_outbox_entry(c, "box", automatic_id, false, now));
                continue;
            }
        }
        VANTAREL_TRY(run_bound(c, "UPDATE boxes SET portable_placement_kind = ? WHERE id = ?", {kind, box.row_id}));
    }

    const std::vector<Placement> posters = VANTAREL_TRY(placements(
        c, "SELECT id, box_id FROM source_wall_posters WHERE folder_source_id = ? ORDER BY created_at, id", source));
    for (const Placement& poster : posters) {
        const bool is_chosen = chosen && *chosen == poster.placement_id;
        const std::string_view kind = is_chosen ? "automatic" : "explicit";
        VANTAREL_TRY(record_placement_alias(c, poster.placement_id, is_chosen ? automatic_id : poster.placement_id,
                                            source, kind, now));
        if (is_chosen) {
            VANTAREL_TRY(record_placement_alias_self(c, automatic_id, source, now));
            if (poster.placement_id != automatic_id) {
                VANTAREL_TRY(
                    run_bound(c,
                              "UPDATE source_wall_posters SET box_id = ?, portable_placement_kind = 'automatic' "
                              "WHERE id = ?",
                              {automatic_id, poster.row_id}));
                VANTAREL_TRY(enqueue_outbox_entry(c, "box", poster.placement_id, true, now));
                VANTAREL_TRY(enqueue_outbox_entry(c, "source_wall_poster", poster.row_id, false, now));
                continue;
            }
        }
        VANTAREL_TRY(run_bound(c, "UPDATE source_wall_posters SET portable_placement_kind = ? WHERE id = ?",
                               {kind, poster.row_id}));
    }
    return {};
}

}  // namespace

Result<void> repair_portable_sources(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                     const std::vector<PortableSourceRepair>& repairs) {
    return in_portable_apply_transaction(pool, [&](Connection& c) -> Result<void> {
        const std::int64_t now = util::utc_now_millis();
        std::set<std::string, std::less<>> canonical_ids;
        for (const PortableSourceRepair& repair : repairs) {
            canonical_ids.insert(repair.canonical_source_id);
            VANTAREL_TRY(record_source_aliases(c, repair, now));
            if (repair.old_source_id == repair.canonical_source_id) continue;
            VANTAREL_TRY(rekey_source(c, repair.old_source_id, repair.canonical_source_id, now));
        }
        reached_application_step(ApplicationStep::SourcesRekeyed);
        for (const std::string& source : canonical_ids) VANTAREL_TRY(repair_placements(c, workspace, source, now));
        reached_application_step(ApplicationStep::PlacementsRepaired);
        return {};
    });
}

}  // namespace vantarel::portable::sync
