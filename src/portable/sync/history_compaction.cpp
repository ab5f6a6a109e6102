#include "portable/sync/history_compaction.hpp"

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "portable/sync/change_files.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/sync/device_clocks.hpp"
#include "portable/workspace_documents.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using storage::Connection;

// A stored clock that does not read holds everything back.
ws::VectorClock stored_clock(std::string_view text) {
    auto clock = ws::read_vector_clock_text(text);
    return clock ? std::move(*clock) : ws::VectorClock{};
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The own change files at or below `floor`, oldest first, but the newest file of the folder.
std::vector<std::pair<std::uint64_t, std::string>> removable_own_files(const fs::path& folder, std::uint64_t floor) {
    std::vector<std::pair<std::uint64_t, std::string>> names;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get()))
        if (const auto sequence = sequence_of_file_name(entry->d_name)) names.emplace_back(*sequence, entry->d_name);
    std::sort(names.begin(), names.end());
    if (!names.empty()) names.pop_back();
    const auto beyond = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first > floor; });
    names.erase(beyond, names.end());
    return names;
}

// The least of this device's sequence that the newest checkpoint of each device covers: a device seeded
// from whichever of them it chooses finds every own change file after it. An older checkpoint is chosen
// only while a newer one has not reached a device yet; once it has, a device left behind starts again
// from it. None without a checkpoint.
std::optional<std::uint64_t> own_coverage(const ActiveWorkspaceLayout& workspace,
                                          const std::vector<CheckpointClock>& checkpoints) {
    std::map<std::string, const CheckpointClock*> newest;
    for (const CheckpointClock& checkpoint : checkpoints) {
        const CheckpointClock*& kept = newest[checkpoint.device_id];
        // A device that publishes nothing checkpoints under one sequence: the one that holds more is newer.
        if (kept == nullptr || std::pair(checkpoint.sequence, checkpoint_clock_sum(checkpoint.clock)) >
                                   std::pair(kept->sequence, checkpoint_clock_sum(kept->clock)))
            kept = &checkpoint;
    }
    std::optional<std::uint64_t> lowest;
    for (const auto& [device, checkpoint] : newest) {
        const std::uint64_t covered = clock_entry(checkpoint->clock, workspace.device_id);
        lowest = lowest ? std::min(*lowest, covered) : covered;
    }
    return lowest;
}

// The workspace's checkpoints as far as compaction needs them: their clocks when they are not the ones
// read last time (reading them costs as much as every checkpoint, listing their names next to nothing),
// and what they cover of this device's sequence.
struct CheckpointsSeen {
    std::optional<std::vector<CheckpointClock>> changed;
    std::optional<std::uint64_t> own_coverage;
};

Result<CheckpointsSeen> read_checkpoints_seen(const ActiveWorkspaceLayout& workspace) {
    struct ReadLast {
        std::vector<std::string> names;
        std::optional<std::uint64_t> own_coverage;
    };
    static std::mutex guard;
    static std::map<std::pair<std::string, std::string>, ReadLast> read_last;
    const std::pair<std::string, std::string> key{workspace.managed_root.string(), workspace.device_id};
    std::vector<std::string> names = list_checkpoint_file_names(workspace);
    {
        const std::lock_guard lock(guard);
        const auto at = read_last.find(key);
        if (at != read_last.end() && at->second.names == names) return CheckpointsSeen{{}, at->second.own_coverage};
    }
    CheckpointsSeen seen;
    seen.changed = VANTAREL_TRY(list_checkpoint_clocks(workspace));
    seen.own_coverage = own_coverage(workspace, *seen.changed);
    const std::lock_guard lock(guard);
    read_last.insert_or_assign(key, ReadLast{std::move(names), seen.own_coverage});
    return seen;
}

