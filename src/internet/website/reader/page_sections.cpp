/*
 * Finds the footer element of a page and groups the page's readable text into titled sections. The
 * footer search goes from explicit markup to weaker hints. The section collector leaves out what
 * lies inside the footer it is given and walks headings and paragraph-like blocks in one pass: a
 * heading opens a section, a paragraph joins the current one, and a paragraph that has no section
 * or does not fit opens one with a made-up title. Paragraphs are joined into bodies only after the
 * walk.
 */
#include "internet/website/reader/page_sections.hpp"

#include <set>
#include <string>

#include "internet/website/ascii_text.hpp"
#include "internet/website/page_text.hpp"
#include "internet/website/reader/page_elements.hpp"
#include "internet/website/reader/page_selectors.hpp"
#include "util/unicode.hpp"

namespace vantarel::internet::website {
namespace {

constexpr std::size_t kMaxHeadingSections = 16;
constexpr std::size_t kMaxAcceptedParagraphs = 32;
constexpr std::size_t kMaxParagraphsPerSection = 6;
constexpr std::size_t kMaxHeadingChars = 180;
// Counted after cleaning: "Read on" with 7 characters is dropped, "Read more" with 9 is kept.
constexpr std::size_t kMinParagraphChars = 8;

bool has_article_ancestor(const PageDocument& document, NodeId element) {
    for (NodeId ancestor : document.ancestors(element, kAncestorLevels))
        if (document.name(ancestor) == "article") return true;
    return false;
}

bool is_block_element(const PageDocument& document, NodeId element) {
    const std::string_view name = document.name(element);
    return name == "p" || name == "li" || name == "blockquote" || name == "pre" || name == "dd" ||
           name == "figcaption" || has_role(document, element, "paragraph") || has_role(document, element, "listitem");
}

// The collector passes over a block that holds another, since the inner one is visited by itself
// and its text would otherwise be taken twice, as with a p inside an li. The walk must stop at the
// first hit, because `found` is overwritten for each descendant.
bool holds_inner_block(const PageDocument& document, NodeId element) {
    bool found = false;
    document.for_each_descendant_element(element, [&](NodeId descendant) {
        found = is_block_element(document, descendant);
        return !found;
    });
    return found;
}

// An "aria-level" read as an unsigned 8-bit decimal: an optional "+" and digits only.
std::optional<unsigned> aria_level(const std::string_view* value) {
    if (!value) return std::nullopt;
    std::string_view digits = *value;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    unsigned level = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        level = level * 10 + static_cast<unsigned>(c - '0');
        // Testing after each digit means the number is at most 255 before the next step, so it
        // never passes 2559 and cannot wrap on a long digit string.
        if (level > 255) return std::nullopt;
    }
    return level;
}

// An h1 to h4 tag decides the level by itself, whatever its aria-level says. For the heading role,
// a missing, unreadable or out-of-range level becomes 2: "3" gives 3, "7" gives 2. An empty result
// means the element is not treated as a heading, as for a plain h5.
std::optional<unsigned> heading_level(const PageDocument& document, NodeId element) {
    const std::string_view name = document.name(element);
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '4')
        return static_cast<unsigned>(name[1] - '0');
    if (!has_role(document, element, "heading")) return std::nullopt;
    const auto level = aria_level(document.attribute(element, "aria-level"));
    return level && *level >= 1 && *level <= 4 ? *level : 2;
}

struct OpenSection {
    PageSection section;
    std::vector<std::string> paragraphs;
    std::size_t characters = 0;
};

}  // namespace

// Tries four searches in turn and stops at the first that succeeds. Each walks its matches from
// the back, so of several candidates the last one wins. The middle two refuse elements inside an
// article, whose footer belongs to the article and not to the page.
std::optional<NodeId> find_page_footer(const PageDocument& document) {
    auto last = [&](std::string_view selector, auto&& accept) -> std::optional<NodeId> {
        const auto matches = select_all(document, selector);
        for (auto it = matches.rbegin(); it != matches.rend(); ++it)
            if (accept(*it)) return *it;
        return std::nullopt;
    };
    if (auto found = last("[role='contentinfo'], body > footer", [&](NodeId e) { return is_visible(document, e); }))
        return found;
    if (auto found =
            last("footer", [&](NodeId e) { return is_visible(document, e) && !has_article_ancestor(document, e); }))
        return found;
    if (auto found = last("body div[class], body div[id], body section[class], body section[id], body aside[class], "
                          "body aside[id], body p[class], body p[id], body address[class], body address[id]",
                          [&](NodeId e) {
                              const bool marked = has_marker_word(document, e, "class", kFooterWords) ||
                                                  has_marker_word(document, e, "id", kFooterWords);
                              return marked && is_visible(document, e) && !has_article_ancestor(document, e);
                          }))
        return found;
    return last("body > address", [&](NodeId e) {
        const auto parent = document.parent_element(e);
        if (document.name(e) != "address" || !parent || document.name(*parent) != "body") return false;
        // A trailing address counts only when nothing but blank text follows it inside body; a
        // later element rules it out.
        for (NodeId sibling : document.following_siblings(e)) {
            if (document.is_element(sibling)) return false;
            if (!util::trim_white_space(document.node(sibling).text).empty()) return false;
        }
        return is_visible(document, e);
    });
}

