#include "portable/sync/sync_cycle.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "portable/device_presence.hpp"
#include "portable/sync/change_application.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/change_publication.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/sync/contested_places.hpp"
#include "portable/sync/gap_recovery.hpp"
#include "portable/sync/history_compaction.hpp"
#include "portable/sync/sync_state_opening.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
using records::WorkspaceSyncState;

// (device, sequence, operation id) of every applied envelope.
Result<std::set<std::tuple<std::string, std::uint64_t, std::string>>> applied_names(storage::DatabasePool& pool) {
    std::set<std::tuple<std::string, std::uint64_t, std::string>> out;
    for (storage::AppliedOperationRow& row : VANTAREL_TRY(storage::list_applied_operations(pool)))
        out.emplace(std::move(row.device_id), static_cast<std::uint64_t>(row.sequence), std::move(row.operation_id));
    return out;
}

struct ChangeFileSelection {
    std::vector<fs::path> to_read;     // by device folder, then name
    std::uint64_t applied_unread = 0;  // names already recorded as applied
};

// Every name is listed; those already applied are not read again, and of the rest at most 2,048 are
// taken by turns from each device's lowest sequences, so that no device's backlog, and no order of
// enumeration, can keep another device's changes out of every cycle.
Result<ChangeFileSelection> select_change_files(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    const std::vector<fs::path> every = VANTAREL_TRY(list_every_change_file(workspace));
    const auto applied = VANTAREL_TRY(applied_names(pool));
    ChangeFileSelection out;
    std::map<std::string, std::vector<fs::path>> by_device;
    for (const fs::path& path : every) {
        const auto [device, name] = change_file_folder_and_name(path);
        const std::optional<std::uint64_t> sequence = sequence_of_file_name(name);
        if (sequence && applied.contains({std::string(device), *sequence, std::string(name.substr(21, 36))})) {
            ++out.applied_unread;
            continue;
        }
        by_device[std::string(device)].push_back(path);
    }
    for (auto& [device, paths] : by_device) std::sort(paths.begin(), paths.end(), change_file_listed_before);
    for (std::size_t turn = 0; out.to_read.size() < kMaxListedChangeFiles; ++turn) {
        bool any = false;
        for (auto& [device, paths] : by_device) {
            if (turn >= paths.size() || out.to_read.size() >= kMaxListedChangeFiles) continue;
            out.to_read.push_back(paths[turn]);
            any = true;
        }
        if (!any) break;
    }
    std::sort(out.to_read.begin(), out.to_read.end(), change_file_listed_before);
    return out;
}

// Envelopes read for ordering are kept for their passes up to this many bytes of files; a file past it is
// read again when its turn comes, so that a folder of large files cannot take the memory of all of them.
constexpr std::size_t kKeptChangeFileBytes = 16 * 1024 * 1024;

// One file of a pass: its path and, unless it was over the budget, what its one read gave.
struct PassFile {
    fs::path path;
    std::optional<Result<std::optional<CheckedChangeFile>>> read;
};

// An envelope's Lamport clock is greater than that of every change it has seen, so in that order each
// envelope comes after those it waits for, and one pass applies a chain of devices answering each other
// instead of one link per pass over all the waiting files. A file that cannot be read keeps its place at
// the end, where taking it in reports it.
std::vector<PassFile> in_causal_order(const ActiveWorkspaceLayout& workspace, std::vector<fs::path> paths) {
    struct Keyed {
        bool unreadable;
        std::uint64_t lamport;
        std::string device;
        std::uint64_t sequence;
        std::size_t index;
    };
    std::vector<PassFile> files;
    std::vector<Keyed> keys;
    files.reserve(paths.size());
    keys.reserve(paths.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Result<std::optional<CheckedChangeFile>> read = read_change_file(workspace, paths[i]);
        if (read && *read) {
            const records::workspace::ChangeEnvelope& envelope = (*read)->envelope;
            keys.push_back({false, envelope.lamport_clock, envelope.device_id, envelope.sequence, i});
            kept += (*read)->bytes;
        } else {
            keys.push_back({true, 0, std::string(), 0, i});
        }
        PassFile file{std::move(paths[i]), std::nullopt};
        if (kept <= kKeptChangeFileBytes) file.read.emplace(std::move(read));
        files.push_back(std::move(file));
    }
    std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.unreadable, a.lamport, a.device, a.sequence, a.index) <
               std::tie(b.unreadable, b.lamport, b.device, b.sequence, b.index);
    });
    std::vector<PassFile> out;
    out.reserve(files.size());
    for (const Keyed& key : keys) out.push_back(std::move(files[key.index]));
    return out;
}

