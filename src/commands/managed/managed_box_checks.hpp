#pragma once
// The placement check every managed command makes before a box leaves its place or changes its size:
// nothing may stand on it.

#include <set>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands {

// BoxSupportsOthers when a box of the world other than those in `ignored` rests on `placement`
// (storage containers counted).
Result<void> ensure_nothing_rests_on(storage::Connection& c, std::string_view world_id,
                                     const rules::BoxPlacement& placement, const std::set<std::string>& ignored);

}  // namespace vantarel::commands
