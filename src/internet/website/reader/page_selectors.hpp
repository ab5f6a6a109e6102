#pragma once
// The selector subset pages are matched with: type selectors, "*", classes, ids, [a] and [a=v]
// (a value bare or quoted), compounds of these, the descendant and child combinators, and groups.
// A text using anything else (pseudo-classes, sibling combinators, other attribute operators) does
// not parse, and a selector that does not parse matches nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internet/website/reader/page_document.hpp"

namespace vantarel::internet::website {

struct SelectorCondition {
    enum class Kind { Class, Id, HasAttribute, AttributeEquals };
    Kind kind;
    std::string name;   // class, id, or attribute name (lower case)
    std::string value;  // AttributeEquals
};

struct CompoundSelector {
    std::optional<std::string> type;  // lower case; none for "*" or no type
    std::vector<SelectorCondition> conditions;
};

struct ComplexSelector {
    std::vector<CompoundSelector> compounds;  // left to right
    std::vector<bool> child_combinator;       // between compounds[i] and compounds[i + 1]
};

struct SelectorGroup {
    std::vector<ComplexSelector> selectors;
};

std::optional<SelectorGroup> parse_selector_group(std::string_view text);

bool element_matches(const PageDocument& document, NodeId element, const SelectorGroup& group);
// A text that does not parse matches nothing.
bool element_matches(const PageDocument& document, NodeId element, std::string_view selector);

// Every element matching the group, in document order, each once.
std::vector<NodeId> select_all(const PageDocument& document, std::string_view selector);
std::optional<NodeId> select_first(const PageDocument& document, std::string_view selector);

}  // namespace vantarel::internet::website
