#include "portable/sync/checkpoint/workspace_checkpoints.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "json/number.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/change_publication.hpp"
#include "portable/sync/device_clocks.hpp"
#include "portable/sync/entity_kinds.hpp"
#include "portable/sync/entity_payload_reader.hpp"
#include "portable/sync/history_compaction.hpp"
#include "portable/sync/invalid_metadata.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/sync/poster_assets.hpp"
#include "portable/sync/sealed_documents.hpp"
#include "portable/workspace_documents.hpp"
#include "rules/canonical_text.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/sync_state/checkpoint_rows.hpp"
#include "storage/sync_state/entity_version_rows.hpp"
#include "storage/sync_state/publication_rows.hpp"
#include "util/hex.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using storage::Connection;

fs::path checkpoints_dir(const fs::path& root) { return metadata_root_of(root) / "checkpoints"; }

using DirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

DirHandle open_dir(const fs::path& folder) { return DirHandle(::opendir(folder.c_str()), ::closedir); }

Unexpected<CoreError> last_io_error() { return Unexpected(CoreError::io(IoError::from_errno(errno))); }

struct Snapshot {
    std::int64_t local_sequence = 0;
    std::optional<std::int64_t> last_checkpoint;
    std::vector<ws::CheckpointEntity> entities;
    ws::VectorClock clock;
};

// What this database took in since its last checkpoint: the clock that checkpoint recorded (none before
// the first; a stored clock that does not read counts as none) and how many envelopes of any device came
// after it (all of them before the first). A device that applies the others' changes but makes none of its
// own checkpoints as it goes, so that its position counts for compaction and the folder stays bounded
// whoever edits.
struct TakenInSince {
    std::optional<ws::VectorClock> last;
    ClockSum envelopes = 0;
};

Result<TakenInSince> taken_in_since_last_checkpoint(Connection& connection, std::string_view device_id,
                                                    const ws::VectorClock& held) {
    TakenInSince out;
    const std::optional<std::string> last = VANTAREL_TRY(storage::read_last_checkpoint_clock(connection, device_id));
    if (last) {
        if (auto clock = ws::read_vector_clock_text(*last)) out.last = std::move(*clock);
    }
    const ClockSum before = out.last ? checkpoint_clock_sum(*out.last) : 0;
    const ClockSum now = checkpoint_clock_sum(held);
    out.envelopes = now > before ? now - before : 0;
    return out;
}

// The size of each plain file of a folder named for a sequence from `lowest` to `highest`.
template <typename Visit>
void for_each_named_file_size(const fs::path& folder, std::uint64_t lowest, std::uint64_t highest, Visit visit) {
    DirHandle dir = open_dir(folder);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::optional<std::uint64_t> sequence = sequence_of_file_name(entry->d_name);
        struct stat attributes {};
        if (!sequence || *sequence < lowest || *sequence > highest ||
            ::fstatat(::dirfd(dir.get()), entry->d_name, &attributes, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(attributes.st_mode))
            continue;
        visit(static_cast<std::uintmax_t>(attributes.st_size));
    }
}

// The folder holds this device's newest checkpoints and the change files no checkpoint covers yet. Where
// the checkpoints are small, the files taken in since the last one soon outweigh them, and each device's
// checkpoint that lags holds them for every device: so a checkpoint is also due once the change files it
// would let go weigh a quarter of it. Its size is that of this device's last one (the larger of its files
// under that sequence: a device that publishes nothing writes them all under one), or before the first
// what it will hold at least: the live payloads, each in its entity's frame. Its own files count only as far as every
// peer has passed them (none go before): an editor follows the checkpoints of a device that only watches instead of
// covering what that device still holds. Without a peer they do not count: a device alone holds nothing another could
// let go, and the interval decides. The least an entity's members but its payload take in a checkpoint file (its kind,
// three ids, its clock, their names and the indentation: over 300 bytes for a light).
constexpr std::uintmax_t kCheckpointEntityFrame = 256;

struct Weighing {
    std::uintmax_t checkpoint = 0;
    ws::VectorClock last;  // empty before the first checkpoint
    ws::VectorClock held;
    std::uint64_t own_passed = 0;
};

