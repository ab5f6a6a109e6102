#pragma once
// What this database knows of workspace checkpoints: per device, the sequence, id, digest and clock of
// the last checkpoint recorded (`portable_checkpoint_status`), and the clearing of the rows a checkpoint
// replaces when it is loaded. Inside the caller's transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The highest sequence of the device's last recorded checkpoint; none before its first.
Result<std::optional<std::int64_t>> read_last_checkpoint_sequence(Connection& c, std::string_view device_id);

// The clock (canonical JSON text) of the device's last recorded checkpoint; none before its first.
Result<std::optional<std::string>> read_last_checkpoint_clock(Connection& c, std::string_view device_id);

struct RecordedCheckpoint {
    std::string_view device_id;
    std::int64_t highest_sequence = 0;
    std::string_view checkpoint_id;
    std::span<const std::uint8_t> checkpoint_hash;
    std::string_view vector_clock_json;
};

// Replaces the device's row; created and updated now.
Result<void> record_checkpoint_status(Connection& c, const RecordedCheckpoint& checkpoint);

// Deletes every row of the world tables a checkpoint carries, and of the synchronisation's own placement
// and source records, in an order that keeps every reference valid. Versions, tombstones, clocks,
// applied operations, conflicts, the outbox and the preferences stay.
Result<void> clear_tables_replaced_by_checkpoint(Connection& c);

}  // namespace vantarel::storage
