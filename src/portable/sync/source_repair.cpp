/*
 * Replaces old source ids with canonical ones and then settles which placement of each canonical
 * source is the automatic one. Everything runs in one apply transaction and in two passes: first
 * all sources are re-keyed, then placements are repaired once per canonical id. Each change of id
 * is recorded as an alias and queued in the outbox, so both later replays and other devices can
 * follow it.
 */
#include "portable/sync/source_repair.hpp"

#include <set>

#include "portable/sync/apply_transaction.hpp"
#include "portable/sync/change_application.hpp"
#include "portable/sync/outbox.hpp"
#include "portable/sync/source_rebinding.hpp"
#include "rules/portable_paths.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {
namespace {

using storage::Connection;

// Moves the row O and everything that refers to it onto C (or folds it onto an existing row C).
Result<void> rekey_source(Connection& c, std::string_view old_id, std::string_view canonical, std::int64_t now) {
    // Whether a canonical row was there must be learnt before the old row is replaced, since the
    // last step either renames or folds by it. If A and B are both repaired onto C and no C
    // exists, A's call finds none and B's finds the one A left.
    const bool canonical_existed = VANTAREL_TRY(storage::move_rows_to_canonical_source(c, old_id, canonical));
    VANTAREL_TRY(rebind_portable_sources(c, old_id, canonical));
    VANTAREL_TRY(storage::replace_rekeyed_source_row(c, old_id, canonical, canonical_existed));

    // The stored version follows the source, naming it.
    const std::optional<std::string> live = VANTAREL_TRY(storage::carry_source_version(c, old_id, canonical));
    // Without a payload to carry there is nothing to rewrite. Otherwise the ids inside the text
    // change, so the digest is computed again and stored with it.
    if (live) {
        const std::string rewritten = VANTAREL_TRY(rewrite_source_payload_ids(*live, old_id, canonical));
        VANTAREL_TRY(storage::replace_source_payload(c, storage::SourcePayloadTable::EntityVersions,
                                                     {"source", std::string(canonical), {}}, canonical, rewritten,
                                                     util::sha256(std::string_view(rewritten))));
    }
    VANTAREL_TRY(enqueue_outbox_entry(c, "source", old_id, true, now));
    return enqueue_outbox_entry(c, "source", canonical, false, now);
}

// Of the source's placements, the one made for it automatically gets the id every device derives.
Result<void> repair_placements(Connection& c, const ActiveWorkspaceLayout& workspace, const std::string& source,
                               std::int64_t now) {
    using storage::PlacementRows;
    const bool represented = VANTAREL_TRY(storage::source_has_shown_top_entry(c, source));
    const std::string automatic_id = VANTAREL_TRY(rules::derive_automatic_placement_id(workspace.workspace_id, source));
    // The second lookup runs only when the first finds nothing and the source has a shown top
    // entry. If neither gives an id, `chosen` stays empty and all placements are recorded as
    // explicit.
    std::optional<std::string> chosen = VANTAREL_TRY(storage::smallest_source_placement(c, source, true));
    if (!chosen && represented) chosen = VANTAREL_TRY(storage::smallest_source_placement(c, source, false));

    for (const PlacementRows rows : {PlacementRows::Boxes, PlacementRows::Posters}) {
        const auto placements = VANTAREL_TRY(storage::source_placements(c, rows, source));
        for (const storage::SourcePlacement& placement : placements) {
            const bool is_chosen = chosen && *chosen == placement.placement_id;
            const std::string_view kind = is_chosen ? "automatic" : "explicit";
            // The chosen placement is aliased to the derived id, the others to themselves: with p1
            // chosen among p1 and p2 and a derived id d, the aliases are p1 to d (automatic) and
            // p2 to p2 (explicit).
            VANTAREL_TRY(storage::record_repaired_placement_alias(
                c, placement.placement_id, is_chosen ? automatic_id : placement.placement_id, source, kind, now));
            if (is_chosen) {
                VANTAREL_TRY(storage::record_automatic_placement_alias(c, automatic_id, source, now));
                // A placement that already has the derived id is not re-keyed or queued, so a
                // repeated run sends nothing for it.
                if (placement.placement_id != automatic_id) {
                    if (rows == PlacementRows::Boxes) {
                        VANTAREL_TRY(
                            storage::rekey_box_to_automatic_placement(c, placement.placement_id, automatic_id));
                        VANTAREL_TRY(enqueue_outbox_entry(c, "box", placement.placement_id, true, now));
                        VANTAREL_TRY(enqueue_outbox_entry(c, "box", automatic_id, false, now));
                    } else {
                        // A poster keeps its row id and only its placement changes, so it is
                        // queued under that row id, while the old placement id is queued as a box.
                        VANTAREL_TRY(storage::move_poster_to_automatic_placement(c, placement.row_id, automatic_id));
                        VANTAREL_TRY(enqueue_outbox_entry(c, "box", placement.placement_id, true, now));
                        VANTAREL_TRY(enqueue_outbox_entry(c, "source_wall_poster", placement.row_id, false, now));
                    }
                    continue;
                }
            }
            VANTAREL_TRY(storage::set_placement_kind(c, rows, placement.row_id, kind));
        }
    }
    return {};
}

}  // namespace

Result<void> repair_portable_sources(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                     const std::vector<PortableSourceRepair>& repairs) {
    return in_portable_apply_transaction(pool, [&](Connection& c) -> Result<void> {
        const std::int64_t now = util::utc_now_millis();
        // A set, so several old ids folded onto one source lead to a single placement repair for
        // it.
        std::set<std::string, std::less<>> canonical_ids;
        for (const PortableSourceRepair& repair : repairs) {
            canonical_ids.insert(repair.canonical_source_id);
            // Aliases are recorded even when the two ids are equal; only the re-keying is skipped
            // then.
            VANTAREL_TRY(storage::record_repaired_source_aliases(c, repair.old_source_id, repair.canonical_source_id,
                                                                 repair.relative_path_key, now));
            if (repair.old_source_id == repair.canonical_source_id) continue;
            VANTAREL_TRY(rekey_source(c, repair.old_source_id, repair.canonical_source_id, now));
        }
        reached_application_step(ApplicationStep::SourcesRekeyed);
        // Placements wait until all sources are re-keyed, because one canonical source may have
        // gathered placements from several old ids and the automatic one must be picked among all
        // of them.
        for (const std::string& source : canonical_ids) VANTAREL_TRY(repair_placements(c, workspace, source, now));
        reached_application_step(ApplicationStep::PlacementsRepaired);
        return {};
    });
}

}  // namespace vantarel::portable::sync