// A failed read ends the cycle, so its error is handed on.
Result<ChangeFileOutcome> take_in(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace, PassFile& file) {
    if (!file.read) return take_in_change_file(pool, workspace, file.path);
    if (!*file.read) return Unexpected(std::move(*file.read).error());
    if (!**file.read) {
        report_rejected_change_file(workspace, file.path);
        return ChangeFileOutcome::Rejected;
    }
    return take_in_change_file(pool, workspace, ***file.read);
}

// The envelopes of the files that wait, read again where the pass did not keep them.
std::vector<records::workspace::ChangeEnvelope> waiting_envelopes(const ActiveWorkspaceLayout& workspace,
                                                                  const std::vector<PassFile>& waiting) {
    std::vector<records::workspace::ChangeEnvelope> out;
    for (const PassFile& file : waiting) {
        if (file.read && *file.read && **file.read) {
            out.push_back((***file.read).envelope);
            continue;
        }
        auto read = read_change_file(workspace, file.path);
        if (read && *read) out.push_back(std::move((*read)->envelope));
    }
    return out;
}

// What the status names while changes are missing: the first of them, by device id.
std::optional<records::WorkspaceSyncWaitDto> first_wait(const ActiveWorkspaceLayout& workspace,
                                                        const std::vector<MissingChanges>& missing) {
    if (missing.empty()) return std::nullopt;
    const MissingChanges& first = missing.front();
    return records::WorkspaceSyncWaitDto{
        first.device_id, read_device_name(workspace, first.device_id, util::utc_now_millis()), first.first, 0};
}

}  // namespace

