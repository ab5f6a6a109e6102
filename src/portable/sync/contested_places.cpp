/*
 * Settles which entity keeps a place that only one row can hold, such as a unique column value or
 * a poster face, when more than one entity wants it. A claim gathers the present holders, weighs
 * the incoming version against each holder's stored version, and removes either the incoming row
 * or the holders it beat. An upsert that fails because its parent row is gone is rolled back to a
 * savepoint and its older row is removed. A later pass retries the displaced versions under the
 * version they were stored with. The claim opens no transaction of its own, so its deletions and
 * conflict records hold together only within the caller's.
 */
#include "portable/sync/contested_places.hpp"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "json/writer.hpp"
#include "portable/sync/apply_transaction.hpp"
#include "portable/sync/box_placement_intents.hpp"
#include "portable/sync/change_application.hpp"
#include "portable/sync/entity_kinds.hpp"
#include "portable/sync/entity_payload_reader.hpp"
#include "portable/sync/entity_versions.hpp"
#include "portable/sync/incoming_merge.hpp"
#include "portable/sync/invalid_metadata.hpp"
#include "portable/sync/merge_rule.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/sync_state.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;

using Holder = std::pair<std::string, std::string>;  // entity kind, entity id

// Collects the entities whose rows stand on a place the payload asks for, first by the table's
// unique rules, then by poster faces. A set, because one row can clash under two rules and must be
// contested only once.
Result<std::set<Holder>> holders_of(storage::Connection& connection, const EntityKindInfo& info,
                                    std::string_view entity_id, const json::Value& payload) {
    std::set<Holder> holders;
    auto text = json::to_canonical(payload);
    if (!text) return invalid_metadata();
    for (const std::vector<std::string>& rule : VANTAREL_TRY(storage::read_unique_rules(connection, info.table))) {
        // A null or absent column takes part in no unique clash, as SQL holds nulls to be
        // distinct; a rule over two columns with one of them null is therefore skipped whole.
        bool complete = true;
        for (const std::string& column : rule) {
            const json::Value* member = payload.find(column);
            if (member == nullptr || member->is_null()) complete = false;
        }
        if (!complete) continue;
        for (std::string& id : VANTAREL_TRY(storage::find_rows_holding(connection, info.table, rule, *text, entity_id)))
            holders.emplace(std::string(info.kind), std::move(id));
    }
    const json::Value* faces = payload.find("faces");
    if (info.poster_owner && faces != nullptr && faces->is_array()) {
        for (const json::Value& face : faces->as_array()) {
            const json::Value* segment = face.is_object() ? face.find("segmentId") : nullptr;
            const json::Value* side = face.is_object() ? face.find("side") : nullptr;
            // A face without a text segment and side names no place, so it is passed over here
            // rather than refused.
            if (segment == nullptr || side == nullptr || !segment->is_string() || !side->is_string()) continue;
            for (storage::PosterFaceHolder& holder : VANTAREL_TRY(storage::find_poster_face_holders(
                     connection, segment->as_string(), side->as_string(), *info.poster_owner, entity_id))) {
                // The holder may be a poster of another kind than the payload's, so its kind comes
                // from its own owner column; an owner that maps to no kind means the stored row
                // cannot be named.
                const EntityKindInfo* owner = find_poster_kind(holder.poster_owner);
                if (owner == nullptr) return fail(ErrorKind::CorruptData);
                holders.emplace(std::string(owner->kind), std::move(holder.poster_id));
            }
        }
    }
    return holders;
}

// The outcome against one holder. The default, both flags false, leaves the holder in place and
// records no conflict; the flags are independent, as either side can win with or without one.
struct Contest {
    bool incoming_wins = false;
    bool conflict = false;
    std::string holder_operation;
    std::optional<std::string> holder_payload;  // none for a deletion
};

Result<Contest> contest_with(storage::Connection& connection, const EntityVersion& incoming, const Holder& holder) {
    // A holder with a change still to publish keeps its place: that change will have seen this version.
    if (VANTAREL_TRY(storage::has_outbox_entry(connection, holder.first, holder.second))) return Contest{};
    std::optional<storage::StoredEntityVersion> row =
        VANTAREL_TRY(storage::find_entity_version(connection, holder.first, holder.second));
    // A holder without a stored version has nothing to compare, so it stays and the incoming row
    // yields silently.
    if (!row) return Contest{};
    const EntityVersion stored =
        VANTAREL_TRY(stored_version(row->lamport_clock, row->device_id, row->operation_id, row->vector_clock_json));
    Contest contest;
    contest.holder_operation = std::move(row->operation_id);
    if (!row->tombstone) contest.holder_payload = std::move(row->payload_json);
    // The stored version goes first and the incoming one second: Apply means that the incoming row
    // wins, Ignore that the holder stays.
    switch (decide_merge(stored, incoming)) {
    case MergeDecision::Ignore: break;
    case MergeDecision::Apply: contest.incoming_wins = true; break;
    case MergeDecision::ApplyWithConflict:
        contest.incoming_wins = true;
        contest.conflict = true;
        break;
    case MergeDecision::KeepWithConflict: contest.conflict = true; break;
    }
    return contest;
}

}  // namespace