bool outweighed_by_change_files(const ActiveWorkspaceLayout& workspace, const Weighing& w) {
    if (w.checkpoint == 0) return false;
    const fs::path changes = metadata_root_of(workspace.managed_root) / "changes";
    std::uintmax_t files = 0;
    for (const auto& [device, counter] : w.held) {
        const std::uint64_t from = clock_entry(w.last, device);
        const std::uint64_t to = device != workspace.device_id ? counter : std::min(counter, w.own_passed);
        if (to > from)
            for_each_named_file_size(changes / device, from + 1, to, [&](std::uintmax_t size) { files += size; });
        if (files * kCheckpointWeightShare >= w.checkpoint) return true;
    }
    return false;
}

Result<bool> due_by_weight(Connection& connection, const ActiveWorkspaceLayout& workspace,
                           std::optional<std::int64_t> last_sequence, const TakenInSince& since,
                           const ws::VectorClock& held) {
    Weighing w;
    if (last_sequence) {
        // A stored clock that does not read, or a last checkpoint not in the folder: the interval decides.
        if (!since.last || *last_sequence < 0) return false;
        const auto sequence = static_cast<std::uint64_t>(*last_sequence);
        for_each_named_file_size(checkpoints_dir(workspace.managed_root) / workspace.device_id, sequence, sequence,
                                 [&](std::uintmax_t size) { w.checkpoint = std::max(w.checkpoint, size); });
        w.last = *since.last;
    } else {
        const storage::LiveEntityWeight live = VANTAREL_TRY(storage::read_live_entity_weight(connection));
        w.checkpoint = static_cast<std::uintmax_t>(std::max<std::int64_t>(live.payload_bytes, 0)) +
                       static_cast<std::uintmax_t>(std::max<std::int64_t>(live.count, 0)) * kCheckpointEntityFrame + 1;
    }
    w.held = held;
    w.own_passed = VANTAREL_TRY(own_sequence_passed_by_peers(connection, workspace)).value_or(0);
    return outweighed_by_change_files(workspace, w);
}

Result<Snapshot> read_snapshot(Connection& connection, const ActiveWorkspaceLayout& workspace, bool force, bool& due) {
    const std::string_view device_id = workspace.device_id;
    Snapshot snapshot;
    const auto counters = VANTAREL_TRY(storage::read_publication_counters(connection, device_id));
    if (!counters) return fail(ErrorKind::CorruptData);
    snapshot.local_sequence = counters->local_sequence;
    snapshot.last_checkpoint = VANTAREL_TRY(storage::read_last_checkpoint_sequence(connection, device_id));
    std::int64_t grown = snapshot.local_sequence;
    if (snapshot.last_checkpoint) {
        // Saturating: a stored value can be anything the column admits.
        const std::int64_t from = *snapshot.last_checkpoint;
        if (from < 0 && grown > std::numeric_limits<std::int64_t>::max() + from)
            grown = std::numeric_limits<std::int64_t>::max();
        else
            grown -= from;
    }
    snapshot.clock = VANTAREL_TRY(load_device_clocks(connection));
    due = force || grown >= kCheckpointInterval;
    if (!due) {
        const TakenInSince since = VANTAREL_TRY(taken_in_since_last_checkpoint(connection, device_id, snapshot.clock));
        // At least a tenth of the interval, so that a nearly empty world does not checkpoint at every change.
        due = since.envelopes >= kCheckpointInterval ||
              (since.envelopes * 10 >= kCheckpointInterval &&
               VANTAREL_TRY(due_by_weight(connection, workspace, snapshot.last_checkpoint, since, snapshot.clock)));
    }
    if (due && !force && VANTAREL_TRY(storage::read_pending_publication(connection))) due = false;
    if (!due) return snapshot;

    VANTAREL_TRY(storage::read_live_entity_versions(connection, [&](storage::LiveEntityVersion&& row) -> Result<void> {
        if (snapshot.entities.size() == kMaxCheckpointEntities) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
        json::Document payload = VANTAREL_TRY(parse_payload_json(row.payload_json));
        if (row.lamport_clock < 0) return fail(ErrorKind::CorruptData);
        snapshot.entities.push_back({std::move(row.entity_kind), std::move(row.entity_id),
                                     json::Tree(std::move(payload)), static_cast<std::uint64_t>(row.lamport_clock),
                                     std::move(row.device_id), std::move(row.operation_id)});
        return {};
    }));
    return snapshot;
}

