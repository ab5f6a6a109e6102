#pragma once
// What this database has taken in of every device: the highest sequence and Lamport clock each device
// reached (`portable_device_clocks`) and one row per applied envelope (`portable_applied_operations`).
// Inside the caller's transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// Device id to highest sequence; CorruptData for a negative stored sequence.
Result<records::workspace::VectorClock> read_device_clocks(Connection& c);

// The highest sequence of the device's row, 0 without one.
Result<std::int64_t> read_device_highest_sequence(Connection& c, std::string_view device_id);

// The highest Lamport clock of every device's row, 0 without rows.
Result<std::int64_t> read_highest_device_lamport(Connection& c);

// Raises the device's row to these counters (a new device starts there); neither is ever lowered.
Result<void> raise_device_clock(Connection& c, std::string_view device_id, std::int64_t sequence, std::int64_t lamport);

struct AppliedOperationRow {
    std::string operation_id;
    std::string device_id;
    std::int64_t sequence = 0;
};

// Records an applied envelope; a row already holding its operation id or its (device, sequence) stays
// as it is.
Result<void> insert_applied_operation(Connection& c, const AppliedOperationRow& row,
                                      const util::Sha256Digest& envelope_hash);

// A stored row as its columns read; the flags say whether the id is text and the digest a blob.
struct StoredAppliedOperation {
    std::string operation_id;
    bool operation_id_is_text = false;
    std::vector<std::uint8_t> digest;
    bool digest_is_blob = false;
    std::string device_id;
    std::int64_t sequence = 0;
};

// The envelope applied under this operation id.
Result<std::optional<StoredAppliedOperation>> find_applied_operation_by_id(Connection& c,
                                                                           std::string_view operation_id);

// The envelope applied in this device's sequence slot.
Result<std::optional<StoredAppliedOperation>> find_applied_operation_at(Connection& c, std::string_view device_id,
                                                                        std::int64_t sequence);

Result<std::int64_t> count_applied_operations(Connection& c);

// Device, sequence and operation id of every applied envelope, in no particular order.
Result<std::vector<AppliedOperationRow>> list_applied_operations(DatabasePool& pool);

}  // namespace vantarel::storage
