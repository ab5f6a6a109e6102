#pragma once
// Letter case of user-visible names (folders, files, worlds): full Unicode lower-casing, as orderings
// that ignore letter case compare names.

#include <compare>
#include <string>
#include <string_view>

namespace vantarel::util {

// Full Unicode lower-casing without a locale (ß stays ß, İ becomes i̇, final sigma in context).
// Ill-formed UTF-8 is read with replacement characters.
std::string lowercase_full(std::string_view text);

// Compares the lower-cased texts byte by byte.
std::strong_ordering compare_lowercased(std::string_view a, std::string_view b);

}  // namespace vantarel::util
