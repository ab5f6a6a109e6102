#pragma once
// New `boxes` rows placed explicitly in a portable world, and their placement aliases.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "records/enums.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// A box without a label of its own: revision 1, created and updated at `now`.
struct NewPortableBox {
    std::string_view id;
    std::string_view world_id;
    std::string_view source_id;
    std::string_view color;
    records::BoxSize size = records::BoxSize::Normal;
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation_quarter_turns = 0;
    std::int64_t now = 0;
};

Result<void> insert_portable_box(Connection& c, const NewPortableBox& box);

// The box `box_id` is its own explicit placement of `source_id` (again, when a tombstone stood there).
Result<void> record_portable_placement_alias(Connection& c, std::string_view box_id, std::string_view source_id,
                                             std::int64_t now);

}  // namespace vantarel::storage