// Keeps this device's newest checkpoint files; nothing else removes them, and under the scan's cap of
// 2,048 files old ones would hide new ones. A device that publishes nothing writes them all under one
// sequence, so among equal sequences the later written is the newer.
void remove_older_own_checkpoints(const ActiveWorkspaceLayout& workspace) {
    const fs::path folder = checkpoints_dir(workspace.managed_root) / workspace.device_id;
    DirHandle dir = open_dir(folder);
    if (!dir) return;
    struct OwnFile {
        std::uint64_t sequence;
        std::int64_t written_ns;
        std::string name;
    };
    std::vector<OwnFile> files;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        const std::optional<std::uint64_t> sequence = sequence_of_file_name(name);
        struct stat attributes {};
        if (!sequence || ::fstatat(::dirfd(dir.get()), entry->d_name, &attributes, AT_SYMLINK_NOFOLLOW) != 0) continue;
        files.push_back(
            {*sequence,
             static_cast<std::int64_t>(attributes.st_mtim.tv_sec) * 1'000'000'000 + attributes.st_mtim.tv_nsec,
             std::string(name)});
    }
    if (files.size() <= kCheckpointFilesKept) return;
    std::sort(files.begin(), files.end(), [](const OwnFile& a, const OwnFile& b) {
        return std::tie(a.sequence, a.written_ns, a.name) < std::tie(b.sequence, b.written_ns, b.name);
    });
    files.resize(files.size() - kCheckpointFilesKept);
    for (const OwnFile& file : files) (void)::unlinkat(::dirfd(dir.get()), file.name.c_str(), 0);
}

Result<void> record_checkpoint(storage::DatabasePool& pool, const ws::WorkspaceCheckpoint& checkpoint) {
    const std::vector<std::uint8_t> hash = VANTAREL_TRY(rules::decode_hex_bounded(checkpoint.integrity_sha256));
    auto clock = ws::vector_clock_to_canonical(checkpoint.vector_clock);
    if (!clock) return fail(ErrorKind::CorruptData);
    return storage::run_in_immediate_transaction(pool, [&](Connection& connection) -> Result<void> {
        return storage::record_checkpoint_status(
            connection, {checkpoint.device_id, static_cast<std::int64_t>(checkpoint.sequence), checkpoint.checkpoint_id,
                         hash, *clock});
    });
}

// {sequence, 20 digits}-{checkpointId}.json: the form of a change file's name.
std::string checkpoint_file_name(std::uint64_t sequence, std::string_view checkpoint_id) {
    return change_file_name(sequence, checkpoint_id);
}

// A checkpoint file as it lies in a device folder: read, verified, named and placed as its content says,
// its clock no further than the devices' change files reach, and every asset it names in the store.
Result<ws::WorkspaceCheckpoint> read_candidate(const ActiveWorkspaceLayout& workspace, const fs::path& file,
                                               const ws::VectorClock& reached,
                                               std::map<std::string, std::uint64_t>& named_sequences) {
    ws::WorkspaceCheckpoint checkpoint =
        VANTAREL_TRY(read_workspace_document<ws::WorkspaceCheckpoint>(file, kCheckpointFileCap));
    VANTAREL_TRY(verify_workspace_checkpoint(checkpoint, workspace.workspace_id));
    if (file.filename().string() != checkpoint_file_name(checkpoint.sequence, checkpoint.checkpoint_id) ||
        file.parent_path().filename().string() != checkpoint.device_id)
        return invalid_metadata();
    for (const auto& [device, counter] : checkpoint.vector_clock) {
        auto known = named_sequences.find(device);
        if (known == named_sequences.end()) {
            const auto named = reached.find(device);
            known = named_sequences
                        .emplace(device, std::max(highest_named_change_sequence(workspace.managed_root, device),
                                                  named == reached.end() ? 0 : named->second))
                        .first;
        }
        if (counter > known->second) return invalid_metadata();
    }
    for (const std::string& digest : checkpoint.asset_sha256)
        VANTAREL_TRY(verify_stored_poster_asset(workspace.managed_root, digest));
    return checkpoint;
}

}  // namespace

ClockSum checkpoint_clock_sum(const ws::VectorClock& clock) {
    ClockSum sum = 0;
    for (const auto& [device, counter] : clock) sum += counter;
    return sum;
}

