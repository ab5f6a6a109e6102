#include "portable/sync/device_clocks.hpp"

#include <algorithm>
#include <limits>

#include "storage/database/sql_result.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;
using storage::Statement;

constexpr std::uint64_t kLargestSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

Result<void> require_signed(std::uint64_t counter) {
    if (counter > kLargestSigned) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    return {};
}

bool same_hash(const std::vector<std::uint8_t>& stored, const util::Sha256Digest& hash) {
    return stored.size() == hash.size() && std::equal(stored.begin(), stored.end(), hash.begin());
}

}  // namespace

Result<ws::VectorClock> load_device_clocks(storage::Connection& connection) {
    Statement statement =
        VANTAREL_TRY(storage::prepare(connection, "SELECT device_id, highest_sequence FROM portable_device_clocks"));
    ws::VectorClock clocks;
    while (VANTAREL_TRY(storage::step(statement))) {
        const std::int64_t sequence = statement.column_int64(1);
        if (sequence < 0) return fail(ErrorKind::CorruptData);
        clocks[statement.column_text(0)] = static_cast<std::uint64_t>(sequence);
    }
    return clocks;
}

Result<void> advance_device_clock(storage::Connection& connection, const ws::ChangeEnvelope& envelope) {
    VANTAREL_TRY(require_signed(envelope.sequence));
    VANTAREL_TRY(require_signed(envelope.lamport_clock));
    const auto sequence = static_cast<std::int64_t>(envelope.sequence);
    const auto lamport = static_cast<std::int64_t>(envelope.lamport_clock);
    Statement clock = VANTAREL_TRY(storage::prepare(
        connection,
        "INSERT INTO portable_device_clocks (device_id, highest_sequence, highest_lamport, updated_at)\n"
        "    VALUES (?, ?, ?, ?)\n"
        "ON CONFLICT(device_id) DO UPDATE SET\n"
        "    highest_sequence = max(highest_sequence, excluded.highest_sequence),\n"
        "    highest_lamport = max(highest_lamport, excluded.highest_lamport),\n"
        "    updated_at = excluded.updated_at"));
    clock.bind(1, envelope.device_id).bind(2, sequence).bind(3, lamport).bind(4, util::utc_now_millis());
    VANTAREL_TRY(storage::run(clock));
    Statement status = VANTAREL_TRY(storage::prepare(
        connection,
        "UPDATE portable_sync_status SET lamport_clock = max(lamport_clock, ?), updated_at = ? WHERE id = 1"));
    status.bind(1, lamport).bind(2, util::utc_now_millis());
    return storage::run(status);
}

Result<void> record_applied_operation(storage::Connection& connection, const ws::ChangeEnvelope& envelope,
                                      const util::Sha256Digest& envelope_hash) {
    VANTAREL_TRY(require_signed(envelope.sequence));
    Statement statement = VANTAREL_TRY(storage::prepare(
        connection,
        "INSERT OR IGNORE INTO portable_applied_operations (operation_id, device_id, sequence, envelope_hash, "
        "applied_at) VALUES (?, ?, ?, ?, ?)"));
    statement.bind(1, envelope.operation_id)
        .bind(2, envelope.device_id)
        .bind(3, static_cast<std::int64_t>(envelope.sequence))
        .bind_blob(4, envelope_hash)
        .bind(5, util::utc_now_millis());
    return storage::run(statement);
}

Result<bool> find_applied_operation(storage::Connection& connection, const ws::ChangeEnvelope& envelope,
                                    const util::Sha256Digest& envelope_hash) {
    VANTAREL_TRY(require_signed(envelope.sequence));
    Statement statement = VANTAREL_TRY(storage::prepare(
        connection,
        "SELECT envelope_hash, device_id, sequence FROM portable_applied_operations WHERE operation_id = ?"));
    statement.bind(1, envelope.operation_id);
    if (!VANTAREL_TRY(storage::step(statement))) return false;
    if (same_hash(statement.column_blob(0), envelope_hash) && statement.column_text(1) == envelope.device_id &&
        statement.column_int64(2) == static_cast<std::int64_t>(envelope.sequence))
        return true;
    return fail(ErrorKind::PortableWorkspaceSequenceConflict);
}

Result<bool> find_applied_sequence(storage::Connection& connection, const ws::ChangeEnvelope& envelope,
                                   const util::Sha256Digest& envelope_hash) {
    VANTAREL_TRY(require_signed(envelope.sequence));
    Statement statement = VANTAREL_TRY(storage::prepare(
        connection,
        "SELECT operation_id, envelope_hash FROM portable_applied_operations WHERE device_id = ? AND sequence = ?"));
    statement.bind(1, envelope.device_id).bind(2, static_cast<std::int64_t>(envelope.sequence));
    if (!VANTAREL_TRY(storage::step(statement))) return false;
    if (statement.column_class(0) != Statement::StorageClass::Text ||
        statement.column_class(1) != Statement::StorageClass::Blob)
        return true;
    return !(statement.column_text(0) == envelope.operation_id && same_hash(statement.column_blob(1), envelope_hash));
}

}  // namespace vantarel::portable::sync
