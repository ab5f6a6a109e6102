#pragma once
// The page's style model and the colours read from it: the rule list of the fetched sheets and the
// page's own style text, the cascade of one colour property for one element, an element's palette,
// and the page palette chosen with contrast thresholds.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internet/website/converted_page.hpp"
#include "internet/website/css_colours.hpp"
#include "internet/website/reader/page_document.hpp"
#include "internet/website/reader/page_selectors.hpp"

namespace vantarel::internet::website {

inline constexpr std::size_t kMaxStyleRulesBeforeBlock = 256;

// 100 per "#", 10 per ".", ":" and "[", 1 per part that begins with a letter.
std::uint64_t selector_specificity(std::string_view selector);

// The sheets in the order given, then the page's own style text.
PageStyleSheet build_page_style_sheet(std::span<const FetchedStyleSheet> sheets, std::string_view page_style_text);

// The text of every style element, then one ".inline-element{…}" block per style attribute.
std::string page_style_text(const PageDocument& document);

// A style sheet with each rule's selector parsed once.
struct PageStyle {
    PageStyleSheet sheet;
    std::vector<std::optional<SelectorGroup>> selectors;  // by rule index
    explicit PageStyle(PageStyleSheet built);
};

std::optional<std::string> element_style_color(const PageDocument& document, NodeId element, const PageStyle& style,
                                               std::string_view property);
std::optional<std::string> css_background_color(const PageDocument& document, std::span<const NodeId> candidates,
                                                const PageStyle& style);
std::optional<std::string> css_text_color(const PageDocument& document, NodeId element, const PageStyle& style);
ElementPalette element_palette(const PageDocument& document, NodeId element, const PageStyle& style,
                               const ElementPalette& defaults);

ElementPalette choose_page_palette(const PageDocument& document, const PageStyle& style,
                                   const std::optional<std::string>& theme_color);

}  // namespace vantarel::internet::website
