#pragma once
// Generic readers and writers for every described record and enumeration (json/describe.hpp).
//
// Readers
//   read_value<T>(value, mode)  from a parsed tree. ReadMode::Lenient skips undeclared members (command
//                               inputs); ReadMode::Strict refuses them. Failure: the plain text.
//   read_text<T>(text)          strict, directly from JSON text through a TextReader, so a failure names
//                               the place where reading stopped. Failure: TextError (" at line L column C").
// Writers
//   write(writer, value)        into any writer of json/writer.hpp, members in declaration order.
//   to_compact / to_indented / to_canonical.
//
// Supported member types: std::string, bool, std::int8_t/int32_t/int64_t, std::uint8_t/uint32_t/uint64_t,
// double, std::optional<X>, std::vector<X>, std::map<std::string, X>, described records and enumerations,
// and json::Tree. Containers are not constrained on X, so a record may hold a list of itself. A type
// whose wire form is special (a record tagged by a "kind" member, say) gets a hand-written
// `template <> struct json::Codec<T>` with `from_value` and `write`, and optionally `from_text`; without
// `from_text` the text reader reads the value as a tree first and then uses `from_value`.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/describe.hpp"
#include "json/parse.hpp"
#include "json/text_reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "util/expected.hpp"

namespace vantarel::json {

enum class ReadMode : std::uint8_t {
    Lenient,  // command inputs: undeclared members are skipped with their values
    Strict,   // stored and built-in documents: undeclared members fail "unknown field"
};

// The customisation point; specialised below for the supported types.
template <class T>
struct Codec {};

template <class T>
concept Codable = requires(const Value& v, ReadMode mode, CompactWriter& w, const T& t) {
    { Codec<T>::from_value(v, mode) } -> std::same_as<Expected<T, std::string>>;
    Codec<T>::write(w, t);
};

// ---- Failure texts, shared with hand-written codecs -------------------------------------------------

// "null", "boolean `true`", "integer `7`", "floating point `2.5`", "string \"abc\"", "sequence", "map".
std::string found_text(const Value& v);
// "invalid type: {found}, expected {expected}"
std::string invalid_type_text(std::string_view found, std::string_view expected);
inline std::string invalid_type_text(const Value& v, std::string_view expected) {
    return invalid_type_text(found_text(v), expected);
}
// "invalid value: {found}, expected {expected}"
std::string invalid_value_text(std::string_view found, std::string_view expected);
std::string missing_field_text(std::string_view member);
std::string duplicate_field_text(std::string_view member);
// "unknown field `x`, expected one of `a`, `b`, `c`" / "..., there are no fields"
std::string unknown_field_text(std::string_view key, std::span<const std::string_view> names);
// "unknown variant `x`, expected `a` or `b`" / "..., there are no variants"
std::string unknown_variant_text(std::string_view name, std::span<const std::string_view> names);
// "struct Name"
std::string struct_expecting(std::string_view record);
// "invalid length 2, expected struct Name with 3 elements"
std::string too_few_elements_text(std::size_t found, std::string_view record, std::size_t members);
// "invalid length 4, expected fewer elements in array"
std::string too_many_elements_text(std::size_t found);

namespace codec_detail {

inline constexpr std::string_view single_key_text = "invalid value: map, expected map with a single key";

std::optional<std::size_t> find_name(std::span<const std::string_view> names, std::string_view name);

// Integer members: the tree's number kinds against the member's range.
Expected<std::int64_t, std::string> signed_in_range(const Value& v, std::int64_t min, std::int64_t max,
                                                    std::string_view expected);
Expected<std::uint64_t, std::string> unsigned_in_range(const Value& v, std::uint64_t max, std::string_view expected);

// ---- Text reading ----
// A reader failure that is not yet placed: it takes the position where it leaves the enclosing
// container read (after that read has tried to close its container), as the text conventions require.
TextError unplaced(std::string message);
bool is_unplaced(const TextError& e);
// After a failure inside a container: consume its closing bracket if that is the next byte, then give
// an unplaced failure the position where reading stopped.
void close_after_failure(TextReader& in, char closing, TextError& failure);
// Where a value of another kind was expected: consumes a scalar and fails "invalid type" after it; an
// array or object is only looked at. Syntax problems fail with the reader's own texts.
TextError wrong_type_at(TextReader& in, std::string_view expected);
// Member and element loops over the reader's own steps; `first` starts true and is cleared here. A name
// is returned before its ':' is read, so a failure about the name is placed right after it; nullopt and
// false mean the closing bracket is next (not consumed).
inline Expected<std::optional<std::string>, TextError> next_key(TextReader& in, bool& first) {
    const bool at_first = std::exchange(first, false);
    return in.next_key(at_first);
}
inline Expected<bool, TextError> next_element(TextReader& in, bool& first) {
    const bool at_first = std::exchange(first, false);
    return in.next_element(at_first);
}
// Reads a container's contents with `body` (which answers an Expected of TextError) between entering it
// and its closing bracket `closing`; a failure closes the container as the text conventions require.
template <class F>
auto read_container(TextReader& in, char closing, F&& body) -> decltype(body()) {
    VANTAREL_TRY(in.enter());
    auto read = body();
    in.leave();
    if (!read) {
        TextError failure = std::move(read).error();
        close_after_failure(in, closing, failure);
        return Unexpected(std::move(failure));
    }
    in.advance();  // the closing bracket that ended the loop
    return read;
}
// Any value into an owned tree; a repeated name in an object fails like the strict parser.
Expected<Tree, TextError> tree_from_text(TextReader& in);
// A repeated key of a map member.
std::string duplicate_key_text(std::string_view key);

inline bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }

template <class T>
Expected<T, TextError> read_from_text(TextReader& in) {
    if constexpr (requires { Codec<T>::from_text(in); }) {
        return Codec<T>::from_text(in);
    } else {
        Tree tree = VANTAREL_TRY(tree_from_text(in));
        auto value = Codec<T>::from_value(tree.value(), ReadMode::Strict);
        if (!value) return Unexpected(TextError{std::move(value).error(), in.position()});
        return std::move(value).value();
    }
}

// Lists reserve no more than 1 MiB in advance, whatever count the input announces.
template <class T>
constexpr std::size_t reservation(std::size_t count) {
    constexpr std::size_t fit = std::max<std::size_t>(1, (std::size_t{1} << 20) / sizeof(T));
    return std::min(count, fit);
}

// A member without its value: none, empty, 0, or the struct's own default. Callers have checked that the
// member has an absence value.
template <class M>
void set_absent(M& m, Presence presence) {
    if constexpr (describe_detail::is_optional<M>::value) {
        m.reset();
    } else if constexpr (describe_detail::is_emptyable<M>::value) {
        if (presence == Presence::OmitWhenEmpty) m = M{};
    } else if constexpr (describe_detail::is_count<M>) {
        if (presence == Presence::OmitWhenZero) m = 0;
    }
}

// Whether the writers leave the member out: none, empty or 0 where its presence says so.
template <class M>
bool is_left_out(const M& m, Presence presence) {
    if constexpr (describe_detail::is_optional<M>::value) {
        if (presence == Presence::OmitWhenNone && !m.has_value()) return true;
    }
    if constexpr (describe_detail::is_emptyable<M>::value) {
        if (presence == Presence::OmitWhenEmpty && m.empty()) return true;
    }
    if constexpr (describe_detail::is_count<M>) {
        if (presence == Presence::OmitWhenZero && m == 0) return true;
    }
    return false;
}

}  // namespace codec_detail

