/*
 * Parses a small part of the CSS selector syntax and matches page elements against the result. It
 * knows type names, *, classes, ids, attribute presence and equality, the descendant and child
 * combinators, and comma lists; text with anything else fails as a whole. Parsing goes from left
 * to right, while matching starts at the last compound and climbs through the ancestors. The
 * selection functions parse their text once and then test the elements the document hands them.
 */
#include "internet/website/reader/page_selectors.hpp"

#include "internet/website/ascii_text.hpp"

namespace vantarel::internet::website {
namespace {

bool is_name_char(char c) {
    // Bytes from 0x80 up count as name characters, so non-ASCII UTF-8 names pass byte by byte. The
    // cast is needed because plain char may be signed.
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           u >= 0x80;
}

// Recursive descent over one text, with `pos_` moving only forward. A failed step leaves it where
// it stopped, so nothing is retried and the whole parse ends.
class SelectorParser {
public:
    explicit SelectorParser(std::string_view text) : text_(text) {}

    // Succeeds with at least one selector or not at all; empty text and a trailing comma, as in
    // "p,", both fail.
    std::optional<SelectorGroup> group() {
        SelectorGroup result;
        while (true) {
            skip_space();
            auto complex = complex_selector();
            if (!complex) return std::nullopt;
            result.selectors.push_back(std::move(*complex));
            skip_space();
            if (at_end()) return result;
            if (text_[pos_] != ',') return std::nullopt;
            ++pos_;
        }
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    // Tells whether it skipped anything, since a space between two compounds is itself the
    // descendant combinator.
    bool skip_space() {
        const std::size_t start = pos_;
        while (!at_end() && is_html_space(text_[pos_])) ++pos_;
        return pos_ > start;
    }

    std::optional<std::string> name() {
        const std::size_t start = pos_;
        while (!at_end() && is_name_char(text_[pos_])) ++pos_;
        if (pos_ == start) return std::nullopt;
        const std::string_view word = text_.substr(start, pos_ - start);
        // As in CSS, a name may not begin with a digit or with a hyphen and a digit: "h1" passes,
        // "1h" and "-1a" fail.
        if (word[0] >= '0' && word[0] <= '9') return std::nullopt;
        if (word.size() > 1 && word[0] == '-' && word[1] >= '0' && word[1] <= '9') return std::nullopt;
        return std::string(word);
    }

    // An unquoted value follows the rules for names, so [width='100'] parses and [width=100] does
    // not. Inside quotes a backslash makes the next character literal, which lets the closing
    // quote itself occur in the value. A missing closing quote fails.
    std::optional<std::string> attribute_value() {
        if (at_end()) return std::nullopt;
        const char quote = text_[pos_];
        if (quote != '"' && quote != '\'') return name();
        ++pos_;
        std::string value;
        while (!at_end() && text_[pos_] != quote) {
            if (text_[pos_] == '\\') {
                ++pos_;
                if (at_end()) return std::nullopt;
            }
            value.push_back(text_[pos_++]);
        }
        if (at_end()) return std::nullopt;
        ++pos_;
        return value;
    }

    // For * the type stays unset, which compound_matches takes as any element. Type and attribute
    // names are lowercased, while class names, ids and attribute values keep their case and are
    // compared exactly.
    std::optional<CompoundSelector> compound() {
        CompoundSelector result;
        bool any = false;
        if (!at_end() && text_[pos_] == '*') {
            ++pos_;
            any = true;
        } else if (!at_end() && is_name_char(text_[pos_])) {
            auto type = name();
            if (!type) return std::nullopt;
            result.type = ascii_lower(*type);
            any = true;
        }
        while (!at_end()) {
            const char c = text_[pos_];
            if (c == '.' || c == '#') {
                ++pos_;
                auto word = name();
                if (!word) return std::nullopt;
                result.conditions.push_back(
                    {c == '.' ? SelectorCondition::Kind::Class : SelectorCondition::Kind::Id, std::move(*word), {}});
            } else if (c == '[') {
                ++pos_;
                skip_space();
                auto attribute = name();
                if (!attribute) return std::nullopt;
                skip_space();
                if (at_end()) return std::nullopt;
                if (text_[pos_] == ']') {
                    ++pos_;
                    result.conditions.push_back({SelectorCondition::Kind::HasAttribute, ascii_lower(*attribute), {}});
                } else if (text_[pos_] == '=') {
                    ++pos_;
                    skip_space();
                    auto value = attribute_value();
                    if (!value) return std::nullopt;
                    skip_space();
                    if (at_end() || text_[pos_] != ']') return std::nullopt;
                    ++pos_;
                    result.conditions.push_back(
                        {SelectorCondition::Kind::AttributeEquals, ascii_lower(*attribute), std::move(*value)});
                } else {
                    return std::nullopt;
                }
            } else {
                break;
            }
            any = true;
        }
        if (!any) return std::nullopt;
        return result;
    }

    // Keeps one combinator fewer than compounds: child_combinator[i] joins compounds i and i + 1.
    // For "body > footer a" that gives three compounds and {true, false}.
    std::optional<ComplexSelector> complex_selector() {
        ComplexSelector result;
        auto first = compound();
        if (!first) return std::nullopt;
        result.compounds.push_back(std::move(*first));
        while (true) {
            const bool spaced = skip_space();
            if (at_end() || text_[pos_] == ',') return result;
            bool child = false;
            if (text_[pos_] == '>') {
                child = true;
                ++pos_;
                skip_space();
            } else if (!spaced) {
                return std::nullopt;  // a character no compound or combinator of ours begins with
            }
            auto next = compound();
            if (!next) return std::nullopt;
            result.child_combinator.push_back(child);
            result.compounds.push_back(std::move(*next));
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Compares whole tokens: a class value of "navbar main" has "main" but not "nav".
bool has_class(std::string_view value, std::string_view name) {
    for (auto token : split_html_space(value))
        if (token == name) return true;
    return false;
}

bool compound_matches(const PageDocument& document, NodeId element, const CompoundSelector& compound) {
    if (compound.type && document.name(element) != *compound.type) return false;
    for (const auto& condition : compound.conditions) {
        const std::string_view* value =
            document.attribute(element, condition.kind == SelectorCondition::Kind::Class ? "class"
                                        : condition.kind == SelectorCondition::Kind::Id  ? "id"
                                                                                         : condition.name);
        // A missing attribute fails whatever the kind, which is also the whole test for
        // HasAttribute. Callers of select_all depend on it when they dereference an attribute
        // their selector names.
        if (!value) return false;
        switch (condition.kind) {
        case SelectorCondition::Kind::Class:
            if (!has_class(*value, condition.name)) return false;
            break;
        case SelectorCondition::Kind::Id:
        case SelectorCondition::Kind::AttributeEquals:
            if (*value != (condition.kind == SelectorCondition::Kind::Id ? condition.name : condition.value))
                return false;
            break;
        case SelectorCondition::Kind::HasAttribute: break;
        }
    }
    return true;
}

// A failed match also says whether an ancestor further up could still match, which keeps the
// descendant combinator from retrying every ancestor for every failure.
enum class MatchResult { Matches, FailsHere, FailsEverywhere };

// Tests compound k on this element, then looks upward for compound k - 1; the first call passes
// the last index. For "nav li a" on an anchor in nested lists without a nav, the inner li finds no
// nav above it and returns FailsEverywhere, so the outer li is not tried.
MatchResult match_from(const PageDocument& document, NodeId element, const ComplexSelector& selector, std::size_t k) {
    if (!compound_matches(document, element, selector.compounds[k])) return MatchResult::FailsHere;
    if (k == 0) return MatchResult::Matches;
    if (selector.child_combinator[k - 1]) {
        const auto parent = document.parent_element(element);
        if (!parent) return MatchResult::FailsEverywhere;
        // Only the parent counts here. If it does not fit, its FailsHere goes back to the caller,
        // where a descendant step can still try a higher ancestor.
        return match_from(document, *parent, selector, k - 1);
    }
    for (auto p = document.parent_element(element); p; p = document.parent_element(*p)) {
        const auto result = match_from(document, *p, selector, k - 1);
        if (result != MatchResult::FailsHere) return result;
    }
    return MatchResult::FailsEverywhere;
}

}  // namespace

std::optional<SelectorGroup> parse_selector_group(std::string_view text) { return SelectorParser(text).group(); }

// Each selector needs at least one compound, or size() - 1 would wrap; the parser ensures that.
bool element_matches(const PageDocument& document, NodeId element, const SelectorGroup& group) {
    if (!document.is_element(element)) return false;
    for (const auto& selector : group.selectors)
        if (match_from(document, element, selector, selector.compounds.size() - 1) == MatchResult::Matches) return true;
    return false;
}

// Parses the text on every call; for many elements, parse once and use the other overload, as
// select_all does.
bool element_matches(const PageDocument& document, NodeId element, std::string_view selector) {
    const auto group = parse_selector_group(selector);
    return group && element_matches(document, element, *group);
}

// A selector that does not parse gives the same empty result as one without matches. An element
// that fits several selectors of a comma list is still added once.
std::vector<NodeId> select_all(const PageDocument& document, std::string_view selector) {
    std::vector<NodeId> out;
    const auto group = parse_selector_group(selector);
    if (!group) return out;
    document.for_each_element([&](NodeId id) {
        if (element_matches(document, id, *group)) out.push_back(id);
        return true;
    });
    return out;
}

std::optional<NodeId> select_first(const PageDocument& document, std::string_view selector) {
    std::optional<NodeId> found;
    const auto group = parse_selector_group(selector);
    if (!group) return found;
    document.for_each_element([&](NodeId id) {
        if (!element_matches(document, id, *group)) return true;
        found = id;
        // Returning false ends the walk, so elements after the first match are not tested.
        return false;
    });
    return found;
}

}  // namespace vantarel::internet::website
