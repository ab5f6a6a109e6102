/*
 * Runs a table's revision-checked delete and, only after a conflict, its probe, to decide which
 * error the caller gets.
 */
#include "storage/floor_plan/element_erase.hpp"

#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"

namespace vantarel::storage::detail {

Result<void> erase_at_revision(Connection& c, const RevisionedErase& table, std::string_view id,
                               std::int64_t revision) {
    auto erase = VANTAREL_TRY(prepare(c, table.delete_at_revision));
    erase.bind(1, id).bind(2, revision);
    auto erased = run_at_revision(c, erase);
    // Success and unrelated failures pass through unchanged. With the row at revision 6 and 5
    // asked for, the probe finds it: RevisionConflict.
    if (erased || erased.error().kind() != ErrorKind::RevisionConflict) return erased;
    auto probe = VANTAREL_TRY(prepare(c, table.probe));
    probe.bind(1, id);
    return fail(VANTAREL_TRY(step(probe)) ? ErrorKind::RevisionConflict : ErrorKind::PlanElementNotFound);
}

}  // namespace vantarel::storage::detail