Result<PlaceClaim> claim_contested_places(storage::Connection& connection, const ws::ChangeEnvelope& claimant,
                                          std::string_view kind, std::string_view entity_id,
                                          const json::Value& payload) {
    const EntityKindInfo* info = find_entity_kind(kind);
    if (info == nullptr || !payload.is_object()) return invalid_metadata();
    const std::set<Holder> holders = VANTAREL_TRY(holders_of(connection, *info, entity_id, payload));
    // Nobody stands on the wanted places, so nothing is written.
    if (holders.empty()) return PlaceClaim::Taken;

    const EntityVersion incoming = envelope_version(claimant);
    // The pointers refer to elements of the set above, which is const and outlives this list.
    std::vector<std::pair<const Holder*, Contest>> losers;
    // The incoming row must beat every holder, so deletions wait until all are weighed. With
    // holders A and B, where A loses but B stays, the return below leaves A untouched; deleting A
    // at once would empty its place for a row that is itself removed.
    for (const Holder& holder : holders) {
        Contest contest = VANTAREL_TRY(contest_with(connection, incoming, holder));
        if (contest.incoming_wins) {
            losers.emplace_back(&holder, std::move(contest));
            continue;
        }
        // The incoming row loses its place: it is removed where it stands here as everywhere else.
        if (contest.conflict) {
            auto losing = json::to_canonical(payload);
            if (!losing) return fail(ErrorKind::CorruptData);
            // The winning operation comes before the losing one, followed by the loser's payload;
            // the call for beaten holders below swaps the two operations accordingly.
            VANTAREL_TRY(record_sync_conflict(connection, kind, entity_id, contest.holder_operation,
                                              claimant.operation_id, *losing));
        }
        VANTAREL_TRY(delete_portable_entity_rows(connection, kind, entity_id));
        return PlaceClaim::Displaced;
    }
    for (const auto& [holder, contest] : losers) {
        if (contest.conflict)
            VANTAREL_TRY(record_sync_conflict(connection, holder->first, holder->second, claimant.operation_id,
                                              contest.holder_operation, contest.holder_payload));
        VANTAREL_TRY(delete_portable_entity_rows(connection, holder->first, holder->second));
    }
    return PlaceClaim::Taken;
}

namespace {

// Runs `apply` under a savepoint: what it wrote stays on success, and goes on failure.
template <class F>
Result<void> in_savepoint(storage::Connection& connection, F&& apply) {
    // ROLLBACK TO undoes the writes but leaves the savepoint open, so RELEASE follows on both
    // paths. If one of these steps fails, its error is returned instead of the result of the
    // applied work.
    VANTAREL_TRY(storage::savepoint_step(connection, "SAVEPOINT contested_row"));
    auto done = apply();
    if (!done) VANTAREL_TRY(storage::savepoint_step(connection, "ROLLBACK TO contested_row"));
    VANTAREL_TRY(storage::savepoint_step(connection, "RELEASE contested_row"));
    return done;
}

}  // namespace

namespace {

// Whether a row the payload refers to is gone here although its entity is known: deleted or displaced by
// another device's change. A reference to an entity no device ever sent is not.
Result<bool> parent_gone(storage::Connection& connection, std::string_view kind, const json::Value& payload) {
    const EntityKindInfo* info = find_entity_kind(kind);
    // For an unknown kind the answer is no, so the caller passes on the original foreign key
    // failure.
    if (info == nullptr) return false;
    for (const storage::ForeignKey& key : VANTAREL_TRY(storage::read_foreign_keys(connection, info->table))) {
        const json::Value* member = payload.find(key.column);
        // A null reference points at no parent and cannot have caused the failure.
        if (member == nullptr || !member->is_string()) continue;
        for (const EntityKindInfo& parent : entity_kinds()) {
            if (parent.table != key.parent_table) continue;
            // A missing row alone is not enough: only a stored version of the parent shows that
            // the entity was known here.
            if (VANTAREL_TRY(storage::entity_row_exists(connection, parent.table, member->as_string()))) continue;
            if (VANTAREL_TRY(storage::find_entity_version(connection, parent.kind, member->as_string()))) return true;
        }
    }
    return false;
}

}  // namespace

