#pragma once
// The small questions the conversion asks of elements: hidden or not, part of a navigation area or
// not, whether a class or id carries a marker word, the role tokens, and what a meta element says.
// They look at the element's own attributes and name; callers extend them to 16 ancestors.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "internet/website/reader/page_document.hpp"

namespace vantarel::internet::website {

// How many ancestors every "inside" and "visible" test looks at.
inline constexpr std::size_t kAncestorLevels = 16;

inline constexpr std::array<std::string_view, 6> kNavigationWords{"nav",  "navbar",  "navigation",
                                                                  "menu", "menubar", "breadcrumb"};
inline constexpr std::array<std::string_view, 5> kFooterWords{"footer", "contentinfo", "copyright", "legal",
                                                              "colophon"};

bool is_hidden_html_element(const PageDocument& document, NodeId element);
// Neither the element nor one of its 16 nearest ancestors is hidden.
bool is_visible(const PageDocument& document, NodeId element);
// `container` is the element itself or one of its 16 nearest ancestors.
bool is_inside(const PageDocument& document, NodeId element, std::optional<NodeId> container);

bool has_marker_word(const PageDocument& document, NodeId element, std::string_view attribute,
                     std::span<const std::string_view> words);
bool has_role(const PageDocument& document, NodeId element, std::string_view role);
bool is_navigation_element(const PageDocument& document, NodeId element, bool include_header);
bool is_in_navigation(const PageDocument& document, NodeId element, bool include_header);

// The content of the first element matching `selector`, unless it is missing or blank.
std::optional<std::string> meta_content(const PageDocument& document, std::string_view selector);

}  // namespace vantarel::internet::website
