#pragma once
// Workspace checkpoints: the picture of every live synchronised entity as one device knows it at one of
// its sequence numbers, written into the device's checkpoint folder, so that a device joining later can
// start from it. Writing when due, verifying, choosing the best of all devices' checkpoints, and
// emptying the local tables before one is applied.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "records/workspace/checkpoint.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

inline constexpr std::size_t kMaxCheckpointEntities = 100'000;
inline constexpr std::size_t kMaxCheckpointFilesRead = 2048;
inline constexpr std::int64_t kCheckpointInterval = 100;
inline constexpr std::size_t kCheckpointFilesKept = 2;
// A checkpoint is also due once the change files it would let go weigh this share of it.
inline constexpr std::uintmax_t kCheckpointWeightShare = 4;

// Writes a checkpoint when forced, when the local sequence has grown by 100 since this device's last one,
// when 100 envelopes of any device were taken in since, or when the change files taken in since (at least
// 10 envelopes; its own only as far as every peer has passed them) weigh a quarter of the last one (before
// the first, of the live payloads); records it in portable_checkpoint_status, and then
// removes this device's older checkpoint files but the newest two.
Result<void> write_workspace_checkpoint(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                        bool force);

// InvalidWorkspaceMetadata, PortableWorkspaceLimitExceeded or the failure of a canonical-id check.
Result<void> verify_workspace_checkpoint(const records::workspace::WorkspaceCheckpoint& checkpoint,
                                         std::string_view expected_workspace_id);

// The best valid checkpoint of every device's folder, or none; Io only when a folder cannot be listed.
Result<std::optional<records::workspace::WorkspaceCheckpoint>> load_workspace_checkpoints(
    const ActiveWorkspaceLayout& workspace);

// Every valid checkpoint of every device's folder, up to the scan's cap of files, in enumeration order. A
// checkpoint's clock may reach no further than the change files of each device do, or than `reached`
// says another device's envelope has seen of it. Io only when a folder cannot be listed.
Result<void> for_each_valid_checkpoint(const ActiveWorkspaceLayout& workspace,
                                       const records::workspace::VectorClock& reached,
                                       const std::function<void(records::workspace::WorkspaceCheckpoint&&)>& visit);

// The writer, its sequence and the clock of every valid checkpoint of the workspace, as the scan for the best one reads
// them; Io only when a folder cannot be listed.
struct CheckpointClock {
    std::string device_id;
    std::uint64_t sequence = 0;
    records::workspace::VectorClock clock;
};
Result<std::vector<CheckpointClock>> list_checkpoint_clocks(const ActiveWorkspaceLayout& workspace);

// "{device}/{file name}" of every file of every device's checkpoint folder, sorted: a name is unique to
// its content, so the same names mean the same checkpoints.
std::vector<std::string> list_checkpoint_file_names(const ActiveWorkspaceLayout& workspace);

// The sum of a clock's counters: up to 128 counters below 2^63 need more than 64 bits.
__extension__ typedef unsigned __int128 ClockSum;
ClockSum checkpoint_clock_sum(const records::workspace::VectorClock& clock);

// The larger clock sum wins, then the larger device id, then the larger checkpoint id (bytes).
struct CheckpointRank {
    ClockSum clock_sum = 0;
    std::string device_id;
    std::string checkpoint_id;
};
bool is_better_checkpoint_candidate(const CheckpointRank& candidate, const CheckpointRank& best);

// Empties the eighteen tables a checkpoint replaces, rooms last; inside the applying transaction.
Result<void> clear_tables_for_checkpoint(storage::Connection& connection);

}  // namespace vantarel::portable::sync
