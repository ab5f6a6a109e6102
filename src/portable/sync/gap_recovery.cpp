#include "portable/sync/gap_recovery.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "diagnostics/service.hpp"
#include "portable/envelope_checks.hpp"
#include "portable/sync/apply_transaction.hpp"
#include "portable/sync/box_placement_intents.hpp"
#include "portable/sync/change_application.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/sync/device_clocks.hpp"
#include "portable/sync/merge_rule.hpp"
#include "portable/sync/source_aliases.hpp"
#include "portable/sync/sync_state_opening.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/sync_state.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using storage::Connection;

constexpr std::string_view kRecoveryContext = "portable_workspace.gap_recovery";

// A checkpoint covers the missing changes when its writer had taken in every one of them and everything
// this database has taken in. Then every version here is one the writer had seen: an entity it no longer
// holds was deleted, and the one it holds won, exactly as this database would decide with all the files;
// a writer that had not seen a version here could not tell a deletion concurrent with it from an entity
// it never had.
bool covers(const ws::VectorClock& clock, const ws::VectorClock& held, const std::vector<MissingChanges>& missing) {
    return clock_within(held, clock) && std::all_of(missing.begin(), missing.end(), [&](const MissingChanges& m) {
               return clock_entry(clock, m.device_id) >= m.last;
           });
}

// The single-row kinds are never deleted.
bool deletable_kind(std::string_view kind) { return kind != "preferences" && kind != "incoming"; }

// The checkpoint's versions that this database has not merged yet, and the deletions of the live
// versions its writer had seen and no longer holds, each in the envelope it enters the merge with.
Result<std::vector<ws::ChangeEnvelope>> recovery_envelopes(Connection& c, const ActiveWorkspaceLayout& workspace,
                                                           const ws::WorkspaceCheckpoint& checkpoint,
                                                           std::uint64_t& highest_lamport) {
    std::vector<ws::ChangeEnvelope> out;
    std::set<std::pair<std::string_view, std::string_view>> held;
    for (const ws::CheckpointEntity& entity : checkpoint.entities) {
        held.emplace(entity.entity_kind, entity.entity_id);
        highest_lamport = std::max(highest_lamport, entity.lamport_clock);
        const auto stored = VANTAREL_TRY(storage::find_entity_version(c, entity.entity_kind, entity.entity_id));
        ws::ChangeEnvelope envelope = checkpoint_entity_envelope(
            workspace, checkpoint, entity,
            ws::EntityMutation{ws::MutationKind::Upsert, entity.entity_kind, entity.entity_id, entity.payload});
        if (stored) {
            const EntityVersion here = VANTAREL_TRY(stored_version(stored->lamport_clock, stored->device_id,
                                                                   stored->operation_id, stored->vector_clock_json));
            // Every version here lies within the checkpoint's clock, which is all the checkpoint says of
            // its own versions' clocks: where the two are equal the keys decide, and the version here
            // winning is no conflict (the writer had it and chose). The same version again changes nothing.
            if (here.key == envelope_version(envelope).key) continue;
            const MergeDecision decision = decide_merge(here, envelope_version(envelope));
            if (decision == MergeDecision::Ignore || decision == MergeDecision::KeepWithConflict) continue;
        }
        out.push_back(std::move(envelope));
    }
    std::vector<storage::LiveEntityVersion> gone;
    VANTAREL_TRY(storage::read_live_entity_versions(c, [&](storage::LiveEntityVersion&& row) -> Result<void> {
        if (deletable_kind(row.entity_kind) && !held.contains({row.entity_kind, row.entity_id}))
            gone.push_back(std::move(row));
        return {};
    }));
    for (storage::LiveEntityVersion& row : gone) {
        const auto stored = VANTAREL_TRY(storage::find_entity_version(c, row.entity_kind, row.entity_id));
        if (!stored) continue;
        const EntityVersion here = VANTAREL_TRY(
            stored_version(stored->lamport_clock, stored->device_id, stored->operation_id, stored->vector_clock_json));
        // A version the writer had not seen is not its to delete.
        if (!clock_within(here.clock, checkpoint.vector_clock)) continue;
        // The deletion came after the version it deleted: its key is at least one past that version's.
        const ws::CheckpointEntity deletion{row.entity_kind,      row.entity_id,
                                            json::Tree(),         here.key.lamport_clock + 1,
                                            checkpoint.device_id, checkpoint.checkpoint_id};
        highest_lamport = std::max(highest_lamport, deletion.lamport_clock);
        out.push_back(checkpoint_entity_envelope(
            workspace, checkpoint, deletion,
            ws::EntityMutation{ws::MutationKind::Tombstone, row.entity_kind, row.entity_id, std::nullopt}));
    }
    std::stable_sort(out.begin(), out.end(), [](const ws::ChangeEnvelope& a, const ws::ChangeEnvelope& b) {
        return mutation_application_key(a.mutations.front()) < mutation_application_key(b.mutations.front());
    });
    return out;
}

struct RecoveryCounts {
    std::size_t merged = 0;
    std::size_t deleted = 0;
};