std::vector<PageSection> collect_page_sections(const PageDocument& document, std::optional<NodeId> footer,
                                               const PageStyle& style, const ElementPalette& page_palette) {
    std::vector<OpenSection> sections;
    // An index and not a pointer, because growing `sections` can move its elements.
    std::optional<std::size_t> current;
    std::size_t heading_count = 0;
    std::size_t generated_count = 0;
    std::size_t accepted_count = 0;
    std::set<std::string> seen_paragraphs;

    const auto blocks =
        select_all(document,
                   "body h1, body h2, body h3, body h4, body [role='heading'], body p, body li, body blockquote, "
                   "body pre, body dd, body figcaption, body [role='paragraph'], body [role='listitem']");
    for (NodeId element : blocks) {
        const bool paragraphs_done = accepted_count >= kMaxAcceptedParagraphs;
        // Past every limit nothing can change any more.
        if (paragraphs_done && (heading_count >= kMaxHeadingSections || sections.size() >= kMaxPageSections)) break;
        const auto level = heading_level(document, element);
        if (!level && paragraphs_done) continue;
        if (!is_visible(document, element) || is_inside(document, element, footer) ||
            is_in_navigation(document, element, false))
            continue;
        if (level) {
            if (heading_count >= kMaxHeadingSections || sections.size() >= kMaxPageSections) {
                // Without this reset, text under a refused heading would be added to the previous
                // heading's section. It now opens a generated section if there is room, or is
                // dropped.
                current.reset();
                continue;
            }
            std::string title = clean_page_text(document.text(element), kMaxHeadingChars);
            if (title.empty()) continue;
            OpenSection open;
            open.section = PageSection{std::move(title), element_palette(document, element, style, page_palette),
                                       std::nullopt, *level};
            sections.push_back(std::move(open));
            ++heading_count;
            current = sections.size() - 1;
            continue;
        }
        if (holds_inner_block(document, element)) continue;
        std::string text = clean_page_text(document.text(element), kMaxSectionBodyChars);
        const std::size_t characters = util::count_scalars(text);
        if (characters < kMinParagraphChars) continue;
        // Repeats are found without regard to ASCII case and across the whole page, not just
        // within one section.
        if (!seen_paragraphs.insert(ascii_lower(text)).second) continue;
        ++accepted_count;
        if (current) {
            OpenSection& open = sections[*current];
            // The limit includes two characters for each gap between joined paragraphs: with 3
            // already stored, a fourth makes 3 gaps and adds 6 to the sum.
            if (open.paragraphs.size() < kMaxParagraphsPerSection &&
                open.characters + characters + 2 * open.paragraphs.size() <= kMaxSectionBodyChars) {
                open.paragraphs.push_back(std::move(text));
                open.characters += characters;
                continue;
            }
        }
        // Once all sections are used the text is dropped, but `current` stays, so a later, shorter
        // paragraph may still fit there.
        if (sections.size() < kMaxPageSections) {
            ++generated_count;
            OpenSection open;
            // "Introduction" is only for text ahead of the first accepted heading. The number
            // counts generated sections alone, so after an introduction the next one is "Section
            // 2".
            open.section.title = generated_count == 1 && heading_count == 0
                                     ? std::string("Introduction")
                                     : "Section " + std::to_string(generated_count);
            open.section.heading_level = 0;
            open.section.palette = element_palette(document, element, style, page_palette);
            open.paragraphs.push_back(std::move(text));
            open.characters = characters;
            sections.push_back(std::move(open));
            current = sections.size() - 1;
        }
    }

    // Finishing: the paragraphs of a section become its body.
    std::vector<PageSection> finished;
    finished.reserve(sections.size());
    for (auto& open : sections) {
        // A heading without paragraphs is kept, with its body unset.
        if (!open.paragraphs.empty()) open.section.body = join_clean_page_texts(open.paragraphs, kMaxSectionBodyChars);
        finished.push_back(std::move(open.section));
    }
    return finished;
}

}  // namespace vantarel::internet::website