Result<records::PortableSyncResultDto> apply_incoming_changes(storage::DatabasePool& pool,
                                                              const ActiveWorkspaceLayout& workspace,
                                                              const std::function<void()>& envelope_committed) {
    VANTAREL_TRY(prepare_workspace_metadata_layout(workspace.managed_root, workspace.device_id));
    const records::workspace::WorkspaceManifest manifest =
        VANTAREL_TRY(read_workspace_manifest(workspace.managed_root));
    if (manifest.workspace_id != workspace.workspace_id) {
        VANTAREL_TRY(storage::write_portable_sync_status(pool, WorkspaceSyncState::WorkspaceMetadataIsInvalid,
                                                         std::string("workspace_id")));
        return fail(ErrorKind::WorkspaceIdentityMismatch);
    }
    VANTAREL_TRY(storage::write_portable_sync_status(pool, WorkspaceSyncState::PublishingChanges, std::nullopt));
    // Taken before this cycle publishes: a device coming back after the window publishes first.
    const bool away = VANTAREL_TRY(away_past_retention_window(pool, workspace));
    const PublicationOutcome publication = VANTAREL_TRY(publish_local_changes(pool, workspace));

    VANTAREL_TRY(storage::write_portable_sync_status(pool, WorkspaceSyncState::ApplyingChanges, std::nullopt));
    ChangeFileSelection selection = VANTAREL_TRY(select_change_files(pool, workspace));
    std::vector<PassFile> pass = in_causal_order(workspace, std::move(selection.to_read));
    std::uint64_t applied = 0;
    std::uint64_t skipped = selection.applied_unread;
    bool rejected_seen = false;
    bool conflict_seen = publication.sequence_conflict;
    std::vector<PassFile> waiting;
    for (;;) {
        bool progress = false;
        for (PassFile& file : pass) {
            const ChangeFileOutcome outcome = VANTAREL_TRY(take_in(pool, workspace, file));
            switch (outcome) {
            case ChangeFileOutcome::Applied:
                if (envelope_committed) envelope_committed();
                ++applied;
                progress = true;
                break;
            case ChangeFileOutcome::Waiting: waiting.push_back(std::move(file)); break;
            case ChangeFileOutcome::Rejected:
                rejected_seen = true;
                ++skipped;
                break;
            case ChangeFileOutcome::InConflict:
                conflict_seen = true;
                ++skipped;
                break;
            case ChangeFileOutcome::AlreadyApplied:
            case ChangeFileOutcome::Ready: ++skipped; break;
            }
        }
        if (waiting.empty() || !progress) break;
        pass = std::move(waiting);
        waiting.clear();
    }
    const std::uint64_t waiting_count = waiting.size();
    // Waiting for changes that are gone: a checkpoint that covers them takes their place, and a cycle
    // from there applies what came after it (the gap is closed then, so it does not start again). Only
    // once this device's own changes are out, so that its outbox is not what the merge meets.
    std::vector<MissingChanges> missing;
    if (waiting_count > 0)
        missing = VANTAREL_TRY(find_missing_changes(pool, workspace, waiting_envelopes(workspace, waiting)));
    VANTAREL_TRY(storage::record_portable_sync_wait(pool, first_wait(workspace, missing)));
    if (waiting_count > 0 && publication.drained &&
        (VANTAREL_TRY(reseed_if_left_behind(pool, workspace, away)) ||
         VANTAREL_TRY(recover_from_covering_checkpoint(pool, workspace, missing)))) {
        records::PortableSyncResultDto again =
            VANTAREL_TRY(apply_incoming_changes(pool, workspace, envelope_committed));
        again.published_operations += publication.published;
        again.applied_operations += applied;
        return again;
    }
    skipped += waiting_count;

    // Rows that lost their places come back where they win them again.
    VANTAREL_TRY(restore_displaced_rows(pool, workspace));

    VANTAREL_TRY(take_in_peer_checkpoints(pool, workspace));
    VANTAREL_TRY(write_workspace_checkpoint(pool, workspace, false));
    VANTAREL_TRY(compact_history(pool, workspace));
    const storage::SyncAttentionCounts attention = VANTAREL_TRY(storage::count_sync_attention(pool));
    const std::int64_t unresolved = attention.unresolved_conflicts;
    const std::int64_t unavailable = attention.unavailable_sources;
    const std::optional<std::string> waiting_code =
        waiting_count > 0 ? std::optional<std::string>("waiting_for_dependencies") : std::nullopt;
    WorkspaceSyncState status = WorkspaceSyncState::PublishingChanges;
    std::optional<std::string> code;
    if (rejected_seen) {
        status = WorkspaceSyncState::WorkspaceMetadataIsInvalid;
        code = "invalid_change";
    } else if (conflict_seen) {
        status = WorkspaceSyncState::ConflictRequiresAttention;
        code = "sequence_conflict";
    } else if (unresolved > 0) {
        status = WorkspaceSyncState::ConflictRequiresAttention;
        code = waiting_code;
    } else if (unavailable > 0) {
        status = WorkspaceSyncState::WaitingForLocallyAvailableFiles;
        code = waiting_code;
    } else if (waiting_count > 0) {
        status = WorkspaceSyncState::ApplyingChanges;
        code = waiting_code;
    } else if (publication.drained) {
        status = WorkspaceSyncState::UpToDate;
    }
    VANTAREL_TRY(storage::write_portable_sync_status(pool, status, code));

    records::PortableSyncResultDto result;
    result.workspace = VANTAREL_TRY(storage::read_portable_sync_status(pool, workspace));
    result.published_operations = publication.published;
    result.applied_operations = applied;
    result.skipped_records = skipped;
    return result;
}

}  // namespace vantarel::portable::sync
