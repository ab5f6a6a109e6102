#pragma once
// The page's readable text: its footer element, and its headings and paragraph-like blocks grouped
// into at most 18 sections.

#include <optional>
#include <vector>

#include "internet/website/converted_page.hpp"
#include "internet/website/reader/page_document.hpp"
#include "internet/website/reader/page_style.hpp"

namespace vantarel::internet::website {

std::optional<NodeId> find_page_footer(const PageDocument& document);

std::vector<PageSection> collect_page_sections(const PageDocument& document, std::optional<NodeId> footer,
                                               const PageStyle& style, const ElementPalette& page_palette);

}  // namespace vantarel::internet::website
