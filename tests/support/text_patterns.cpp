/*
 * Each call compiles its pattern anew, runs it over the caller's view and copies the outcome into
 * strings of its own, so results stay valid after the text is gone. A malformed pattern throws
 * std::regex_error instead of counting as no match.
 */
#include "support/text_patterns.hpp"

#include <regex>

namespace vantarel::testing {

namespace {

// A group that took no part in the match gives an empty string, so positions stay fixed: (a)|(b)
// on "b" gives "b", "", "b".
std::vector<std::string> groups(const std::match_results<std::string_view::const_iterator>& match) {
    std::vector<std::string> found;
    found.reserve(match.size());
    for (const auto& group : match) found.push_back(group.str());
    return found;
}

}  // namespace

bool matches_pattern(std::string_view text, std::string_view pattern) {
    return std::regex_match(text.begin(), text.end(), std::regex(pattern.begin(), pattern.end()));
}

std::optional<std::vector<std::string>> match_groups(std::string_view text, std::string_view pattern) {
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(text.begin(), text.end(), match, std::regex(pattern.begin(), pattern.end())))
        return std::nullopt;
    return groups(match);
}

std::optional<std::vector<std::string>> search_groups(std::string_view text, std::string_view pattern) {
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(text.begin(), text.end(), match, std::regex(pattern.begin(), pattern.end())))
        return std::nullopt;
    return groups(match);
}

// Text outside the matches is copied through, so without a match the result equals the input.
std::string replace_pattern(std::string_view text, std::string_view pattern, std::string_view replacement) {
    std::string out;
    std::regex_replace(std::back_inserter(out), text.begin(), text.end(), std::regex(pattern.begin(), pattern.end()),
                       std::string(replacement));
    return out;
}

}  // namespace vantarel::testing
