#pragma once
// `portable_pending_publication`: the one envelope of this device's changes built but not yet confirmed
// as a change file, with the outbox generations it covers; and the counters a new envelope takes its
// sequence and Lamport clock from, as the status and device clock rows hold them. Inside the caller's
// transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

struct StoredPendingPublication {
    std::string envelope_json;
    std::string outbox_generations_json;
};

Result<std::optional<StoredPendingPublication>> read_pending_publication(Connection& c);

struct NewPendingPublication {
    std::int64_t sequence = 0;
    std::string_view operation_id;
    std::string_view envelope_json;
    util::Sha256Digest envelope_hash{};
    std::string_view outbox_generations_json;
    std::int64_t created_at = 0;
};

Result<void> insert_pending_publication(Connection& c, const NewPendingPublication& pending);

// The envelope this device had built but not yet finalised.
Result<void> drop_pending_publication(Connection& c);

// Whether this device has changes it has not published yet: outbox rows, or a built envelope.
Result<bool> has_unpublished_changes(Connection& c);

// Where the numbering stands: the status row's sequence and Lamport clock, this device's clock row
// (0 without one) and the highest Lamport clock of every device's row (0 without rows). None without a
// status row.
struct PublicationCounters {
    std::int64_t local_sequence = 0;
    std::int64_t lamport_clock = 0;
    std::int64_t own_highest_sequence = 0;
    std::int64_t highest_device_lamport = 0;
};
Result<std::optional<PublicationCounters>> read_publication_counters(Connection& c, std::string_view device_id);

}  // namespace vantarel::storage
