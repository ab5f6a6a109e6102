/*
 * Turns style text into one ordered rule list and resolves colours from it. build_page_style_sheet
 * reads the fetched sheets, then the page's own text; PageStyle parses the selectors once so that
 * lookups need not. Colour questions end in element_style_color, which runs the cascade for one
 * property on one element, and the functions after it add ancestors and fallbacks. The lookups
 * take the PageStyle as const, so rule indices and pointers into it hold throughout.
 */
#include "internet/website/reader/page_style.hpp"

#include "internet/website/ascii_text.hpp"
#include "util/unicode.hpp"

namespace vantarel::internet::website {
namespace {

constexpr std::size_t kMaxSelectorTextBytes = 512;
constexpr std::size_t kMaxSelectorsPerBlock = 16;
constexpr std::size_t kMaxSelectorBytes = 256;
constexpr double kTextContrast = 4.5;
constexpr double kAccentContrast = 2.0;
constexpr std::string_view kDark = "#111827";
constexpr std::string_view kLight = "#F9FAFB";
constexpr std::string_view kAccentOnDark = "#38BDF8";
constexpr std::string_view kAccentOnLight = "#0369A1";

// The index of the "}" that closes the block opened at `open`, or npos.
std::size_t block_end(std::string_view text, std::size_t open) {
    // `open` must point at a "{": that brace takes the depth to 1 before a "}" can lower it. For
    // "@media x{p{color:red}}" the depth goes 1, 2, 1, 0 and the last brace is returned.
    std::size_t depth = 0;
    char quote = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) return i;
        }
    }
    return std::string_view::npos;
}