// ---- Records ---------------------------------------------------------------------------------------
//
// A record is read and written through a table: each member's name, presence and the steps of its type,
// and one small function that finds the members of a record object. The member loops and the steps of
// the common types are compiled once, in codec.cpp; the steps of any other member type once per file
// that describes a record holding it. A record thus adds a table, not a copy of every loop.

// A writer that orders each object's members itself (the canonical writer, or one that wraps it and says
// so with `kSortsMembers`): records hand it their members in that order already, so that it can write
// them straight through instead of buffering and sorting them.
template <class W>
concept member_sorting_writer = std::same_as<W, CanonicalWriter> || requires {
    requires W::kSortsMembers;
};

// A writer that may take a whole tree in one step, in place of its events (one that holds the tree's
// text already, say): take_tree answers whether it did.
template <class W>
concept tree_taking_writer = requires(W& w, const Value& v) {
    { w.take_tree(v) } -> std::same_as<bool>;
};

namespace codec_detail {

// How a member of one type is read, given its absence value, left out and written, wherever it stands.
struct MemberSteps {
    Expected<void, std::string> (*from_value)(void* member, const Value& v, ReadMode mode);
    Expected<void, TextError> (*from_text)(void* member, TextReader& in);
    void (*set_absent)(void* member, Presence presence);
    bool (*is_left_out)(const void* member, Presence presence);
    void (*write_compact)(CompactWriter& w, const void* member);
    void (*write_indented)(IndentedWriter& w, const void* member);
    void (*write_canonical)(CanonicalWriter& w, const void* member);
};

template <class M>
Expected<void, std::string> member_from_value(void* member, const Value& v, ReadMode mode) {
    *static_cast<M*>(member) = VANTAREL_TRY(Codec<M>::from_value(v, mode));
    return {};
}
template <class M>
Expected<void, TextError> member_from_text(void* member, TextReader& in) {
    *static_cast<M*>(member) = VANTAREL_TRY(read_from_text<M>(in));
    return {};
}
template <class M>
void member_set_absent(void* member, Presence presence) {
    set_absent(*static_cast<M*>(member), presence);
}
template <class M>
bool member_is_left_out(const void* member, Presence presence) {
    return is_left_out(*static_cast<const M*>(member), presence);
}
template <class M, class W>
void write_member(W& w, const void* member) {
    Codec<M>::write(w, *static_cast<const M*>(member));
}

template <class M>
constexpr MemberSteps steps_of_type() {
    return MemberSteps{&member_from_value<M>,
                       &member_from_text<M>,
                       &member_set_absent<M>,
                       &member_is_left_out<M>,
                       &write_member<M, CompactWriter>,
                       &write_member<M, IndentedWriter>,
                       &write_member<M, CanonicalWriter>};
}

// The steps of member type M. The common types' steps are defined in codec.cpp (declared below).
template <class M>
struct StepsOf {
    static constexpr MemberSteps steps = steps_of_type<M>();
};

#define VANTAREL_JSON_SHARED_MEMBER_STEPS(X) \
    X(std::string)                           \
    X(bool)                                  \
    X(std::int8_t)                           \
    X(std::int32_t)                          \
    X(std::int64_t)                          \
    X(std::uint8_t)                          \
    X(std::uint32_t)                         \
    X(std::uint64_t)                         \
    X(double)                                \
    X(Tree)                                  \
    X(std::optional<std::string>)            \
    X(std::optional<bool>)                   \
    X(std::optional<std::int32_t>)           \
    X(std::optional<std::int64_t>)           \
    X(std::optional<std::uint32_t>)          \
    X(std::optional<std::uint64_t>)          \
    X(std::optional<double>)                 \
    X(std::optional<Tree>)                   \
    X(std::vector<std::string>)              \
    X(std::vector<std::int64_t>)             \
    X(std::vector<double>)
#define VANTAREL_JSON_DECLARE_MEMBER_STEPS(...) \
    template <>                                 \
    struct StepsOf<__VA_ARGS__> {               \
        static const MemberSteps steps;         \
    };
VANTAREL_JSON_SHARED_MEMBER_STEPS(VANTAREL_JSON_DECLARE_MEMBER_STEPS)
#undef VANTAREL_JSON_DECLARE_MEMBER_STEPS

// Everything the shared loops know of a record.
struct RecordTable {
    std::string_view name;
    std::span<const std::string_view> names;
    std::span<const Presence> presences;
    std::span<const MemberSteps* const> steps;
    // The address of member i of `record`.
    void* (*member_at)(void* record, std::size_t i);
    bool is_lenient = false;
    std::size_t min_elements = 0;
    // The members' indices in the canonical order of their names (RFC 8785: by UTF-16 code units).
    std::span<const std::uint8_t> canonical_order = {};
};

// Orders two names by their UTF-16 code units, as the canonical form does: UTF-8 byte order but for
// characters above U+FFFF (lead bytes F0..F4), which come before U+E000..U+FFFF (lead bytes EE, EF).
constexpr bool utf16_less(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(a[i]);
        const auto d = static_cast<unsigned char>(b[i]);
        if (c == d) continue;
        if ((c == 0xEE || c == 0xEF) && d >= 0xF0) return false;
        if ((d == 0xEE || d == 0xEF) && c >= 0xF0) return true;
        return c < d;
    }
    return a.size() < b.size();
}

