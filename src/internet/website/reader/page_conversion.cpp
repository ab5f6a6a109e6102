/*
 * Turns a parsed page into one converted record and, as a separate call, lists the style sheet
 * addresses the page links. Both calls first settle the base address that relative links resolve
 * against. The conversion reads the title, description, theme colour and styling from the whole
 * tree, then removes inert elements, and collects sections, footer, links and media from what
 * remains. The page palette is passed on to the section, footer and link steps, so it has to be
 * chosen before them.
 */
#include "internet/website/reader/page_conversion.hpp"

#include "internet/website/ascii_text.hpp"
#include "internet/website/page_reading.hpp"
#include "internet/website/page_text.hpp"
#include "internet/website/reader/page_document.hpp"
#include "internet/website/reader/page_elements.hpp"
#include "internet/website/reader/page_links.hpp"
#include "internet/website/reader/page_sections.hpp"
#include "internet/website/reader/page_selectors.hpp"
#include "internet/website/reader/page_style.hpp"
#include "util/unicode.hpp"

namespace vantarel::internet::website {
namespace {

// Counts distinct resolved addresses, not link elements: a repeated or unresolvable link takes no
// place.
constexpr std::size_t kMaxStyleSheets = 4;

// The base may itself be relative, so it is resolved against the page's own address. Only the
// first base element with an href is tried; if it does not resolve, the page address stands.
url::Url page_base_url(const PageDocument& document, const url::Url& page_url) {
    if (const auto base = select_first(document, "base[href]"))
        if (auto resolved = resolve_page_url(page_url, *document.attribute(*base, "href"))) return std::move(*resolved);
    return page_url;
}

std::string page_title(const PageDocument& document, const std::string& site_label) {
    // A blank og:title counts as missing and leaves the choice to the title elements; one that is
    // emptied only by cleaning gives the site label at once.
    if (const auto og_title = meta_content(document, "meta[property='og:title']")) {
        std::string title = clean_page_text(*og_title, kMaxTitleChars);
        return title.empty() ? site_label : title;
    }
    std::string text;
    for (NodeId title : select_all(document, "title")) text += document.text(title);
    if (util::trim_white_space(text).empty()) return site_label;
    std::string title = clean_page_text(text, kMaxTitleChars);
    return title.empty() ? site_label : title;
}

std::optional<std::string> page_description(const PageDocument& document) {
    auto value = meta_content(document, "meta[name='description']");
    // Tried only when the first description is missing or blank, not when cleaning empties it.
    if (!value) value = meta_content(document, "meta[property='og:description']");
    if (!value) return std::nullopt;
    std::string description = clean_page_text(*value, kMaxDescriptionChars);
    if (description.empty()) return std::nullopt;
    return description;
}

}  // namespace

ConvertedPage convert_public_page(PageDocument document, const url::Url& page_url,
                                  std::span<const FetchedStyleSheet> sheets) {
    const url::Url base_url = page_base_url(document, page_url);
    const PageAddresses addresses{base_url, page_url};

    ConvertedPage page;
    const std::string label = site_label(page_url);
    page.title = page_title(document, label);
    page.description = page_description(document);
    std::optional<std::string> theme_color;
    if (const auto theme = meta_content(document, "meta[name='theme-color']")) theme_color = parse_css_color(*theme);

    const std::string style_text = page_style_text(document);
    const PageStyle style(build_page_style_sheet(sheets, style_text));
    page.palette = choose_page_palette(document, style, theme_color);

    // Removing a form also marks a script inside it, so that script is skipped when its turn
    // comes. Removal only marks nodes, so the ids already collected stay valid.
    for (NodeId inert : select_all(document, "script, noscript, template, form"))
        if (!document.is_removed(inert)) document.remove(inert);

    const auto footer = find_page_footer(document);
    page.sections = collect_page_sections(document, footer, style, page.palette);
    if (footer) {
        // The text leaves out removed nodes, so no script source ends up in the footer.
        std::string footer_text = clean_page_text(document.text(*footer), kMaxFooterChars);
        if (!footer_text.empty()) page.footer_text = std::move(footer_text);
        page.footer_palette = element_palette(document, *footer, style, page.palette);
    } else {
        page.footer_palette = page.palette;
    }
    PageLinks links = collect_page_links(document, addresses, footer, style, page.palette);
    page.navigation_links = std::move(links.navigation);
    page.content_links = std::move(links.content);
    page.media = collect_page_media(document, addresses, page.title, style_text, sheets);
    return page;
}

std::vector<std::string> page_stylesheet_urls(const PageDocument& document, const url::Url& page_url) {
    const url::Url base_url = page_base_url(document, page_url);
    std::vector<std::string> urls;
    for (NodeId element : select_all(document, "link[rel][href]")) {
        if (urls.size() >= kMaxStyleSheets) break;
        bool is_sheet = false;
        const std::string rel = ascii_lower(*document.attribute(element, "rel"));
        // One matching token is enough: "Alternate StyleSheet" is taken, "preload" alone is not.
        for (auto token : split_html_space(rel)) is_sheet = is_sheet || token == "stylesheet";
        if (!is_sheet) continue;
        const auto address = resolve_page_url(base_url, *document.attribute(element, "href"));
        if (!address) continue;
        std::string text = address->href();
        // Compared after resolving, so two spellings of one address count once.
        bool taken = false;
        for (const auto& existing : urls) taken = taken || existing == text;
        if (!taken) urls.push_back(std::move(text));
    }
    return urls;
}

}  // namespace vantarel::internet::website
