/*
 * Runs a change and then reads the connection's change count, which must happen before another
 * statement runs there, since that could overwrite the count.
 */
#include "storage/database/revision_update.hpp"

#include <utility>

#include "storage/database/database.hpp"

namespace vantarel::storage {

Result<void> run_at_revision(Connection& c, Statement& change, std::optional<ErrorKind> on_key_clash) {
    if (auto ran = change.run(); !ran) {
        if (on_key_clash && is_key_clash(ran.error())) return fail(*on_key_clash);
        return Unexpected(CoreError::database(std::move(ran).error()));
    }
    if (c.changes() != 1) return fail(ErrorKind::RevisionConflict);
    return {};
}

}  // namespace vantarel::storage
