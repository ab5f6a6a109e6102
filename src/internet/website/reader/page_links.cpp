/*
 * Picks the links and media addresses of a parsed page. Links are gathered in two passes over the
 * same anchors, navigation first, and both passes share one set of accepted addresses, so an
 * address lands in only one of the two lists. Media references go through a small list class that
 * resolves them, refuses repeats and stops at a limit. The first entry for an address wins, so the
 * order of the collecting steps sets the priority. An anchor that leads to a media file is left to
 * the media side.
 */
#include "internet/website/reader/page_links.hpp"

#include <array>

#include "internet/website/ascii_text.hpp"
#include "internet/website/page_text.hpp"
#include "internet/website/reader/page_elements.hpp"
#include "internet/website/reader/page_selectors.hpp"
#include "util/unicode.hpp"

namespace vantarel::internet::website {
namespace {

// Searched as plain substrings of the lowercased label and path, so entries must be lowercase, and
// "account" also drops a link labelled "Accounting".
constexpr std::array<std::string_view, 7> kBlockedLinkWords{"login",   "log-in",   "sign-in", "signin",
                                                            "account", "checkout", "register"};
constexpr std::size_t kMaxImageAltChars = 160;
constexpr std::size_t kMaxLinkedMediaTitleChars = 100;
constexpr std::size_t kMaxBackgroundsPerSource = 8;

// Scheme, host, port (explicit or default), path and query.
bool same_page(const url::Url& a, const url::Url& b) {
    // The fragment is left out of the comparison below, so a link to "#contact" on the page itself
    // counts as the same page and is dropped by build_page_link.
    auto port = [](const url::Url& u) { return u.port() ? u.port() : url::default_port(u.scheme()); };
    return a.scheme() == b.scheme() && a.host_str() == b.host_str() && port(a) == port(b) && a.path() == b.path() &&
           a.query() == b.query();
}

// Takes the first source that exists: aria-label, title, the element's own text, then the alt of
// its first img descendant. The attributes count even when blank, so the caller has to clean the
// result and test it for emptiness again.
std::optional<std::string> link_label(const PageDocument& document, NodeId element) {
    if (const auto* aria = document.attribute(element, "aria-label")) return std::string(*aria);
    if (const auto* title = document.attribute(element, "title")) return std::string(*title);
    if (auto text = clean_page_text(document.text(element), kMaxLinkLabelChars); !text.empty()) return text;
    std::optional<NodeId> image;
    document.for_each_descendant_element(element, [&](NodeId d) {
        if (document.name(d) != "img") return true;
        image = d;
        return false;
    });
    if (!image) return std::nullopt;
    if (const auto* alt = document.attribute(*image, "alt")) return std::string(*alt);
    return std::nullopt;
}

std::optional<PageLink> build_page_link(const PageDocument& document, NodeId element, const PageAddresses& addresses,
                                        const PageStyle& style, const ElementPalette& page_palette,
                                        std::set<std::string>& seen) {
    const auto* href = document.attribute(element, "href");
    if (!href) return std::nullopt;
    const auto address = resolve_page_url(addresses.base_url, *href);
    if (!address || same_page(*address, addresses.page_url) || linked_media_kind(*address)) return std::nullopt;
    const auto raw_label = link_label(document, element);
    if (!raw_label) return std::nullopt;
    std::string label = clean_page_text(*raw_label, kMaxLinkLabelChars);
    if (label.empty()) return std::nullopt;
    const std::string words = ascii_lower(label + " " + address->path());
    for (std::string_view blocked : kBlockedLinkWords)
        if (words.find(blocked) != std::string::npos) return std::nullopt;
    std::string text = address->href();
    // The address is recorded only after the label and word tests, so an unlabelled image anchor
    // does not use it up for a later text link to the same place.
    if (!seen.insert(text).second) return std::nullopt;
    return PageLink{std::move(label), std::move(text), element_palette(document, element, style, page_palette)};
}

// Keeps entries in the order they were pushed, without repeats by resolved address and never
// beyond kMaxPageMedia. Refusals are silent.
class MediaList {
public:
    void push(const url::Url& base, std::string_view reference, PageMediaKind kind, std::string title,
              std::optional<std::string> alt) {
        if (media_.size() >= kMaxPageMedia) return;
        const auto address = resolve_page_url(base, reference);
        if (!address) return;
        std::string text = address->href();
        // The first push of an address fixes its kind, title and alt text: an og:image that also
        // appears as an img keeps its preview title.
        if (!seen_.insert(text).second) return;
        media_.push_back(PageMedia{std::move(text), std::move(title), std::move(alt), kind});
    }
    bool full() const { return media_.size() >= kMaxPageMedia; }
    bool has_icon() const {
        for (const auto& medium : media_)
            if (medium.kind == PageMediaKind::Icon) return true;
        return false;
    }
    // Moves the entries out but leaves `seen_` filled, so this must be the last call on the list.
    std::vector<PageMedia> take() { return std::move(media_); }

private:
    std::vector<PageMedia> media_;
    std::set<std::string> seen_;
};

// The image reference of an img or picture source element, if it names one.
std::optional<std::string> image_reference(const PageDocument& document, NodeId element) {
    if (const auto* src = document.attribute(element, "src")) return std::string(*src);
    if (const auto* data_src = document.attribute(element, "data-src")) return std::string(*data_src);
    const auto* srcset = document.attribute(element, "srcset");
    if (!srcset) return std::nullopt;
    // With "a.png 1x, b.png 2x" the part before the comma is "a.png 1x", and its first token
    // "a.png" is returned. Without a comma find gives npos and substr keeps the whole value.
    const std::string_view first = std::string_view(*srcset).substr(0, srcset->find(','));
    const auto tokens = split_html_space(first);
    if (tokens.empty()) return std::nullopt;
    return std::string(tokens.front());
}

}  // namespace

PageLinks collect_page_links(const PageDocument& document, const PageAddresses& addresses, std::optional<NodeId> footer,
                             const PageStyle& style, const ElementPalette& page_palette) {
    PageLinks links;
    std::set<std::string> seen;
    const auto anchors = select_all(document, "body a[href]");
    for (NodeId element : anchors) {
        if (links.navigation.size() >= kMaxNavigationLinks) break;
        // Footer links are passed over here even when they sit in a navigation area; the second
        // pass takes them as content.
        if (!is_visible(document, element) || is_inside(document, element, footer)) continue;
        if (!is_in_navigation(document, element, true)) continue;
        if (auto link = build_page_link(document, element, addresses, style, page_palette, seen))
            links.navigation.push_back(std::move(*link));
    }
    for (NodeId element : anchors) {
        if (links.content.size() >= kMaxContentLinks) break;
        if (!is_visible(document, element)) continue;
        // Navigation links outside the footer stay out of the content even if the first pass
        // stopped at its limit before reaching them.
        if (is_in_navigation(document, element, true) && !is_inside(document, element, footer)) continue;
        if (auto link = build_page_link(document, element, addresses, style, page_palette, seen))
            links.content.push_back(std::move(*link));
    }
    return links;
}

// Unlike the link passes, this does not test visibility, so hidden elements contribute media too.
std::vector<PageMedia> collect_page_media(const PageDocument& document, const PageAddresses& addresses,
                                          std::string_view page_title, std::string_view page_style_text,
                                          std::span<const FetchedStyleSheet> sheets) {
    MediaList media;
    const std::string icon_title = std::string(page_title) + " icon";
    const std::string icon_alt = "Favicon for " + std::string(page_title);

    for (NodeId element : select_all(document, "link[rel][href]")) {
        // The selector requires both attributes, so the pointers dereferenced in this loop are not
        // null; a looser selector would need its own checks.
        const std::string rel = ascii_lower(*document.attribute(element, "rel"));
        // Accepts "icon" by itself, as in "shortcut icon", and a token with the suffix, such as
        // "apple-touch-icon". One matching token is enough, hence the break.
        for (auto token : split_html_space(rel)) {
            if (token == "icon" || token.ends_with("-icon")) {
                media.push(addresses.base_url, *document.attribute(element, "href"), PageMediaKind::Icon, icon_title,
                           icon_alt);
                break;
            }
        }
    }
    if (auto preview = meta_content(document, "meta[property='og:image']"))
        media.push(addresses.base_url, *preview, PageMediaKind::Image, std::string(page_title) + " preview",
                   meta_content(document, "meta[property='og:image:alt']"));
    for (NodeId element : select_all(document, "img[src], img[data-src], img[srcset], picture source[srcset]")) {
        if (media.full()) break;
        const auto reference = image_reference(document, element);
        if (!reference) continue;
        const auto* raw_alt = document.attribute(element, "alt");
        std::string alt = raw_alt ? clean_page_text(*raw_alt, kMaxImageAltChars) : std::string();
        if (alt.empty())
            media.push(addresses.base_url, *reference, PageMediaKind::Image, "Page image", std::nullopt);
        else
            media.push(addresses.base_url, *reference, PageMediaKind::Image, alt, alt);
    }
    // `attribute` must be one that `selector` demands, because the loop below dereferences it
    // without a test.
    struct Embedded {
        std::string_view selector;
        std::string_view attribute;
        PageMediaKind kind;
        std::string_view title;
    };
    static constexpr std::array<Embedded, 6> kEmbedded{{
        {"video[src]", "src", PageMediaKind::Video, "Page video"},
        {"video source[src]", "src", PageMediaKind::Video, "Page video"},
        {"audio[src]", "src", PageMediaKind::Audio, "Page audio"},
        {"audio source[src]", "src", PageMediaKind::Audio, "Page audio"},
        {"object[data]", "data", PageMediaKind::Document, "Page document"},
        {"embed[src][type='application/pdf']", "src", PageMediaKind::Document, "Page document"},
    }};
    for (const auto& embedded : kEmbedded)
        for (NodeId element : select_all(document, embedded.selector))
            media.push(addresses.base_url, *document.attribute(element, embedded.attribute), embedded.kind,
                       std::string(embedded.title), std::nullopt);
    for (NodeId element : select_all(document, "a[href]")) {
        if (media.full()) break;
        const auto address = resolve_page_url(addresses.base_url, *document.attribute(element, "href"));
        if (!address) continue;
        const auto kind = linked_media_kind(*address);
        if (!kind) continue;
        std::string title = clean_page_text(document.text(element), kMaxLinkedMediaTitleChars);
        if (title.empty()) title = "Linked page media";
        media.push(*address, address->href(), *kind, std::move(title), std::nullopt);
    }
    // Looks at no more than the first 8 references of one stylesheet text, and those that push
    // refuses count towards the 8 as well.
    auto push_backgrounds = [&](std::string_view css, const url::Url& base, std::string_view alt) {
        if (media.full()) return;
        const auto references = css_background_urls(css);
        for (std::size_t i = 0; i < references.size() && i < kMaxBackgroundsPerSource; ++i)
            media.push(base, references[i], PageMediaKind::Image, "Page background", std::string(alt));
    };
    push_backgrounds(page_style_text, addresses.base_url, "Background artwork from the source page");
    // Relative references in a stylesheet resolve against the sheet's own address, not the page's.
    // A sheet whose address does not parse is skipped.
    for (const auto& sheet : sheets)
        if (auto sheet_url = url::parse(sheet.url))
            push_backgrounds(sheet.text, *sheet_url, "Background artwork from the source stylesheet");
    // Only a page without an accepted icon gets this conventional one. It resolves against the
    // page's own address, so a base address on another host has no effect on it.
    if (!media.has_icon()) media.push(addresses.page_url, "/favicon.ico", PageMediaKind::Icon, icon_title, icon_alt);
    return media.take();
}

}  // namespace vantarel::internet::website
