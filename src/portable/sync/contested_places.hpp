#pragma once
// Two devices may each put a row on the same place at once: a light on one cell, a wall on one start
// point, a poster on one face. Whatever order their changes arrive in, every device keeps the row whose
// version wins the merge order, removes the other where it stands and records that as a conflict under
// the removed row's entity, with its payload.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "json/value.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

enum class PlaceClaim : std::uint8_t {
    Taken,      // nothing else holds the places any more: write the row
    Displaced,  // a row that wins holds one of them: the incoming row is not written and its old row is gone
};

// Settles the places that an incoming upsert of (`kind`, `entity_id`) with `payload` asks for, by the
// unique rules of the kind's table and of its poster faces, against the version of `claimant`. Rows of
// other entities that lose are removed; a row that wins displaces the incoming one. A holder with a
// local change still to publish wins without a conflict: its next version will have seen this one.
// Inside the apply transaction; Database, InvalidWorkspaceMetadata (an unreadable stored version).
Result<PlaceClaim> claim_contested_places(storage::Connection& connection,
                                          const records::workspace::ChangeEnvelope& claimant, std::string_view kind,
                                          std::string_view entity_id, const json::Value& payload);

}  // namespace vantarel::portable::sync