// The most members a record may declare (the readers keep which ones they saw on the stack).
inline constexpr std::size_t kMostMembers = 128;

// The shared loops, in codec.cpp: the record's object form (from a value; `tag_key` names a member the
// caller reads itself), its positional form, both forms from text, and its members written.
Expected<void, std::string> read_members(const RecordTable& table, void* out, const Value& object, ReadMode mode,
                                         std::string_view tag_key);
Expected<void, std::string> read_record_value(const RecordTable& table, void* out, const Value& v, ReadMode mode);
Expected<void, TextError> read_record_text(const RecordTable& table, void* out, TextReader& in);
void write_members(CompactWriter& w, const RecordTable& table, const void* record);
void write_members(IndentedWriter& w, const RecordTable& table, const void* record);
void write_members(CanonicalWriter& w, const RecordTable& table, const void* record);

template <class W>
concept table_writer =
    std::same_as<W, CompactWriter> || std::same_as<W, IndentedWriter> || std::same_as<W, CanonicalWriter>;

// A record's table, worked out from its description.
template <DescribedRecord R>
struct RecordParts {
    static constexpr const auto& description = record_description<R>;
    static constexpr std::size_t size = std::remove_cvref_t<decltype(description)>::size;
    static_assert(size <= kMostMembers, "a record of more than kMostMembers members");