Result<void> apply_upsert_or_keep_aside(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                        const ws::ChangeEnvelope& claimant, std::string_view kind,
                                        std::string_view entity_id, const json::Value& payload) {
    auto applied = in_savepoint(
        connection, [&] { return apply_incoming_upsert(connection, workspace, kind, entity_id, payload, &claimant); });
    // Only a foreign key failure can be turned into success below; any other error goes back as it
    // is, with the upsert's writes already undone by the savepoint.
    if (applied || !is_foreign_key_failure(applied.error()) || !payload.is_object()) return applied;
    if (!VANTAREL_TRY(parent_gone(connection, kind, payload))) return applied;
    // Its older row is superseded all the same.
    return delete_portable_entity_rows(connection, kind, entity_id);
}

namespace {

// The kinds whose rows can lose a place: boxes have their own placement, sources and the settings rows
// hold none.
Result<std::vector<const EntityKindInfo*>> kinds_holding_places(storage::Connection& connection) {
    // The pointers refer to the elements of entity_kinds(), not to copies. Poster kinds count even
    // without a unique rule, because their faces are contested separately.
    std::vector<const EntityKindInfo*> kinds;
    for (const EntityKindInfo& info : entity_kinds()) {
        if (info.kind == "box" || info.kind == "source" || info.single_row) continue;
        if (info.poster_owner || !VANTAREL_TRY(storage::read_unique_rules(connection, info.table)).empty())
            kinds.push_back(&info);
    }
    return kinds;
}

// Stops at the first kind with a displaced version.
Result<bool> any_displaced(storage::Connection& connection) {
    for (const EntityKindInfo* info : VANTAREL_TRY(kinds_holding_places(connection)))
        if (!VANTAREL_TRY(storage::find_displaced_versions(connection, info->kind, info->table)).empty()) return true;
    return false;
}

// Makes one pass in the order of entity_kinds(). A row that still cannot stand is left for a later
// call, even if something it waits for is restored further on in the same pass.
Result<void> restore_displaced(storage::Connection& connection, const ActiveWorkspaceLayout& workspace) {
    for (const EntityKindInfo* info : VANTAREL_TRY(kinds_holding_places(connection))) {
        for (storage::DisplacedVersion& displaced :
             VANTAREL_TRY(storage::find_displaced_versions(connection, info->kind, info->table))) {
            const EntityVersion version =
                VANTAREL_TRY(stored_version(displaced.version.lamport_clock, displaced.version.device_id,
                                            displaced.version.operation_id, displaced.version.vector_clock_json));
            // Carries the stored device, clock, and operation, so the row competes with its
            // original version and gains no advantage from being retried.
            ws::ChangeEnvelope claimant;
            claimant.device_id = version.key.device_id;
            claimant.lamport_clock = version.key.lamport_clock;
            claimant.operation_id = version.key.operation_id;
            claimant.vector_clock = version.clock;
            const json::Document payload = VANTAREL_TRY(parse_payload_json(*displaced.version.payload_json));
            // Each row has its own savepoint, so one that fails leaves no partial writes and does
            // not undo those restored before it.
            auto restored = in_savepoint(connection, [&] {
                return apply_incoming_upsert(connection, workspace, info->kind, displaced.entity_id, payload.root(),
                                             &claimant);
            });
            if (restored) continue;
            const CoreError& error = restored.error();
            // These failures mean that the row does not fit yet, and the loop moves on; any other
            // error ends the pass and is returned.
            const bool not_yet = error.kind() == ErrorKind::PortableWorkspaceDependencyPending ||
                                 error.kind() == ErrorKind::InvalidWorkspaceMetadata ||
                                 error.kind() == ErrorKind::PortableWorkspaceLimitExceeded ||
                                 is_constraint_failure(error);
            if (!not_yet) return Unexpected(std::move(restored).error());
        }
    }
    return {};
}

}  // namespace

Result<void> restore_displaced_rows(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    // Looks first without a write transaction, so that a call with nothing to restore does not
    // take the write lock.
    if (!VANTAREL_TRY(storage::run_on_pool(pool, any_displaced))) return {};
    // The displaced versions are read again inside this transaction, since the database may have
    // changed after the check above.
    return storage::run_in_immediate_transaction(pool, [&](storage::Connection& connection) -> Result<void> {
        return in_portable_apply_bracket(connection,
                                         [&](storage::Connection& c) { return restore_displaced(c, workspace); });
    });
}

}  // namespace vantarel::portable::sync