// Reads one source into the sheet; false once the rule limit stops all reading.
bool read_style_source(std::string_view text, PageStyleSheet& sheet) {
    std::size_t pos = 0;
    while (true) {
        // Tested between blocks, not between rules: with 255 rules present, one more block of 16
        // selectors is still taken in full, giving 271.
        if (sheet.rules.size() >= kMaxStyleRulesBeforeBlock) return false;
        const auto open = text.find('{', pos);
        if (open == std::string_view::npos) return true;
        const std::string_view selector = util::trim_white_space(text.substr(pos, open - pos));
        const auto close = block_end(text, open);
        // An unclosed block ends this source only; returning true lets the next source be read.
        if (close == std::string_view::npos) return true;
        // Moved on before the checks below, so a skipped block is left behind whole; an at-rule
        // goes together with the rules nested in it.
        pos = close + 1;
        if (selector.empty() || selector.front() == '@' || selector.size() > kMaxSelectorTextBytes) continue;
        DeclarationBlock declarations = parse_style_declarations(text.substr(open + 1, close - open - 1));
        // Variables are resolved at lookup, not here, so a rule may use one defined in a later
        // block or sheet. Of two definitions of a name the later one stays.
        if (ascii_iequals(selector, ":root"))
            for (const auto& [name, declaration] : declarations)
                if (name.size() >= 2 && name.starts_with("--"))
                    sheet.variables.insert_or_assign(name, declaration.value);
        if (declarations.empty()) continue;
        std::size_t start = 0;
        for (std::size_t piece_count = 0; piece_count < kMaxSelectorsPerBlock; ++piece_count) {
            const auto comma = selector.find(',', start);
            const std::string_view piece = util::trim_white_space(
                selector.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            // One rule per piece, with its own copy of the declarations: "h1, .a" gives two rules,
            // of specificity 1 and 10. The order is the index in the whole list, so later sources
            // win ties.
            if (!piece.empty() && piece.size() <= kMaxSelectorBytes)
                sheet.rules.push_back(StyleRule{std::string(piece), declarations, selector_specificity(piece),
                                                static_cast<std::uint64_t>(sheet.rules.size())});
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
}

bool outranks(const StyleDeclaration& candidate, const StyleRule& rule, const StyleDeclaration& best,
              const StyleRule& best_rule) {
    // Importance decides first, then specificity, then position. Without importance ".a" (10) at
    // order 2 beats "p" (1) at order 5; an important "p" beats both.
    if (candidate.important != best.important) return candidate.important;
    if (rule.specificity != best_rule.specificity) return rule.specificity > best_rule.specificity;
    return rule.order > best_rule.order;
}

}  // namespace

std::uint64_t selector_specificity(std::string_view selector) {
    std::uint64_t ids = 0, classes = 0, types = 0;
    bool at_part_start = true;
    // A letter counts as a type only at the start of a part, so the name after "." or "#" adds
    // nothing more: "div > p.note" is 1 + 1 + 10 = 12 and "#main p" is 101.
    for (char c : selector) {
        if (c == '#') ++ids;
        if (c == '.' || c == ':' || c == '[') ++classes;
        if (is_html_space(c) || c == '+' || c == '~' || c == '>') {
            at_part_start = true;
            continue;
        }
        if (at_part_start && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) ++types;
        at_part_start = false;
    }
    return 100 * ids + 10 * classes + types;
}

PageStyleSheet build_page_style_sheet(std::span<const FetchedStyleSheet> sheets, std::string_view page_style_text) {
    PageStyleSheet sheet;
    for (const auto& fetched : sheets)
        if (!read_style_source(fetched.text, sheet)) return sheet;
    read_style_source(page_style_text, sheet);
    return sheet;
}

std::string page_style_text(const PageDocument& document) {
    std::string text;
    for (NodeId style : select_all(document, "style")) text += document.text(style);
    for (NodeId element : select_all(document, "[style]")) {
        text += "\n.inline-element{";
        text += *document.attribute(element, "style");
        text += "}";
    }
    return text;
}

PageStyle::PageStyle(PageStyleSheet built) : sheet(std::move(built)) {
    // Reads the member, since `built` has been moved from. A selector that does not parse still
    // gets an empty slot; without it the indices of selectors and sheet.rules would drift apart.
    selectors.reserve(sheet.rules.size());
    for (const auto& rule : sheet.rules) selectors.push_back(parse_selector_group(rule.selector));
}

std::optional<std::string> element_style_color(const PageDocument& document, NodeId element, const PageStyle& style,
                                               std::string_view property) {
    const StyleRule* best_rule = nullptr;
    const StyleDeclaration* best = nullptr;
    std::optional<std::string> best_color;
    for (std::size_t i = 0; i < style.sheet.rules.size(); ++i) {
        const StyleRule& rule = style.sheet.rules[i];
        const auto found = rule.declarations.find(property);
        if (found == rule.declarations.end()) continue;
        // Rank is compared before the selector is matched, which spares the match for rules that
        // could not win.
        if (best && !outranks(found->second, rule, *best, *best_rule)) continue;
        if (!style.selectors[i] || !element_matches(document, element, *style.selectors[i])) continue;
        auto color = parse_css_color(resolve_css_variables(found->second.value, style.sheet));
        // A value that gives no colour never becomes the best, so a lower-ranked rule with a
        // readable colour keeps its place.
        if (!color) continue;
        best_rule = &rule;
        best = &found->second;
        best_color = std::move(color);
    }
    if (const std::string_view* inline_style = document.attribute(element, "style")) {
        const DeclarationBlock declarations = parse_style_declarations(*inline_style);
        if (const auto found = declarations.find(property); found != declarations.end()) {
            auto color = parse_css_color(resolve_css_variables(found->second.value, style.sheet));
            // The style attribute wins whatever the rule's specificity; it yields only to an
            // important rule when its own declaration is not important.
            if (color && !(best && best->important && !found->second.important)) best_color = std::move(color);
        }
    }
    return best_color;
}

std::optional<std::string> css_background_color(const PageDocument& document, std::span<const NodeId> candidates,
                                                const PageStyle& style) {
    for (NodeId candidate : candidates) {
        // Within one candidate a readable background-color is taken before the shorthand, whatever
        // their ranks in the cascade.
        if (auto color = element_style_color(document, candidate, style, "background-color")) return color;
        if (auto color = element_style_color(document, candidate, style, "background")) return color;
    }
    return std::nullopt;
}

std::optional<std::string> css_text_color(const PageDocument& document, NodeId element, const PageStyle& style) {
    if (auto color = element_style_color(document, element, style, "color")) return color;
    for (NodeId ancestor : document.ancestors(element, 16))
        if (auto color = element_style_color(document, ancestor, style, "color")) return color;
    return std::nullopt;
}

ElementPalette element_palette(const PageDocument& document, NodeId element, const PageStyle& style,
                               const ElementPalette& defaults) {
    ElementPalette palette;
    std::vector<NodeId> candidates{element};
    for (NodeId ancestor : document.ancestors(element, 16)) candidates.push_back(ancestor);
    palette.background = css_background_color(document, candidates, style).value_or(defaults.background);
    palette.text = css_text_color(document, element, style).value_or(defaults.text);
    // A link's own background becomes its accent; backgrounds of ancestors do not count here. The
    // last fallback reads palette.text, so the text must be set first.
    if (document.name(element) == "a") {
        if (auto own = element_style_color(document, element, style, "background-color"))
            palette.accent = *own;
        else if (auto shorthand = element_style_color(document, element, style, "background"))
            palette.accent = *shorthand;
        else
            palette.accent = palette.text;
    } else {
        palette.accent = defaults.accent;
    }
    return palette;
}

ElementPalette choose_page_palette(const PageDocument& document, const PageStyle& style,
                                   const std::optional<std::string>& theme_color) {
    const auto body = select_first(document, "body");
    std::optional<std::string> body_color;
    if (body) {
        body_color = element_style_color(document, *body, style, "background-color");
        if (!body_color) body_color = element_style_color(document, *body, style, "background");
        if (!body_color)
            if (const auto* bgcolor = document.attribute(*body, "bgcolor")) body_color = parse_css_color(*bgcolor);
    }
    ElementPalette palette;
    palette.background = body_color ? *body_color : theme_color ? *theme_color : std::string(kDark);
    // The higher contrast wins and a tie goes to the dark text. On the kDark fallback background
    // kDark has no contrast with itself, so kLight is chosen.
    const std::string_view default_text =
        contrast_ratio(kDark, palette.background) >= contrast_ratio(kLight, palette.background) ? kDark : kLight;
    std::optional<std::string> text;
    if (body) text = css_text_color(document, *body, style);
    palette.text =
        text && contrast_ratio(*text, palette.background) >= kTextContrast ? *text : std::string(default_text);
    // A theme colour that already became the background has no contrast with itself and fails the
    // 2.0 test, so a fixed accent is taken.
    if (theme_color && contrast_ratio(*theme_color, palette.background) >= kAccentContrast)
        palette.accent = *theme_color;
    else
        palette.accent = std::string(default_text == kLight ? kAccentOnDark : kAccentOnLight);
    return palette;
}

}  // namespace vantarel::internet::website
