#pragma once
// Two devices may each put a row on the same place at once: a light on one cell, a wall on one start
// point, a poster on one face. Whatever order their changes arrive in, every device keeps the row whose
// version wins the merge order, removes the other where it stands and records that as a conflict under
// the removed row's entity, with its payload.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "json/value.hpp"
#include "portable/active_layout.hpp"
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

// An incoming upsert applied where it stands, with `claimant` its version; a row whose parent is not
// here (a poster whose wall, a light whose room another device's change deleted or displaced) is not
// written, and only its version is kept: it comes back with its parent (restore_displaced_rows), on every
// device alike. Any other failure is returned, nothing of the upsert written.
Result<void> apply_upsert_or_keep_aside(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                        const records::workspace::ChangeEnvelope& claimant, std::string_view kind,
                                        std::string_view entity_id, const json::Value& payload);

// Rows that lost their place while their version still stands come back once they win it again (the
// place freed, or its holder's version overtaken by one that left it), greatest version first: every
// device then holds on each place the row of the greatest version that claims it, whatever order the
// versions came in. A row that cannot come back yet (its wall or room is gone) stays away. One apply
// transaction of its own (foreign keys checked statement by statement, so such a row fails alone), begun
// only when there is a row to try.
Result<void> restore_displaced_rows(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace);

}  // namespace vantarel::portable::sync
