#pragma once
// What this database has taken in of every device: the highest sequence and Lamport clock per device,
// and one row per applied envelope (its operation id, device, sequence and digest).

#include <span>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::portable::sync {

// A device's counter in a clock; 0 where the clock does not name the device.
std::uint64_t clock_entry(const records::workspace::VectorClock& clock, const std::string& device);

// True when every counter of `clock` lies within `bound`.
bool clock_within(const records::workspace::VectorClock& clock, const records::workspace::VectorClock& bound);

// Device id to highest sequence, by device id; CorruptData for a negative stored sequence.
Result<records::workspace::VectorClock> load_device_clocks(storage::Connection& connection);

// Raises the device's clock row (never lowers it) and the database's own Lamport clock.
// PortableWorkspaceLimitExceeded for counters past the signed 64-bit range.
Result<void> advance_device_clock(storage::Connection& connection, const records::workspace::ChangeEnvelope& envelope);

// Raises the device's clock row to `sequence` (never lowers it), or this database's own Lamport clock
// to `lamport`, for changes taken in from a checkpoint. CorruptData past the signed 64-bit range.
Result<void> raise_device_clock_to(storage::Connection& connection, const std::string& device_id,
                                   std::uint64_t sequence);
Result<void> raise_own_lamport_clock_to(storage::Connection& connection, std::uint64_t lamport);

// Records the envelope as applied; an envelope already recorded (by operation id or by device and
// sequence) writes nothing and is no failure.
Result<void> record_applied_operation(storage::Connection& connection,
                                      const records::workspace::ChangeEnvelope& envelope,
                                      const util::Sha256Digest& envelope_hash);

// True when this very envelope was applied; PortableWorkspaceSequenceConflict when its operation id was
// applied for another envelope.
Result<bool> find_applied_operation(storage::Connection& connection, const records::workspace::ChangeEnvelope& envelope,
                                    const util::Sha256Digest& envelope_hash);

// True when the envelope's (device, sequence) slot holds another envelope (or cannot be read).
Result<bool> find_applied_sequence(storage::Connection& connection, const records::workspace::ChangeEnvelope& envelope,
                                   const util::Sha256Digest& envelope_hash);

}  // namespace vantarel::portable::sync