    static constexpr std::array<Presence, size> presences =
        std::apply([](const auto&... f) { return std::array<Presence, size>{f.presence...}; }, description.fields);
    static constexpr std::array<const MemberSteps*, size> steps = std::apply(
        [](const auto&... f) {
            return std::array<const MemberSteps*, size>{
                &StepsOf<typename std::remove_cvref_t<decltype(f)>::member_type>::steps...};
        },
        description.fields);

    template <std::size_t I>
    static constexpr auto member_pointer = std::get<I>(description.fields).member;

    static constexpr std::array<std::uint8_t, size> canonical_order = [] {
        std::array<std::uint8_t, size> order{};
        for (std::size_t i = 0; i < size; ++i) order[i] = static_cast<std::uint8_t>(i);
        for (std::size_t i = 1; i < size; ++i)
            for (std::size_t j = i; j > 0 && utf16_less(description.names[order[j]], description.names[order[j - 1]]);
                 --j)
                std::swap(order[j], order[j - 1]);
        return order;
    }();

    // A comparison per member and no memory access, so the sanitizers add nothing to it.
    static void* member_at(void* record, std::size_t i) {
        R& r = *static_cast<R*>(record);
        return [&]<std::size_t... Is>(std::index_sequence<Is...>) {
            void* found = nullptr;
            ((i == Is ? (void)(found = &(r.*member_pointer<Is>)) : (void)0), ...);
            return found;
        }
        (std::make_index_sequence<size>{});
    }

    static constexpr RecordTable table{
        description.name,       description.names,        presences,      steps, &member_at,
        description.is_lenient, description.min_elements, canonical_order};
};

}  // namespace codec_detail

// Reads a record's object form. `tag_key`, when given, names a member that the caller has read itself
// (the "kind" of a tagged record); it is skipped instead of being refused.
template <DescribedRecord R>
Expected<R, std::string> read_record_members(const Value& object, ReadMode mode, std::string_view tag_key = {}) {
    R out{};
    VANTAREL_TRY(codec_detail::read_members(codec_detail::RecordParts<R>::table, &out, object, mode, tag_key));
    return out;
}