bool is_better_checkpoint_candidate(const CheckpointRank& candidate, const CheckpointRank& best) {
    if (candidate.clock_sum != best.clock_sum) return candidate.clock_sum > best.clock_sum;
    if (candidate.device_id != best.device_id) return candidate.device_id > best.device_id;
    return candidate.checkpoint_id > best.checkpoint_id;
}

namespace {

// Every check but the digest.
Result<void> check_checkpoint_members(const ws::WorkspaceCheckpoint& checkpoint,
                                      std::string_view expected_workspace_id) {
    if (checkpoint.format != ws::kWorkspaceCheckpointFormat || checkpoint.schema_version != 1 ||
        checkpoint.protocol_version != 1 || checkpoint.workspace_id != expected_workspace_id ||
        checkpoint.entities.size() > kMaxCheckpointEntities ||
        checkpoint.asset_sha256.size() > kMaxCheckpointEntities || checkpoint.vector_clock.size() > 128)
        return invalid_metadata();
    if (!util::parse_rfc3339_millis(checkpoint.created_at)) return invalid_metadata();
    VANTAREL_TRY(rules::require_canonical_uuid(checkpoint.checkpoint_id));
    VANTAREL_TRY(rules::require_canonical_uuid(checkpoint.device_id));
    const auto own = checkpoint.vector_clock.find(checkpoint.device_id);
    if (checkpoint.sequence > (own == checkpoint.vector_clock.end() ? 0 : own->second)) return invalid_metadata();
    for (const auto& [device, counter] : checkpoint.vector_clock) {
        VANTAREL_TRY(rules::require_canonical_uuid(device));
        if (counter > json::kLargestExactInteger) return invalid_metadata();
    }
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (const ws::CheckpointEntity& entity : checkpoint.entities) {
        if (!is_valid_utf8_short(entity.entity_id)) return invalid_metadata();
        VANTAREL_TRY(rules::require_canonical_uuid(entity.device_id));
        VANTAREL_TRY(rules::require_canonical_uuid(entity.operation_id));
        if (!entity_kind_table_name(entity.entity_kind)) return invalid_metadata();
        VANTAREL_TRY(validate_entity_payload(entity.payload.value(), entity.entity_kind, entity.entity_id));
        if (!seen.emplace(entity.entity_kind, entity.entity_id).second) return invalid_metadata();
    }
    std::unordered_set<std::string_view> digests;
    for (const std::string& digest : checkpoint.asset_sha256)
        if (!util::is_lower_hex_digest(digest) || !digests.insert(digest).second) return invalid_metadata();
    return {};
}

}  // namespace

Result<void> verify_workspace_checkpoint(const ws::WorkspaceCheckpoint& checkpoint,
                                         std::string_view expected_workspace_id) {
    VANTAREL_TRY(check_checkpoint_members(checkpoint, expected_workspace_id));
    auto digest = ws::integrity_sha256(checkpoint);
    if (!digest || *digest != checkpoint.integrity_sha256) return invalid_metadata();
    return {};
}

Result<void> write_workspace_checkpoint(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                        bool force) {
    // A checkpoint names the device's sequence, which a pending publication has taken before its file
    // exists: a forced one first finishes that publication (under the caller's synchronisation lock), so
    // that it covers what was published; an unforced one waits for the next cycle.
    if (force) VANTAREL_TRY(complete_stored_publication(pool, workspace));
    bool due = false;
    Snapshot snapshot = VANTAREL_TRY(storage::run_in_deferred_transaction(
        pool, [&](Connection& connection) { return read_snapshot(connection, workspace, force, due); }));
    if (!due) return {};
    if (snapshot.local_sequence < 0) return fail(ErrorKind::CorruptData);

    ws::WorkspaceCheckpoint checkpoint;
    checkpoint.format = std::string(ws::kWorkspaceCheckpointFormat);
    checkpoint.schema_version = 1;
    checkpoint.protocol_version = 1;
    checkpoint.workspace_id = workspace.workspace_id;
    auto id = util::Uuid::new_v4();
    if (!id) return fail(ErrorKind::Crypto);
    checkpoint.checkpoint_id = id->to_string();
    checkpoint.device_id = workspace.device_id;
    checkpoint.sequence = static_cast<std::uint64_t>(snapshot.local_sequence);
    checkpoint.vector_clock = std::move(snapshot.clock);
    checkpoint.created_at = util::format_rfc3339_millis(util::utc_now_millis());
    checkpoint.entities = std::move(snapshot.entities);
    checkpoint.asset_sha256 = ws::checkpoint_asset_digests(checkpoint.entities);
    // Sealed once: integritySha256 becomes the digest of the checkpoint's canonical form.
    VANTAREL_TRY(seal_record(checkpoint));
    VANTAREL_TRY(check_checkpoint_members(checkpoint, workspace.workspace_id));

    const fs::path file = checkpoints_dir(workspace.managed_root) / workspace.device_id /
                          checkpoint_file_name(checkpoint.sequence, checkpoint.checkpoint_id);
    VANTAREL_TRY(write_sealed_workspace_document(workspace.managed_root, workspace.device_id, file, checkpoint,
                                                 kCheckpointFileCap));
    VANTAREL_TRY(record_checkpoint(pool, checkpoint));
    remove_older_own_checkpoints(workspace);
    return {};
}

