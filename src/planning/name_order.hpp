#pragma once
// The order a person expects from a file browser: folders first, then names in natural order (digit runs
// compared as numbers, letter case ignored through full Unicode lower-casing). Sorts using these orders
// are stable, so names that compare equal keep their input order.

#include <compare>
#include <string>
#include <string_view>

#include "util/text_case.hpp"

namespace vantarel::planning {

// Natural comparison of two names already passed through util::lowercase_full: the sorts lower-case
// each name once and compare the lowered keys.
std::strong_ordering compare_lowered_naturally(std::string_view a, std::string_view b);

}  // namespace vantarel::planning