// Writes a record's members (keys and values) into an object the caller has opened. The three writers
// of json/writer.hpp go through the record's table; a writer that wraps one of them (a guard that
// watches the floats, say) gets the members written out for it where it is used.
template <class W, DescribedRecord R>
void write_record_members(W& w, const R& r) {
    if constexpr (codec_detail::table_writer<W>) {
        codec_detail::write_members(w, codec_detail::RecordParts<R>::table, &r);
    } else {
        const auto write_field = [&](const auto& field) {
            using M = typename std::remove_cvref_t<decltype(field)>::member_type;
            if (codec_detail::is_left_out(r.*(field.member), field.presence)) return;
            w.key(field.name);
            Codec<M>::write(w, r.*(field.member));
        };
        if constexpr (member_sorting_writer<W>) {
            for (const std::uint8_t index : codec_detail::RecordParts<R>::canonical_order)
                std::apply(
                    [&](const auto&... f) {
                        std::size_t i = 0;
                        ((i++ == index ? write_field(f) : void()), ...);
                    },
                    record_description<R>.fields);
        } else {
            std::apply([&](const auto&... f) { (write_field(f), ...); }, record_description<R>.fields);
        }
    }
}

// The generic reader and writer of a described record. VANTAREL_JSON_CODEC instantiates it once per
// record, in the .cpp of the record's header; elsewhere Codec<R> below only calls what that defined.
template <DescribedRecord R>
struct RecordCodec {
    static Expected<R, std::string> from_value(const Value& v, ReadMode mode) {
        R out{};
        VANTAREL_TRY(codec_detail::read_record_value(codec_detail::RecordParts<R>::table, &out, v, mode));
        return out;
    }

    static Expected<R, TextError> from_text(TextReader& in) {
        R out{};
        VANTAREL_TRY(codec_detail::read_record_text(codec_detail::RecordParts<R>::table, &out, in));
        return out;
    }

    template <class W>
    static void write(W& w, const R& r) {
        w.begin_object();
        write_record_members(w, r);
        w.end_object();
    }
};

template <DescribedRecord R>
struct Codec<R> {
    static Expected<R, std::string> from_value(const Value& v, ReadMode mode) {
        return vantarel_json_from_value(static_cast<const R*>(nullptr), v, mode);
    }
    static Expected<R, TextError> from_text(TextReader& in) {
        return vantarel_json_from_text(static_cast<const R*>(nullptr), in);
    }
    // The three writers of json/writer.hpp go through the record's own definitions; a writer that wraps
    // one of them instantiates the generic writer where it is used.
    template <class W>
    static void write(W& w, const R& r) {
        if constexpr (requires { vantarel_json_write(w, r); })
            vantarel_json_write(w, r);
        else
            RecordCodec<R>::write(w, r);
    }
};

// ---- Enumerations ----------------------------------------------------------------------------------

namespace codec_detail {
// The index of the value a name or a single-key map names (codec.cpp), or the failure.
Expected<std::size_t, std::string> enum_index_from_value(const Value& v, std::span<const std::string_view> names);
Expected<std::size_t, TextError> enum_index_from_text(TextReader& in, std::span<const std::string_view> names);
}  // namespace codec_detail

template <DescribedEnum E>
struct Codec<E> {
    static constexpr const auto& description = enum_description<E>;

    static Expected<E, std::string> from_value(const Value& v, ReadMode) {
        return static_cast<E>(VANTAREL_TRY(codec_detail::enum_index_from_value(v, description.names)));
    }
    static Expected<E, TextError> from_text(TextReader& in) {
        return static_cast<E>(VANTAREL_TRY(codec_detail::enum_index_from_text(in, description.names)));
    }
    template <class W>
    static void write(W& w, E e) {
        const auto index = static_cast<std::size_t>(e);
        if (index < description.size)
            w.string(description.names[index]);
        else
            w.null();  // not a declared value; never produced by a reader
    }
};

// ---- Scalars ---------------------------------------------------------------------------------------