Result<void> for_each_valid_checkpoint(const ActiveWorkspaceLayout& workspace, const ws::VectorClock& reached,
                                       const std::function<void(ws::WorkspaceCheckpoint&&)>& visit) {
    const fs::path folder = checkpoints_dir(workspace.managed_root);
    DirHandle devices = open_dir(folder);
    if (!devices) return last_io_error();
    std::map<std::string, std::uint64_t> named_sequences;
    std::size_t files_seen = 0;
    for (;;) {
        errno = 0;
        const dirent* device = ::readdir(devices.get());
        if (device == nullptr) {
            if (errno != 0) return last_io_error();
            break;
        }
        const std::string name = device->d_name;
        if (name == "." || name == "..") continue;
        struct stat attributes {};
        if (::fstatat(::dirfd(devices.get()), name.c_str(), &attributes, AT_SYMLINK_NOFOLLOW) != 0)
            return last_io_error();
        const fs::path device_folder = folder / name;
        if (!S_ISDIR(attributes.st_mode) || !check_placeholder_or_link(device_folder) ||
            !rules::require_canonical_uuid(name))
            continue;
        DirHandle files = open_dir(device_folder);
        if (!files) return last_io_error();
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(files.get());
            if (entry == nullptr) {
                if (errno != 0) return last_io_error();
                break;
            }
            const std::string file_name = entry->d_name;
            if (file_name == "." || file_name == "..") continue;
            const fs::path file = device_folder / file_name;
            if (is_partial_or_temporary_name(file) || file.extension() != ".json") continue;
            if (++files_seen > kMaxCheckpointFilesRead) return {};
            auto candidate = read_candidate(workspace, file, reached, named_sequences);
            if (candidate) visit(std::move(candidate).value());
        }
    }
    return {};
}

Result<std::optional<ws::WorkspaceCheckpoint>> load_workspace_checkpoints(const ActiveWorkspaceLayout& workspace) {
    std::optional<ws::WorkspaceCheckpoint> best;
    CheckpointRank best_rank;
    VANTAREL_TRY(for_each_valid_checkpoint(workspace, {}, [&](ws::WorkspaceCheckpoint&& candidate) {
        CheckpointRank rank{checkpoint_clock_sum(candidate.vector_clock), candidate.device_id, candidate.checkpoint_id};
        if (!best || is_better_checkpoint_candidate(rank, best_rank)) {
            best = std::move(candidate);
            best_rank = std::move(rank);
        }
    }));
    return best;
}

std::vector<std::string> list_checkpoint_file_names(const ActiveWorkspaceLayout& workspace) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator device(checkpoints_dir(workspace.managed_root), error), end; !error && device != end;
         device.increment(error))
        for (fs::directory_iterator file(device->path(), error); !error && file != fs::directory_iterator();
             file.increment(error))
            names.push_back(device->path().filename().string() + "/" + file->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Result<std::vector<CheckpointClock>> list_checkpoint_clocks(const ActiveWorkspaceLayout& workspace) {
    std::vector<CheckpointClock> out;
    VANTAREL_TRY(for_each_valid_checkpoint(workspace, {}, [&](ws::WorkspaceCheckpoint&& checkpoint) {
        out.push_back({std::move(checkpoint.device_id), checkpoint.sequence, std::move(checkpoint.vector_clock)});
    }));
    return out;
}

Result<void> clear_tables_for_checkpoint(Connection& connection) {
    return storage::clear_tables_replaced_by_checkpoint(connection);
}

}  // namespace vantarel::portable::sync
