#pragma once
// Envelopes that wait for changes whose files are gone from the workspace folder (a provider's conflict,
// a tidied folder, a disk restored from an older copy). Where a verified checkpoint covers what is
// missing and whose writer had seen everything this device has, this device takes what it lacks from that
// checkpoint: each entity's version enters the merge like any incoming version, and an entity the
// checkpoint lacks was deleted there, so it is deleted here. The local projection, the outbox and this device's own
// history stay; the waiting envelopes apply after it. Where nothing covers it, the device and sequence
// waited for are named.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

// The changes of one device that envelopes wait for and whose files are not in the folder: its sequences
// `first` to `last`.
struct MissingChanges {
    std::string device_id;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

// What the waiting envelopes lack that no listed change file brings, lowest device id first; nothing
// for this device's own sequences.
Result<std::vector<MissingChanges>> find_missing_changes(
    storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
    const std::vector<records::workspace::ChangeEnvelope>& waiting);

// Takes the missing changes from the best ranked valid checkpoint whose writer had taken in all of them
// and everything this database has, in one transaction, and logs it; false when none does, or when an
// edit of this device waits in the outbox. The errors of the folders and of
// the database; a checkpoint whose content this database refuses is logged and counts as none.
Result<bool> recover_from_covering_checkpoint(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                              const std::vector<MissingChanges>& missing);

}  // namespace vantarel::portable::sync