// The scalar readers stand in codec.cpp: every record member calls them.
template <>
struct Codec<std::string> {
    static Expected<std::string, std::string> from_value(const Value& v, ReadMode);
    static Expected<std::string, TextError> from_text(TextReader& in);
    template <class W>
    static void write(W& w, const std::string& s) {
        w.string(s);
    }
};

template <>
struct Codec<bool> {
    static Expected<bool, std::string> from_value(const Value& v, ReadMode);
    static Expected<bool, TextError> from_text(TextReader& in);
    template <class W>
    static void write(W& w, bool b) {
        w.boolean(b);
    }
};

namespace codec_detail {
template <class I>
struct integer_name;
template <>
struct integer_name<std::int8_t> {
    static constexpr std::string_view text = "i8";
};
template <>
struct integer_name<std::int32_t> {
    static constexpr std::string_view text = "i32";
};
template <>
struct integer_name<std::int64_t> {
    static constexpr std::string_view text = "i64";
};
template <>
struct integer_name<std::uint8_t> {
    static constexpr std::string_view text = "u8";
};
template <>
struct integer_name<std::uint32_t> {
    static constexpr std::string_view text = "u32";
};
template <>
struct integer_name<std::uint64_t> {
    static constexpr std::string_view text = "u64";
};

template <class I>
concept wire_integer = requires {
    integer_name<I>::text;
};
}  // namespace codec_detail

template <codec_detail::wire_integer I>
struct Codec<I> {
    static constexpr std::string_view expected = codec_detail::integer_name<I>::text;

    static Expected<I, std::string> from_value(const Value& v, ReadMode) {
        if constexpr (std::is_signed_v<I>) {
            const std::int64_t i = VANTAREL_TRY(codec_detail::signed_in_range(v, std::numeric_limits<I>::min(),
                                                                              std::numeric_limits<I>::max(), expected));
            return static_cast<I>(i);
        } else {
            const std::uint64_t u =
                VANTAREL_TRY(codec_detail::unsigned_in_range(v, std::numeric_limits<I>::max(), expected));
            return static_cast<I>(u);
        }
    }
    static Expected<I, TextError> from_text(TextReader& in) {
        const auto c = in.peek();
        if (!c || !codec_detail::starts_number(*c)) return Unexpected(codec_detail::wrong_type_at(in, expected));
        const Value number = VANTAREL_TRY(in.read_number());
        auto value = from_value(number, ReadMode::Strict);
        if (!value) return Unexpected(TextError{std::move(value).error(), in.position()});
        return *value;
    }
    template <class W>
    static void write(W& w, I i) {
        if constexpr (std::is_signed_v<I>)
            w.integer(static_cast<std::int64_t>(i));
        else
            w.uinteger(static_cast<std::uint64_t>(i));
    }
};

template <>
struct Codec<double> {
    static Expected<double, std::string> from_value(const Value& v, ReadMode);
    static Expected<double, TextError> from_text(TextReader& in);
    template <class W>
    static void write(W& w, double f) {
        w.floating(f);
    }
};

template <>
struct Codec<Tree> {
    static Expected<Tree, std::string> from_value(const Value& v, ReadMode);
    static Expected<Tree, TextError> from_text(TextReader& in);
    template <class W>
    static void write(W& w, const Tree& t) {
        if constexpr (tree_taking_writer<W>) {
            if (w.take_tree(t.value())) return;
        }
        write_value(w, t.value());
    }
};

// ---- Containers ------------------------------------------------------------------------------------

template <class X>
struct Codec<std::optional<X>> {
    static Expected<std::optional<X>, std::string> from_value(const Value& v, ReadMode mode) {
        if (v.is_null()) return std::optional<X>();
        return std::optional<X>(VANTAREL_TRY(Codec<X>::from_value(v, mode)));
    }
    static Expected<std::optional<X>, TextError> from_text(TextReader& in) {
        if (in.peek() == 'n') {
            VANTAREL_TRY(in.read_literal("null"));
            return std::optional<X>();
        }
        return std::optional<X>(VANTAREL_TRY(codec_detail::read_from_text<X>(in)));
    }
    template <class W>
    static void write(W& w, const std::optional<X>& o) {
        if (o)
            Codec<X>::write(w, *o);
        else
            w.null();
    }
};

