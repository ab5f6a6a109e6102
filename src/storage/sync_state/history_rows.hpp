#pragma once
// The history that compaction reads and removes: what each peer device is known to have passed (its row
// of `portable_checkpoint_status`, kept from the envelopes this database applied from it, without a
// checkpoint id of its own), and the deletions whose versions every device has passed: tombstoned
// versions with their `portable_tombstones` rows, and tombstoned placement aliases. Inside the caller's
// transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct PeerPassedClock {
    std::string device_id;
    std::string vector_clock_json;
    std::int64_t seen_at = 0;  // milliseconds; when this database last heard from the device
};

// Every device's row but the local device's own.
Result<std::vector<PeerPassedClock>> read_peer_passed_clocks(Connection& c, std::string_view local_device_id);

// The peer's row holds `vector_clock_json` (the caller has merged it with the stored one) and its
// `highest_sequence` never decreases; heard from now.
Result<void> record_peer_passed_clock(Connection& c, std::string_view device_id, std::int64_t sequence,
                                      std::string_view vector_clock_json);

// A device whose folder this database has just met and of which it holds nothing yet: a row with the
// empty clock, so that it holds the horizon back from now until it is heard from or the window passes.
Result<void> note_peer_device(Connection& c, std::string_view device_id);

// A deletion kept in history: the entity (kind and id) or the placement alias (kind empty, id the alias
// id) and the vector clock of the change that deleted it. A deleted box or source also takes its own
// alias row when nothing else folds onto it any more (find_own_alias_of_removed): that row's clock, as
// the deletion may go only once every device has passed that too.
struct HistoryDeletion {
    std::string entity_kind;
    std::string entity_id;
    std::string vector_clock_json;
    std::optional<std::string> own_alias_clock_json;
};

// The oldest `limit` tombstoned versions and the oldest `limit` tombstoned placement aliases, of those
// written here at or before `recorded_by` (milliseconds).
Result<std::vector<HistoryDeletion>> read_oldest_history_deletions(Connection& c, std::int64_t recorded_by,
                                                                   std::int64_t limit);

// Removes each deletion's version and tombstone rows and its own alias row, or its alias row.
Result<void> remove_history_deletions(Connection& c, const std::vector<HistoryDeletion>& deletions);

// When this database last recorded a change of the device (its clock row's time); none before its first.
Result<std::optional<std::int64_t>> read_device_clock_time(Connection& c, std::string_view device_id);

// Before a device left behind starts again from a checkpoint: the versions and tombstones, the applied
// operations but the local device's own through `own_sequence_kept`, and the device clocks go (the
// checkpoint brings its clocks). What peers are known to have passed stays.
Result<void> forget_history_for_reseeding(Connection& c, std::string_view local_device_id,
                                          std::int64_t own_sequence_kept);

}  // namespace vantarel::storage
