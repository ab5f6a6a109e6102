#pragma once
// The order a person expects from a file browser: folders first, then names in natural order (digit runs
// compared as numbers, letter case ignored through full Unicode lower-casing). Sorts using these orders
// are stable, so names that compare equal keep their input order.

#include <compare>
#include <string>
#include <string_view>

#include "util/text_case.hpp"

namespace vantarel::planning {

// Natural comparison of two names already passed through util::lowercase_full.
std::strong_ordering compare_lowered_naturally(std::string_view a, std::string_view b);

std::strong_ordering compare_names_naturally(std::string_view a, std::string_view b);

// A directory entry as the orders see it: its name bytes and whether it is a real folder (a symbolic
// link to a folder is not).
struct ListingEntry {
    std::string name;
    bool is_folder = false;
};

// Folders first, then compare_names_naturally; the first comes first only when strictly less.
bool folder_entry_order(const ListingEntry& a, const ListingEntry& b);

// Lower-cased names byte by byte; a prefix comes first.
bool lowercase_name_order(std::string_view a, std::string_view b);

}  // namespace vantarel::planning
