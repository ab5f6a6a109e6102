#pragma once
// The `managed_global_references` rows: for every managed source and world, whether the source stands in
// that world or is deliberately not shown there.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/database/rows_aside.hpp"

namespace vantarel::storage {

// Records that the managed source stands (or, `suppressed`, is deliberately not shown) in the world.
Result<void> record_managed_reference(Connection& c, std::string_view source_id, std::string_view world_id,
                                      bool suppressed, std::int64_t now);

// Adds the reference unless the source already has one in the world; answers whether the stored one is
// suppressed.
Result<bool> ensure_managed_reference(Connection& c, std::string_view source_id, std::string_view world_id,
                                      bool suppressed, std::int64_t now);

// The source is deliberately not shown in the world from now on.
Result<void> suppress_managed_reference(Connection& c, std::string_view source_id, std::string_view world_id,
                                        std::int64_t now);

// The references of source `from` become those of `to`; one `to` already has in a world stays as it is.
Result<void> move_managed_references(Connection& c, std::string_view from, std::string_view to);

// A replacement of the synchronised projection deletes the sources and worlds the references name. Every
// reference is kept aside first and put back afterwards where both its source and its world came back.
Result<void> keep_managed_references_aside(Connection& c, RowsAside where);
Result<void> put_managed_references_back(Connection& c, RowsAside where);

// True while references a joining reset kept in the database wait to go back.
Result<bool> managed_references_wait_in_database(Connection& c);

}  // namespace vantarel::storage
