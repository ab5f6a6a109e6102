#pragma once
// This device's own rows about the worlds and sources that a replacement of the synchronised projection
// deletes: open items and their sessions, where each source lies here, the managed root's references.
// Kept aside before the tables are cleared; put back where their world, box or source came back.
// Seeding puts them back in its own transaction, so they wait on the connection; the joining reset
// commits an empty projection that only its first pass fills, so they wait in the database, where a
// start stopped in between finds them. Database for a failing statement.

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/database/rows_aside.hpp"

namespace vantarel::storage {

// The workspace rows and the managed root's references wait where `where` says; the source bindings wait
// on the connection, since they go back before the sources are applied (`put_source_bindings_back`).
Result<void> keep_device_rows_aside(Connection& c, RowsAside where);

// The rest, once the projection is rebuilt; bindings whose source did not come back are dropped.
Result<void> put_device_rows_back(Connection& c, RowsAside where);

// True while rows a joining reset kept in the database wait for its first pass.
Result<bool> device_rows_wait_in_database(Connection& c);

}  // namespace vantarel::storage
