/*
 * Answers questions about single elements from their own names and attributes and those of their
 * ancestors: whether one is hidden, lies inside a container or belongs to the navigation. The
 * visibility, container and navigation checks test the element first and then climb at most
 * kAncestorLevels ancestors; whatever lies further up is not seen. Style sheets play no part here,
 * only inline styles. Nothing changes the document or keeps state between calls.
 */
#include "internet/website/reader/page_elements.hpp"

#include "internet/website/ascii_text.hpp"
#include "internet/website/reader/page_selectors.hpp"
#include "util/unicode.hpp"

namespace vantarel::internet::website {
namespace {

// Every byte of a non-ASCII UTF-8 character fails this test and so separates words, whatever the
// locale.
bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// In "color:red; Display : NONE" the second piece gives the name "Display" and the value "NONE",
// which match after trimming and without regard to case.
bool hides_by_style(std::string_view style) {
    std::size_t start = 0;
    // The bound includes the size itself: after a final semicolon one empty piece is read, which
    // has no colon and ends the loop.
    while (start <= style.size()) {
        const auto semi = style.find(';', start);
        const std::string_view piece =
            style.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        if (const auto colon = piece.find(':'); colon != std::string_view::npos) {
            const auto name = util::trim_white_space(piece.substr(0, colon));
            const auto value = util::trim_white_space(piece.substr(colon + 1));
            if ((ascii_iequals(name, "display") && ascii_iequals(value, "none")) ||
                (ascii_iequals(name, "visibility") && ascii_iequals(value, "hidden")))
                return true;
        }
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return false;
}

// Matches whole runs of letters and digits: "main-nav_2" holds "main", "nav" and "2", while
// "navbar" does not hold "nav". Case matters, so the caller lowers the value first.
bool has_run(std::string_view value, std::string_view word) {
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && !is_ascii_alnum(value[i])) ++i;
        const std::size_t start = i;
        while (i < value.size() && is_ascii_alnum(value[i])) ++i;
        if (i > start && value.substr(start, i - start) == word) return true;
    }
    return false;
}

}  // namespace

bool is_hidden_html_element(const PageDocument& document, NodeId element) {
    // The attribute's presence is enough, whatever its value, while aria-hidden has to say "true".
    if (document.has_attribute(element, "hidden")) return true;
    if (const auto* aria = document.attribute(element, "aria-hidden"); aria && ascii_iequals(*aria, "true"))
        return true;
    if (const auto* style = document.attribute(element, "style"); style && hides_by_style(*style)) return true;
    return false;
}

bool is_visible(const PageDocument& document, NodeId element) {
    if (is_hidden_html_element(document, element)) return false;
    for (NodeId ancestor : document.ancestors(element, kAncestorLevels))
        if (is_hidden_html_element(document, ancestor)) return false;
    return true;
}

// The container counts as inside itself; without a container nothing is inside.
bool is_inside(const PageDocument& document, NodeId element, std::optional<NodeId> container) {
    if (!container) return false;
    if (element == *container) return true;
    for (NodeId ancestor : document.ancestors(element, kAncestorLevels))
        if (ancestor == *container) return true;
    return false;
}

bool has_marker_word(const PageDocument& document, NodeId element, std::string_view attribute,
                     std::span<const std::string_view> words) {
    const std::string_view* raw = document.attribute(element, attribute);
    if (!raw) return false;
    const std::string value = ascii_lower(*raw);
    for (std::string_view word : words) {
        if (has_run(value, word)) return true;
        // Longer words also match within a run, so "navigation" is found in "mainnavigation";
        // words of five letters or fewer are too likely to turn up inside unrelated ones.
        if (word.size() > 5 && value.find(word) != std::string::npos) return true;
        // Looks at the ends of the whole attribute value, not of each class: "navbar" and "topnav"
        // match, "unnavigable" does not.
        if (word == "nav" && value.size() > 2 && (value.starts_with("nav") || value.ends_with("nav"))) return true;
    }
    return false;
}

bool has_role(const PageDocument& document, NodeId element, std::string_view role) {
    const std::string_view* value = document.attribute(element, "role");
    if (!value) return false;
    // A role may list several tokens; one equal to the wanted role suffices, in any position.
    for (auto token : split_html_space(*value))
        if (ascii_iequals(token, role)) return true;
    return false;
}

bool is_navigation_element(const PageDocument& document, NodeId element, bool include_header) {
    const std::string_view name = document.name(element);
    return name == "nav" || (include_header && name == "header") || has_role(document, element, "navigation") ||
           has_role(document, element, "menubar") || has_marker_word(document, element, "class", kNavigationWords) ||
           has_marker_word(document, element, "id", kNavigationWords);
}

bool is_in_navigation(const PageDocument& document, NodeId element, bool include_header) {
    if (is_navigation_element(document, element, include_header)) return true;
    for (NodeId ancestor : document.ancestors(element, kAncestorLevels))
        if (is_navigation_element(document, ancestor, include_header)) return true;
    return false;
}

// Only the first match is read, and blank content counts as none. The value is returned as an
// untrimmed copy, so cleaning is left to the caller.
std::optional<std::string> meta_content(const PageDocument& document, std::string_view selector) {
    const auto element = select_first(document, selector);
    if (!element) return std::nullopt;
    const std::string_view* content = document.attribute(*element, "content");
    if (!content || util::trim_white_space(*content).empty()) return std::nullopt;
    return std::string(*content);
}

}  // namespace vantarel::internet::website