// The peer's stored clock with `clock` taken in; written, and the peer heard from now, when `heard` or
// when it tells something new.
Result<void> take_in_peer_clock(Connection& connection, const ActiveWorkspaceLayout& workspace,
                                const std::string& peer_id, const ws::VectorClock& clock, bool heard) {
    ws::VectorClock merged = clock;
    bool news = true;
    for (const storage::PeerPassedClock& peer :
         VANTAREL_TRY(storage::read_peer_passed_clocks(connection, workspace.device_id))) {
        if (peer.device_id != peer_id) continue;
        const ws::VectorClock stored = stored_clock(peer.vector_clock_json);
        for (const auto& [device, counter] : stored) merged[device] = std::max(merged[device], counter);
        news = merged != stored;
    }
    if (!news && !heard) return {};
    auto text = ws::vector_clock_to_canonical(merged);
    if (!text) return fail(ErrorKind::CorruptData);
    const std::uint64_t sequence = clock_entry(merged, peer_id);
    if (sequence > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    return storage::record_peer_passed_clock(connection, peer_id, static_cast<std::int64_t>(sequence), *text);
}

// A peer's checkpoint says what it had taken in when it wrote it; that counts as passed once this
// database holds every change of the peer up to it (one of them not yet here may still be older than
// what the others passed).
Result<void> take_in_checkpoints(Connection& connection, const ActiveWorkspaceLayout& workspace,
                                 const std::vector<CheckpointClock>& checkpoints) {
    const ws::VectorClock held = VANTAREL_TRY(load_device_clocks(connection));
    for (const CheckpointClock& checkpoint : checkpoints) {
        if (checkpoint.device_id == workspace.device_id) continue;
        if (clock_entry(held, checkpoint.device_id) < clock_entry(checkpoint.clock, checkpoint.device_id)) continue;
        VANTAREL_TRY(take_in_peer_clock(connection, workspace, checkpoint.device_id, checkpoint.clock, false));
    }
    return {};
}

// What the peers counted now (heard from within the retention window) have passed.
Result<std::vector<ws::VectorClock>> counted_peer_clocks(Connection& connection,
                                                         const ActiveWorkspaceLayout& workspace) {
    std::vector<ws::VectorClock> out;
    const std::int64_t now = util::utc_now_millis();
    for (const storage::PeerPassedClock& peer :
         VANTAREL_TRY(storage::read_peer_passed_clocks(connection, workspace.device_id)))
        if (now - peer.seen_at <= kDeviceRetentionMillis) out.push_back(stored_clock(peer.vector_clock_json));
    return out;
}

Result<std::size_t> remove_passed_own_files(const ActiveWorkspaceLayout& workspace, std::uint64_t applied_everywhere,
                                            std::optional<std::uint64_t> covered) {
    if (!covered) return 0;
    const fs::path folder = metadata_root_of(workspace.managed_root) / "changes" / workspace.device_id;
    std::size_t removed = 0;
    for (const auto& [sequence, name] : removable_own_files(folder, std::min(applied_everywhere, *covered))) {
        if (removed == kChangeFilesRemovedPerCycle) break;
        std::error_code ignored;
        if (fs::remove(folder / name, ignored)) ++removed;
    }
    return removed;
}

}  // namespace

Result<ws::VectorClock> read_passed_horizon(Connection& connection, const ActiveWorkspaceLayout& workspace,
                                            const std::vector<std::string>& device_folders) {
    ws::VectorClock horizon = VANTAREL_TRY(load_device_clocks(connection));
    for (const std::string& device : device_folders)
        if (device != workspace.device_id) VANTAREL_TRY(storage::note_peer_device(connection, device));
    for (const ws::VectorClock& clock : VANTAREL_TRY(counted_peer_clocks(connection, workspace)))
        for (auto& [device, counter] : horizon) counter = std::min(counter, clock_entry(clock, device));
    return horizon;
}

Result<std::optional<std::uint64_t>> own_sequence_passed_by_peers(Connection& connection,
                                                                  const ActiveWorkspaceLayout& workspace) {
    std::optional<std::uint64_t> passed;
    for (const ws::VectorClock& clock : VANTAREL_TRY(counted_peer_clocks(connection, workspace))) {
        const std::uint64_t entry = clock_entry(clock, workspace.device_id);
        passed = passed ? std::min(*passed, entry) : entry;
    }
    return passed;
}

Result<void> note_applied_peer_envelope(Connection& connection, const ActiveWorkspaceLayout& workspace,
                                        const ws::ChangeEnvelope& envelope) {
    if (envelope.device_id == workspace.device_id) return {};
    return take_in_peer_clock(connection, workspace, envelope.device_id, envelope.vector_clock, true);
}

Result<void> take_in_peer_checkpoints(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    const CheckpointsSeen checkpoints = VANTAREL_TRY(read_checkpoints_seen(workspace));
    if (!checkpoints.changed) return {};
    return storage::run_in_immediate_transaction(
        pool, [&](Connection& c) { return take_in_checkpoints(c, workspace, *checkpoints.changed); });
}

Result<CompactionOutcome> compact_history(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    const std::vector<std::string> folders = VANTAREL_TRY(list_change_device_folders(workspace));
    const CheckpointsSeen checkpoints = VANTAREL_TRY(read_checkpoints_seen(workspace));
    CompactionOutcome outcome;
    ws::VectorClock horizon;
    VANTAREL_TRY(storage::run_in_immediate_transaction(pool, [&](Connection& c) -> Result<void> {
        if (checkpoints.changed) VANTAREL_TRY(take_in_checkpoints(c, workspace, *checkpoints.changed));
        horizon = VANTAREL_TRY(read_passed_horizon(c, workspace, folders));
        std::vector<storage::HistoryDeletion> deletions = VANTAREL_TRY(storage::read_oldest_history_deletions(
            c, util::utc_now_millis() - kUnseenDeviceGraceMillis, kHistoryDeletionsPerCycle));
        std::erase_if(deletions, [&](const storage::HistoryDeletion& deletion) {
            if (!clock_within(stored_clock(deletion.vector_clock_json), horizon)) return true;
            return deletion.own_alias_clock_json &&
                   !clock_within(stored_clock(*deletion.own_alias_clock_json), horizon);
        });
        VANTAREL_TRY(storage::remove_history_deletions(c, deletions));
        outcome.history_rows_removed = deletions.size();
        return {};
    }));
    outcome.change_files_removed = VANTAREL_TRY(
        remove_passed_own_files(workspace, clock_entry(horizon, workspace.device_id), checkpoints.own_coverage));
    return outcome;
}

}  // namespace vantarel::portable::sync
