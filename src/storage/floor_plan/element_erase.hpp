#pragma once
// Erasing one floor-plan element at the revision the interface saw. When no row went, a second look
// tells the two reasons apart: the row moved on (RevisionConflict) or it is gone (PlanElementNotFound).

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage::detail {

// The two statements of one table: "DELETE ... WHERE id = ? AND revision = ?" and "SELECT 1 ... WHERE id = ?".
struct RevisionedErase {
    std::string_view delete_at_revision;
    std::string_view probe;
};

Result<void> erase_at_revision(Connection& c, const RevisionedErase& table, std::string_view id, std::int64_t revision);

}  // namespace vantarel::storage::detail
