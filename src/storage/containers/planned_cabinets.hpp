#pragma once
// New `cabinets` rows of a world being built: kind cabinet, revision 1.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct NewCabinet {
    std::string_view id;
    std::string_view world_id;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation_quarter_turns = 0;
    std::int64_t now = 0;
};

Result<void> insert_cabinet(Connection& c, const NewCabinet& cabinet);

}  // namespace vantarel::storage
