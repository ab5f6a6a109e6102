#pragma once
// The bounded, plain content read from one public web page that publishes no world: its title,
// description, colours, text sections, footer, links and media. The page reader fills it in its own
// process and hands it back as JSON; the website room is built from it. Every text is UTF-8 and already
// cleaned and cut, every colour is "#RRGGBB" in upper case, every address an absolute https URL
// without fragment, user name or password whose host is a name.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "json/describe.hpp"

namespace vantarel::internet::website {

// The list bounds of a converted page.
inline constexpr std::size_t kMaxPageSections = 18;
inline constexpr std::size_t kMaxNavigationLinks = 8;
inline constexpr std::size_t kMaxContentLinks = 16;
inline constexpr std::size_t kMaxPageMedia = 24;
// The character bounds of its texts.
inline constexpr std::size_t kMaxTitleChars = 120;
inline constexpr std::size_t kMaxDescriptionChars = 280;
inline constexpr std::size_t kMaxSectionBodyChars = 700;
inline constexpr std::size_t kMaxFooterChars = 700;
inline constexpr std::size_t kMaxLinkLabelChars = 80;

// The colours of an element: background, text and accent.
struct ElementPalette {
    std::string background;
    std::string text;
    std::string accent;
    friend bool operator==(const ElementPalette&, const ElementPalette&) = default;
};
VANTAREL_JSON_RECORD(ElementPalette, field("background", &Self::background), field("text", &Self::text),
                     field("accent", &Self::accent));

// The palette of a page that sets none of its own.
ElementPalette default_page_palette();

struct PageSection {
    std::string title;
    ElementPalette palette;
    std::optional<std::string> body;
    unsigned heading_level = 0;  // 0: a section the conversion named itself; 1 to 4: a page heading
    friend bool operator==(const PageSection&, const PageSection&) = default;
};
VANTAREL_JSON_RECORD(PageSection, field("title", &Self::title), field("palette", &Self::palette),
                     field("body", &Self::body), field("headingLevel", &Self::heading_level));

struct PageLink {
    std::string label;  // 1 to 80 characters
    std::string url;
    ElementPalette palette;
    friend bool operator==(const PageLink&, const PageLink&) = default;
};
VANTAREL_JSON_RECORD(PageLink, field("label", &Self::label), field("url", &Self::url),
                     field("palette", &Self::palette));

enum class PageMediaKind { Icon, Image, Document, Audio, Video };
VANTAREL_JSON_ENUM(PageMediaKind, "icon", "image", "document", "audio", "video");

struct PageMedia {
    std::string url;
    std::string title;
    std::optional<std::string> alt;
    PageMediaKind kind = PageMediaKind::Image;
    friend bool operator==(const PageMedia&, const PageMedia&) = default;
};
VANTAREL_JSON_RECORD(PageMedia, field("url", &Self::url), field("title", &Self::title), field("alt", &Self::alt),
                     field("kind", &Self::kind));

struct ConvertedPage {
    std::string title;  // never empty
    std::optional<std::string> description;
    ElementPalette palette;
    std::vector<PageSection> sections;
    std::optional<std::string> footer_text;
    ElementPalette footer_palette;
    std::vector<PageLink> navigation_links;
    std::vector<PageLink> content_links;
    std::vector<PageMedia> media;
    friend bool operator==(const ConvertedPage&, const ConvertedPage&) = default;
};
VANTAREL_JSON_RECORD(ConvertedPage, field("title", &Self::title), field("description", &Self::description),
                     field("palette", &Self::palette), field("sections", &Self::sections),
                     field("footerText", &Self::footer_text), field("footerPalette", &Self::footer_palette),
                     field("navigationLinks", &Self::navigation_links), field("contentLinks", &Self::content_links),
                     field("media", &Self::media));

// A style sheet the page links, as fetched: its absolute URL and its text.
struct FetchedStyleSheet {
    std::string url;
    std::string text;
    friend bool operator==(const FetchedStyleSheet&, const FetchedStyleSheet&) = default;
};
VANTAREL_JSON_RECORD(FetchedStyleSheet, field("url", &Self::url), field("text", &Self::text));

}  // namespace vantarel::internet::website
