#pragma once
// Regular expressions for the tests' checks (ECMAScript syntax, as std::regex reads it). <regex> is
// compiled once, in text_patterns.cpp: instantiated in a test file under the sanitizers it cost several
// seconds of compile time and megabytes of code per file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantarel::testing {

// Whether the pattern matches the whole text.
bool matches_pattern(std::string_view text, std::string_view pattern);

// The groups of a match of the whole text (the whole text first, then each group in order), or nothing.
std::optional<std::vector<std::string>> match_groups(std::string_view text, std::string_view pattern);

// The groups of the first match anywhere in the text, as `match_groups` gives them, or nothing.
std::optional<std::vector<std::string>> search_groups(std::string_view text, std::string_view pattern);

// The text with every match replaced (`$1` names a group, `$&` the match).
std::string replace_pattern(std::string_view text, std::string_view pattern, std::string_view replacement);

}  // namespace vantarel::testing