namespace codec_detail {

// How a list of one element type grows and is walked; the element loops are shared (codec.cpp), the
// elements read and written through their type's steps.
struct ListSteps {
    const MemberSteps* element;
    void (*reserve)(void* list, std::size_t count);
    void* (*append)(void* list);  // a default element at the end; its address
    std::size_t (*size)(const void* list);
    const void* (*data)(const void* list);
    std::size_t stride;
};

template <class X>
concept listed_in_place = std::is_default_constructible_v<X> && !std::same_as<X, bool>;

template <listed_in_place X>
struct ListStepsOf {
    static void reserve(void* list, std::size_t count) {
        static_cast<std::vector<X>*>(list)->reserve(reservation<X>(count));
    }
    static void* append(void* list) { return &static_cast<std::vector<X>*>(list)->emplace_back(); }
    static std::size_t size(const void* list) { return static_cast<const std::vector<X>*>(list)->size(); }
    static const void* data(const void* list) { return static_cast<const std::vector<X>*>(list)->data(); }
    static constexpr ListSteps steps{&StepsOf<X>::steps, &reserve, &append, &size, &data, sizeof(X)};
};

Expected<void, std::string> read_list(const ListSteps& steps, void* list, const Value& v, ReadMode mode);
Expected<void, TextError> read_list_text(const ListSteps& steps, void* list, TextReader& in);
void write_list(CompactWriter& w, const ListSteps& steps, const void* list);
void write_list(IndentedWriter& w, const ListSteps& steps, const void* list);
void write_list(CanonicalWriter& w, const ListSteps& steps, const void* list);

}  // namespace codec_detail

template <class X>
struct Codec<std::vector<X>> {
    static Expected<std::vector<X>, std::string> from_value(const Value& v, ReadMode mode) {
        std::vector<X> out;
        if constexpr (codec_detail::listed_in_place<X>) {
            VANTAREL_TRY(codec_detail::read_list(codec_detail::ListStepsOf<X>::steps, &out, v, mode));
        } else {
            if (!v.is_array()) return Unexpected(invalid_type_text(v, "a sequence"));
            out.reserve(codec_detail::reservation<X>(v.size()));
            for (const Value& e : v.as_array()) out.push_back(VANTAREL_TRY(Codec<X>::from_value(e, mode)));
        }
        return out;
    }
    static Expected<std::vector<X>, TextError> from_text(TextReader& in) {
        std::vector<X> out;
        if constexpr (codec_detail::listed_in_place<X>) {
            VANTAREL_TRY(codec_detail::read_list_text(codec_detail::ListStepsOf<X>::steps, &out, in));
        } else {
            if (in.peek() != '[') return Unexpected(codec_detail::wrong_type_at(in, "a sequence"));
            VANTAREL_TRY(codec_detail::read_container(in, ']', [&]() -> Expected<void, TextError> {
                bool first = true;
                while (VANTAREL_TRY(codec_detail::next_element(in, first)))
                    out.push_back(VANTAREL_TRY(codec_detail::read_from_text<X>(in)));
                return {};
            }));
        }
        return out;
    }
    template <class W>
    static void write(W& w, const std::vector<X>& list) {
        if constexpr (codec_detail::listed_in_place<X> && codec_detail::table_writer<W>) {
            codec_detail::write_list(w, codec_detail::ListStepsOf<X>::steps, &list);
        } else {
            w.begin_array();
            for (const X& e : list) Codec<X>::write(w, e);
            w.end_array();
        }
    }
};

template <class X>
struct Codec<std::map<std::string, X>> {
    using Map = std::map<std::string, X>;

