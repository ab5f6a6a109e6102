/*
 * Supplies the fallback palette, near-white text on a near-black background, and lists the page
 * records that get a JSON codec.
 */
#include "internet/website/converted_page.hpp"

#include "json/codec.hpp"

namespace vantarel::internet::website {

ElementPalette default_page_palette() { return ElementPalette{"#111827", "#F9FAFB", "#38BDF8"}; }

VANTAREL_JSON_CODEC(ElementPalette);
VANTAREL_JSON_CODEC(PageSection);
VANTAREL_JSON_CODEC(PageLink);
VANTAREL_JSON_CODEC(PageMedia);
VANTAREL_JSON_CODEC(ConvertedPage);
VANTAREL_JSON_CODEC(FetchedStyleSheet);

}  // namespace vantarel::internet::website
