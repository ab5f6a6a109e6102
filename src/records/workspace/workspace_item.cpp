/*
 * Reads and writes the database texts of an item's transform and viewer state, and holds the
 * hand-written reader for the viewer state. That reader turns the "kind" tag into an index, and
 * with_alternative turns the index into a compile-time variant type whose record reader does the
 * rest. Parsed values go through from_value; text goes through from_text, which must hold members
 * back until the tag is known, since JSON members may come in any order. Both paths end in wrap,
 * so the stored alternative matches the tag.
 */
#include "records/workspace/workspace_item.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "records/workspace/document.hpp"

namespace vantarel::records::workspace {

Expected<WorkspaceTransformDto, std::string> read_transform_text(std::string_view text) {
    return read_strict_text<WorkspaceTransformDto>(text);
}

Expected<std::string, std::string> transform_to_text(const WorkspaceTransformDto& transform) {
    return to_compact_finite(transform);
}

// Two passes over the same text: the first only checks syntax and nesting and its tree is dropped,
// the second builds the state. The check has to come first, because the second pass alone would
// accept deep nesting inside a skipped member.
Expected<WorkspaceViewerState, std::string> read_viewer_state_text(std::string_view text) {
    // The record reader skips undeclared members without counting their nesting; the parser bounds it
    // (127 levels). Repeated names are the record reader's to judge, so the parser keeps them here.
    auto shape = json::parse(text, json::ParseOptions{json::DuplicateNames::LastWins, 128});
    if (!shape) return Unexpected(shape.error().text());
    auto state = json::read_text<WorkspaceViewerState>(text);
    if (!state) return Unexpected(state.error().text());
    return std::move(state).value();
}

Expected<std::string, std::string> viewer_state_to_text(const WorkspaceViewerState& state) {
    return to_compact_finite(state);
}

}  // namespace vantarel::records::workspace