// The checkpoint holds everything this database holds and more, so after the merge this database holds
// what the checkpoint says of every device; its own unpublished edits would meet the merge, so with any
// in the outbox nothing is done this time (PortableWorkspaceDependencyPending).
Result<RecoveryCounts> merge_checkpoint(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                        const ws::WorkspaceCheckpoint& checkpoint) {
    const BoxIdSet automatic = checkpoint_automatic_placements(checkpoint.entities);
    return in_portable_apply_transaction(pool, [&](Connection& c) -> Result<RecoveryCounts> {
        if (VANTAREL_TRY(storage::count_outbox_entries(c)) != 0)
            return fail(ErrorKind::PortableWorkspaceDependencyPending);
        std::uint64_t highest_lamport = 0;
        const std::vector<ws::ChangeEnvelope> envelopes =
            VANTAREL_TRY(recovery_envelopes(c, workspace, checkpoint, highest_lamport));
        RecoveryCounts counts;
        RoomSet rooms;
        for (const ws::ChangeEnvelope& envelope : envelopes) {
            const IncomingMutationScope scope{workspace, envelope, automatic, &rooms};
            VANTAREL_TRY(reconcile_source_aliases(c, scope, envelope.mutations.front()));
            ++(envelope.mutations.front().kind == ws::MutationKind::Tombstone ? counts.deleted : counts.merged);
        }
        for (const std::string& room : rooms) VANTAREL_TRY(apply_box_placement_intents(c, room));
        for (const auto& [device, counter] : checkpoint.vector_clock)
            VANTAREL_TRY(raise_device_clock_to(c, device, counter));
        VANTAREL_TRY(raise_own_lamport_clock_to(c, highest_lamport));
        return counts;
    });
}

std::string describe(const std::vector<MissingChanges>& missing) {
    std::string out;
    for (const MissingChanges& m : missing) {
        if (!out.empty()) out += ",";
        out += m.device_id + ":" + std::to_string(m.first) + "-" + std::to_string(m.last);
    }
    return out;
}

}  // namespace

Result<std::vector<MissingChanges>> find_missing_changes(storage::DatabasePool& pool,
                                                         const ActiveWorkspaceLayout& workspace,
                                                         const std::vector<ws::ChangeEnvelope>& waiting) {
    const ws::VectorClock held = VANTAREL_TRY(storage::run_on_pool(pool, load_device_clocks));
    ws::VectorClock needed;
    for (const ws::ChangeEnvelope& envelope : waiting)
        for (const auto& [device, sequence] : unmet_dependencies(envelope, held))
            if (device != workspace.device_id) needed[device] = std::max(needed[device], sequence);
    std::vector<MissingChanges> out;
    if (needed.empty()) return out;
    std::map<std::string, std::set<std::uint64_t>, std::less<>> listed;
    for (const fs::path& path : VANTAREL_TRY(list_every_change_file(workspace))) {
        const auto [device, name] = change_file_folder_and_name(path);
        if (const auto sequence = sequence_of_file_name(name)) listed[std::string(device)].insert(*sequence);
    }
    for (const auto& [device, highest_needed] : needed) {
        const std::uint64_t next = clock_entry(held, device) + 1;
        const auto& names = listed[device];
        // The next change is there and waits itself: what it waits for is another device's gap.
        if (names.contains(next)) continue;
        const auto after = names.upper_bound(next);
        const std::uint64_t last = after == names.end() ? highest_needed : std::min(highest_needed, *after - 1);
        out.push_back({device, next, last});
    }
    return out;
}

Result<bool> recover_from_covering_checkpoint(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                              const std::vector<MissingChanges>& missing) {
    if (missing.empty()) return false;
    // What this database took in was there, and the waiting envelopes name the missing sequences: a
    // checkpoint may say it holds them although their files are gone.
    const ws::VectorClock held = VANTAREL_TRY(storage::run_on_pool(pool, load_device_clocks));
    ws::VectorClock reached = held;
    for (const MissingChanges& m : missing) reached[m.device_id] = std::max(reached[m.device_id], m.last);
    std::optional<ws::WorkspaceCheckpoint> best;
    CheckpointRank best_rank;
    VANTAREL_TRY(for_each_valid_checkpoint(workspace, reached, [&](ws::WorkspaceCheckpoint&& candidate) {
        if (!covers(candidate.vector_clock, held, missing)) return;
        CheckpointRank rank{checkpoint_clock_sum(candidate.vector_clock), candidate.device_id, candidate.checkpoint_id};
        if (best && !is_better_checkpoint_candidate(rank, best_rank)) return;
        best = std::move(candidate);
        best_rank = std::move(rank);
    }));
    if (!best) return false;
    const std::string details = "missing=" + describe(missing) + " checkpoint_device_id=" + best->device_id +
                                " checkpoint_sequence=" + std::to_string(best->sequence);
    auto merged = merge_checkpoint(pool, workspace, *best);
    if (!merged && merged.error().kind() == ErrorKind::PortableWorkspaceDependencyPending) return false;
    if (!merged) {
        // Content this database refuses stays refused on every later try: the envelopes keep waiting and
        // the status names what they wait for.
        if (merged.error().kind() == ErrorKind::Database && !is_constraint_failure(merged.error()))
            return Unexpected(std::move(merged).error());
        diagnostics::record_error_message(kRecoveryContext,
                                          "Changes missing from the workspace folder could not be taken from a "
                                          "checkpoint.",
                                          details + " error=" + merged.error().log_text(), diagnostics::Trace::Omitted);
        return false;
    }
    diagnostics::record_info_event(
        kRecoveryContext, "Changes missing from the workspace folder were taken from a checkpoint.",
        details + " merged=" + std::to_string(merged->merged) + " deleted=" + std::to_string(merged->deleted));
    return true;
}

}  // namespace vantarel::portable::sync
