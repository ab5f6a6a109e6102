#pragma once
// Placements the rule tests build their cases from.

#include <cstdint>

#include "rules/footprint.hpp"

namespace vantarel::rules::testing {

inline StorageContainerDto container(StorageContainerKind kind, std::int32_t x, std::int32_t z,
                                     std::int32_t turns = 0) {
    StorageContainerDto c;
    c.kind = kind;
    c.grid_x = x;
    c.grid_z = z;
    c.rotation_quarter_turns = turns;
    return c;
}

}  // namespace vantarel::rules::testing