    static Expected<Map, std::string> from_value(const Value& v, ReadMode mode) {
        if (!v.is_object()) return Unexpected(invalid_type_text(v, "a map"));
        Map out;
        for (const Member& m : v.as_object())
            out.emplace_hint(out.end(), std::string(m.name), VANTAREL_TRY(Codec<X>::from_value(m.value, mode)));
        return out;
    }
    static Expected<Map, TextError> from_text(TextReader& in) {
        if (in.peek() != '{') return Unexpected(codec_detail::wrong_type_at(in, "a map"));
        Map out;
        VANTAREL_TRY(codec_detail::read_container(in, '}', [&]() -> Expected<void, TextError> {
            bool first = true;
            for (;;) {
                std::optional<std::string> name = VANTAREL_TRY(codec_detail::next_key(in, first));
                if (!name) break;
                VANTAREL_TRY(in.expect_colon());
                X value = VANTAREL_TRY(codec_detail::read_from_text<X>(in));
                // Refused once its value is read, at the same place as the strict parser refuses it.
                const auto [at, inserted] = out.try_emplace(std::move(*name), std::move(value));
                if (!inserted) return Unexpected(in.error(codec_detail::duplicate_key_text(at->first)));
            }
            return {};
        }));
        return out;
    }
    template <class W>
    static void write(W& w, const Map& map) {
        w.begin_object();
        for (const auto& [key, value] : map) {
            w.key(key);
            Codec<X>::write(w, value);
        }
        w.end_object();
    }
};

// ---- Entry points ----------------------------------------------------------------------------------

template <Codable T>
Expected<T, std::string> read_value(const Value& v, ReadMode mode) {
    return Codec<T>::from_value(v, mode);
}

template <Codable T>
Expected<T, TextError> read_text(std::string_view text) {
    TextReader in(text);
    auto value = codec_detail::read_from_text<T>(in);
    if (!value) {
        TextError failure = std::move(value).error();
        if (codec_detail::is_unplaced(failure)) failure.position = in.position();
        return Unexpected(std::move(failure));
    }
    VANTAREL_TRY(in.finish());
    return value;
}

template <class W, Codable T>
void write(W& w, const T& value) {
    Codec<T>::write(w, value);
}

template <Codable T>
std::string to_compact(const T& value) {
    CompactWriter w;
    Codec<T>::write(w, value);
    return w.take();
}

template <Codable T>
std::string to_indented(const T& value, ExponentForm form) {
    IndentedWriter w(form);
    Codec<T>::write(w, value);
    return w.take();
}

// Through the compact writer where that gives the canonical bytes already (PlainCanonicalWriter), else
// through the canonical writer.
template <Codable T>
Expected<std::string, std::string> to_canonical(const T& value, NonFinite non_finite) {
    {
        PlainCanonicalWriter plain;
        Codec<T>::write(plain, value);
        if (plain.plain()) return plain.take();
    }
    CanonicalWriter w(non_finite);
    Codec<T>::write(w, value);
    return w.finish();
}

}  // namespace vantarel::json

// Defines the readers and writers VANTAREL_JSON_RECORD declared; once per record, in the record's
// namespace in the .cpp of its header.
#define VANTAREL_JSON_CODEC(Type)                                                                                   \
    ::vantarel::Expected<Type, std::string> vantarel_json_from_value(const Type*, const ::vantarel::json::Value& v, \
                                                                     ::vantarel::json::ReadMode mode) {             \
        return ::vantarel::json::RecordCodec<Type>::from_value(v, mode);                                            \
    }                                                                                                               \
    ::vantarel::Expected<Type, ::vantarel::json::TextError> vantarel_json_from_text(                                \
        const Type*, ::vantarel::json::TextReader& in) {                                                            \
        return ::vantarel::json::RecordCodec<Type>::from_text(in);                                                  \
    }                                                                                                               \
    void vantarel_json_write(::vantarel::json::CompactWriter& w, const Type& r) {                                   \
        ::vantarel::json::RecordCodec<Type>::write(w, r);                                                           \
    }                                                                                                               \
    void vantarel_json_write(::vantarel::json::IndentedWriter& w, const Type& r) {                                  \
        ::vantarel::json::RecordCodec<Type>::write(w, r);                                                           \
    }                                                                                                               \
    void vantarel_json_write(::vantarel::json::CanonicalWriter& w, const Type& r) {                                 \
        ::vantarel::json::RecordCodec<Type>::write(w, r);                                                           \
    }                                                                                                               \
    static_assert(true)