namespace vantarel::json {

namespace {

using records::workspace::viewer_kind_names;
using records::workspace::ViewerStateVariant;
using State = records::workspace::WorkspaceViewerState;

constexpr std::size_t kVariantCount = std::variant_size_v<ViewerStateVariant>;
// Compares the counts only. The order of names and alternatives must agree as well, because a
// position in one list is used as an index into the other.
static_assert(kVariantCount == viewer_kind_names.size());

constexpr std::string_view kUnionExpecting = "internally tagged enum WorkspaceViewerState";
constexpr std::string_view kTagExpecting = "variant identifier";

template <std::size_t I>
using Alternative = std::variant_alternative_t<I, ViewerStateVariant>;

// Calls f.template operator()<I>() for the alternative at runtime index `index`.
template <class F, std::size_t... Is>
auto with_alternative(std::size_t index, F&& f, std::index_sequence<Is...>) {
    using Result = decltype(f.template operator()<0>());
    // Stays in place when no index matches, so an index out of range becomes a failure and not a
    // default state. Result is taken from alternative 0, so f must return the same type for every
    // alternative.
    Result result = Unexpected(std::string("unknown viewer state variant"));
    ((index == Is ? (void)(result = f.template operator()<Is>()) : (void)0), ...);
    return result;
}
template <class F>
auto with_alternative(std::size_t index, F&& f) {
    return with_alternative(index, std::forward<F>(f), std::make_index_sequence<kVariantCount>{});
}

// The variant named by a tag value, or the tag's failure text.
Expected<std::size_t, std::string> variant_of_tag(const Value& tag) {
    if (!tag.is_string()) return Unexpected(invalid_type_text(tag, kTagExpecting));
    for (std::size_t i = 0; i < kVariantCount; ++i)
        if (viewer_kind_names[i] == tag.as_string()) return i;
    return Unexpected(unknown_variant_text(tag.as_string(), viewer_kind_names));
}

// Builds the variant by index, so that state.index(), and with it kind(), gives back the tag that
// was read.
template <std::size_t I>
Expected<State, std::string> wrap(Expected<Alternative<I>, std::string> read) {
    if (!read) return Unexpected(std::move(read).error());
    return State{ViewerStateVariant(std::in_place_index<I>, std::move(read).value())};
}

// Object form: the variant's members among the object's, "kind" and undeclared names skipped.
Expected<State, std::string> read_members(std::size_t index, const Value& object, ReadMode mode) {
    return with_alternative(index, [&]<std::size_t I>() -> Expected<State, std::string> {
        return wrap<I>(read_record_members<Alternative<I>>(object, mode, "kind"));
    });
}

// Both counts leave out the tag: an "image" array with three values after its tag gives "invalid
// length 3, expected 1 element in sequence".
std::string surplus_elements_text(std::size_t found, std::size_t members) {
    std::string text = "invalid length " + std::to_string(found) + ", expected " + std::to_string(members);
    text += members == 1 ? " element in sequence" : " elements in sequence";
    return text;
}

// Array form: the member values after the tag, every member needing its element. A surplus is
// reported after the declared members have been read.
Expected<State, std::string> read_elements(std::size_t index, std::span<const Value> values, ReadMode mode) {
    return with_alternative(index, [&]<std::size_t I>() -> Expected<State, std::string> {
        using V = Alternative<I>;
        constexpr std::size_t members = record_description<V>.size;
        // Only the declared members reach the record reader, so a bad member is reported before a
        // surplus. For ["pdf", 3, 0.5, 100, 7] there are four values and three members: the first
        // three are read, then the length failure names 4 and 3. With too few values the short
        // array is passed on and the record reader judges it.
        const std::size_t given = std::min(values.size(), members);
        auto state = VANTAREL_TRY(wrap<I>(Codec<V>::from_value(Value::array(values.first(given)), mode)));
        if (values.size() > members) return Unexpected(surplus_elements_text(values.size(), members));
        return state;
    });
}

// Whether any variant declares the name (members of no variant are skipped unread on the text path).
bool declared_by_some_variant(std::string_view name) {
    bool found = false;
    [&]<std::size_t... Is>(std::index_sequence<Is...>) {
        ((found = found || std::ranges::find(record_description<Alternative<Is>>.names, name) !=
                               record_description<Alternative<Is>>.names.end()),
         ...);
    }
    (std::make_index_sequence<kVariantCount>{});
    return found;
}

// Owns its name and parsed value, since the text reader has moved on by the time the variant is
// known.
struct HeldMember {
    std::string name;
    Tree value;
};

// The members held back from the text, as one object of the chosen variant's declared members; a
// declared member given twice fails, undeclared ones are dropped whether repeated or not.
Expected<State, std::string> read_held(std::size_t index, const std::vector<HeldMember>& held) {
    return with_alternative(index, [&]<std::size_t I>() -> Expected<State, std::string> {
        using V = Alternative<I>;
        const auto& names = record_description<V>.names;
        std::vector<Member> members;
        for (const HeldMember& m : held) {
            // With kind "image", a "page" member was held because other variants declare it, but
            // it is dropped here before the duplicate check, so even two of them do no harm.
            if (std::ranges::find(names, m.name) == names.end()) continue;
            for (const Member& earlier : members)
                if (earlier.name == m.name) return Unexpected(duplicate_field_text(m.name));
            members.push_back(Member{m.name, m.value.value()});
        }
        // Puts the members in name order whatever order the text had; the duplicate check above
        // has already made the names unique.
        std::ranges::sort(members, {}, &Member::name);
        // No tag name is passed to skip, unlike in read_members, because from_text never holds
        // "kind".
        return wrap<I>(read_record_members<V>(Value::object(members), ReadMode::Strict));
    });
}

}  // namespace

Expected<State, std::string> Codec<State>::from_value(const Value& v, ReadMode mode) {
    if (v.is_object()) {
        const Value* tag = v.find("kind");
        if (tag == nullptr) return Unexpected(missing_field_text("kind"));
        const std::size_t index = VANTAREL_TRY(variant_of_tag(*tag));
        return read_members(index, v, mode);
    }
    if (v.is_array()) {
        const auto elements = v.as_array();
        // An empty array has no tag element, so it fails like an object without "kind".
        if (elements.empty()) return Unexpected(missing_field_text("kind"));
        const std::size_t index = VANTAREL_TRY(variant_of_tag(elements[0]));
        return read_elements(index, elements.subspan(1), mode);
    }
    return Unexpected(invalid_type_text(v, kUnionExpecting));
}

Expected<State, TextError> Codec<State>::from_text(TextReader& in) {
    const auto c = in.peek();
    // The array form has its tag first, but it is still parsed whole and handed to from_value, so
    // its failures carry the position after the array and not that of the bad element.
    if (c == '[') {
        Tree tree = VANTAREL_TRY(codec_detail::tree_from_text(in));
        auto state = from_value(tree.value(), ReadMode::Strict);
        if (!state) return Unexpected(TextError{std::move(state).error(), in.position()});
        return std::move(state).value();
    }
    if (c != '{') return Unexpected(codec_detail::wrong_type_at(in, kUnionExpecting));

    // Members in document order; "kind" may stand anywhere, the others wait until it is known.
    std::optional<std::size_t> index;
    std::vector<HeldMember> held;
    VANTAREL_TRY(codec_detail::read_container(in, '}', [&]() -> Expected<void, TextError> {
        bool first = true;
        for (;;) {
            std::optional<std::string> key = VANTAREL_TRY(codec_detail::next_key(in, first));
            if (!key) break;
            std::string name = std::move(*key);
            // A set index means the tag was already read, so a second "kind" fails at once, even
            // with the same value. Repeats of other members are found only in read_held, after the
            // object has ended.
            if (name == "kind" && index) return Unexpected(codec_detail::unplaced(duplicate_field_text("kind")));
            VANTAREL_TRY(in.expect_colon());
            if (name == "kind") {
                if (in.peek() != '"') return Unexpected(codec_detail::wrong_type_at(in, kTagExpecting));
                const std::string tag = VANTAREL_TRY(in.read_string());
                auto found = variant_of_tag(Value::string(tag));
                // An unknown tag stops the reading here, before any later member is looked at.
                if (!found) return Unexpected(TextError{std::move(found).error(), in.position()});
                index = *found;
            } else if (declared_by_some_variant(name)) {
                Tree value = VANTAREL_TRY(codec_detail::tree_from_text(in));
                held.push_back(HeldMember{std::move(name), std::move(value)});
            } else {
                // The value is passed over without building a tree, so its contents never reach
                // the variant's reader.
                VANTAREL_TRY(in.skip_value());
            }
        }
        // This check guarantees that index is set before it is dereferenced for read_held below.
        if (!index) return Unexpected(codec_detail::unplaced(missing_field_text("kind")));
        return {};
    }));
    auto state = read_held(*index, held);
    // Held members are converted after the closing brace, so a wrong type in one of them is
    // reported at the position after the object.
    if (!state) return Unexpected(TextError{std::move(state).error(), in.position()});
    return std::move(state).value();
}

}  // namespace vantarel::json

namespace vantarel::records::workspace {

// The plain records take their codecs from their field lists; WorkspaceViewerState is not among
// them because its codec is the specialisation above.
VANTAREL_JSON_CODEC(WorkspaceTransformDto);
VANTAREL_JSON_CODEC(TextViewerState);
VANTAREL_JSON_CODEC(PdfViewerState);
VANTAREL_JSON_CODEC(ImageViewerState);
VANTAREL_JSON_CODEC(LocalVideoViewerState);
VANTAREL_JSON_CODEC(YoutubeViewerState);
VANTAREL_JSON_CODEC(TerminalViewerState);
VANTAREL_JSON_CODEC(NativeAppViewerState);
VANTAREL_JSON_CODEC(ExpandedFolderViewerState);

}  // namespace vantarel::records::workspace
