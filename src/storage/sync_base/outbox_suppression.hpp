#pragma once
// The flag that keeps the outbox triggers from recording rows written on behalf of other devices (or of
// a repair). Raised and lowered inside one transaction, so that no other connection ever sees it raised.

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The flag's row, lowered, unless the database has it already.
Result<void> seed_outbox_suppression(Connection& connection);

Result<void> raise_outbox_suppression(Connection& connection);
Result<void> lower_outbox_suppression(Connection& connection);

// A database whose changes nothing ever publishes (the automatic backups) keeps the flag raised for good:
// recording into its outbox would only make the file grow.
Result<void> suppress_outbox_for_good(Connection& connection);

}  // namespace vantarel::storage
