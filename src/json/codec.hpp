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
Expected<std::uint64_t, std::string> unsigned_in_range(const Value& v, std::uint64_t max,
                                                       std::string_view expected);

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

// Calls f(field) for the field at runtime index i of a record description.
template <class E, class D, class F, std::size_t... Is>
Expected<void, E> visit_field_at(const D& d, std::size_t i, F&& f, std::index_sequence<Is...>) {
    Expected<void, E> result;
    ((i == Is ? (void)(result = f(std::get<Is>(d.fields))) : (void)0), ...);
    return result;
}
template <class E, class D, class F>
Expected<void, E> visit_field(const D& d, std::size_t i, F&& f) {
    return visit_field_at<E>(d, i, std::forward<F>(f), std::make_index_sequence<D::size>{});
}

// A member without its value: none, empty, or the struct's own default. Callers have checked that the
// member has an absence value.
template <class R, class F>
void set_absent(R& out, const F& f) {
    using M = typename F::member_type;
    if constexpr (describe_detail::is_optional<M>::value) {
        (out.*(f.member)).reset();
    } else if constexpr (describe_detail::is_emptyable<M>::value) {
        if (f.presence == Presence::OmitWhenEmpty) out.*(f.member) = M{};
    }
}

template <class R, class F>
bool writes_member(const R& r, const F& f) {
    using M = typename F::member_type;
    const M& m = r.*(f.member);
    if constexpr (describe_detail::is_optional<M>::value) {
        if (f.presence == Presence::OmitWhenNone && !m.has_value()) return false;
    }
    if constexpr (describe_detail::is_emptyable<M>::value) {
        if (f.presence == Presence::OmitWhenEmpty && m.empty()) return false;
    }
    return true;
}

// Fills the unseen members once all given ones are read; the first absent required member fails.
template <class R, class D, class Seen>
std::optional<std::string_view> fill_absent(R& out, const D& d, const Seen& seen) {
    std::optional<std::string_view> missing;
    std::size_t i = 0;
    std::apply(
        [&](const auto&... f) {
            (
                [&](const auto& field) {
                    if (!seen[i++] && !missing) {
                        if (field.has_absence_value()) set_absent(out, field);
                        else missing = field.name;
                    }
                }(f),
                ...);
        },
        d.fields);
    return missing;
}

}  // namespace codec_detail

// ---- Records ---------------------------------------------------------------------------------------

// Reads a record's object form. `tag_key`, when given, names a member that the caller has read itself
// (the "kind" of a tagged record); it is skipped instead of being refused.
template <DescribedRecord R>
Expected<R, std::string> read_record_members(const Value& object, ReadMode mode, std::string_view tag_key = {}) {
    constexpr const auto& d = record_description<R>;
    if (!object.is_object()) return Unexpected(invalid_type_text(object, struct_expecting(d.name)));
    R out{};
    std::array<bool, std::remove_cvref_t<decltype(d)>::size> seen{};
    for (const Member& m : object.as_object()) {
        const auto index = codec_detail::find_name(d.names, m.name);
        if (!index) {
            if (mode == ReadMode::Lenient || d.is_lenient || (!tag_key.empty() && m.name == tag_key)) continue;
            return Unexpected(unknown_field_text(m.name, d.names));
        }
        if (seen[*index]) return Unexpected(duplicate_field_text(m.name));
        seen[*index] = true;
        auto read = codec_detail::visit_field<std::string>(d, *index, [&](const auto& f) -> Expected<void, std::string> {
            using M = typename std::remove_cvref_t<decltype(f)>::member_type;
            out.*(f.member) = VANTAREL_TRY(Codec<M>::from_value(m.value, mode));
            return {};
        });
        if (!read) return Unexpected(std::move(read).error());
    }
    if (auto missing = codec_detail::fill_absent(out, d, seen)) return Unexpected(missing_field_text(*missing));
    return out;
}

// Writes a record's members (keys and values) into an object the caller has opened.
template <class W, DescribedRecord R>
void write_record_members(W& w, const R& r) {
    std::apply(
        [&](const auto&... f) {
            (
                [&](const auto& field) {
                    if (!codec_detail::writes_member(r, field)) return;
                    using M = typename std::remove_cvref_t<decltype(field)>::member_type;
                    w.key(field.name);
                    Codec<M>::write(w, r.*(field.member));
                }(f),
                ...);
        },
        record_description<R>.fields);
}

template <DescribedRecord R>
struct Codec<R> {
    static constexpr const auto& description = record_description<R>;

    static Expected<R, std::string> from_value(const Value& v, ReadMode mode) {
        if (v.is_object()) return read_record_members<R>(v, mode);
        if (v.is_array()) return from_elements(v.as_array(), mode);
        return Unexpected(invalid_type_text(v, struct_expecting(description.name)));
    }

    static Expected<R, TextError> from_text(TextReader& in) {
        const auto c = in.peek();
        if (c == '{') return object_from_text(in);
        if (c == '[') return elements_from_text(in);
        return Unexpected(codec_detail::wrong_type_at(in, struct_expecting(description.name)));
    }

    template <class W>
    static void write(W& w, const R& r) {
        w.begin_object();
        write_record_members(w, r);
        w.end_object();
    }

private:
    static constexpr std::size_t size = std::remove_cvref_t<decltype(description)>::size;

    static Expected<void, std::string> element_from_value(R& out, std::size_t i, const Value& v, ReadMode mode) {
        return codec_detail::visit_field<std::string>(description, i, [&](const auto& f) -> Expected<void, std::string> {
            using M = typename std::remove_cvref_t<decltype(f)>::member_type;
            out.*(f.member) = VANTAREL_TRY(Codec<M>::from_value(v, mode));
            return {};
        });
    }

    static Expected<void, TextError> member_from_text(R& out, std::size_t i, TextReader& in) {
        return codec_detail::visit_field<TextError>(description, i, [&](const auto& f) -> Expected<void, TextError> {
            using M = typename std::remove_cvref_t<decltype(f)>::member_type;
            out.*(f.member) = VANTAREL_TRY(codec_detail::read_from_text<M>(in));
            return {};
        });
    }

    // A positional form that is too short fails naming the first member it lacks that may not be left
    // out (members the writers omit when absent, and defaulted ones, are passed over).
    static constexpr std::size_t first_missing_member(std::size_t given) {
        constexpr auto presences = std::apply(
            [](const auto&... f) { return std::array<Presence, size>{f.presence...}; }, description.fields);
        for (std::size_t i = given; i < size; ++i) {
            const Presence p = presences[i];
            if (p != Presence::OmitWhenNone && p != Presence::OmitWhenEmpty && p != Presence::Default) return i;
        }
        return given;
    }

    // The members after the elements given take their absence values (only past min_elements).
    static void fill_from(R& out, std::size_t given) {
        std::array<bool, size> seen{};
        for (std::size_t i = 0; i < given && i < size; ++i) seen[i] = true;
        (void)codec_detail::fill_absent(out, description, seen);
    }

    static Expected<R, std::string> from_elements(std::span<const Value> elements, ReadMode mode) {
        R out{};
        const std::size_t given = std::min(elements.size(), size);
        for (std::size_t i = 0; i < given; ++i) VANTAREL_TRY(element_from_value(out, i, elements[i], mode));
        if (elements.size() < description.min_elements)
            return Unexpected(too_few_elements_text(first_missing_member(elements.size()), description.name, size));
        if (elements.size() > size) return Unexpected(too_many_elements_text(elements.size()));
        fill_from(out, given);
        return out;
    }

    static Expected<R, TextError> object_from_text(TextReader& in) {
        VANTAREL_TRY(in.enter());
        R out{};
        auto read = [&]() -> Expected<void, TextError> {
            std::array<bool, size> seen{};
            bool first = true;
            for (;;) {
                const std::optional<std::string> key = VANTAREL_TRY(codec_detail::next_key(in, first));
                if (!key) break;
                const std::string& name = *key;
                const auto index = codec_detail::find_name(description.names, name);
                if (!index) {
                    if (!description.is_lenient)
                        return Unexpected(codec_detail::unplaced(unknown_field_text(name, description.names)));
                    VANTAREL_TRY(in.expect_colon());
                    VANTAREL_TRY(in.skip_value());
                    continue;
                }
                if (seen[*index]) return Unexpected(codec_detail::unplaced(duplicate_field_text(name)));
                VANTAREL_TRY(in.expect_colon());
                VANTAREL_TRY(member_from_text(out, *index, in));
                seen[*index] = true;
            }
            if (auto missing = codec_detail::fill_absent(out, description, seen))
                return Unexpected(codec_detail::unplaced(missing_field_text(*missing)));
            return {};
        }();
        in.leave();
        if (!read) {
            TextError failure = std::move(read).error();
            codec_detail::close_after_failure(in, '}', failure);
            return Unexpected(std::move(failure));
        }
        in.advance();  // the '}' that ended the member loop
        return out;
    }

    static Expected<R, TextError> elements_from_text(TextReader& in) {
        VANTAREL_TRY(in.enter());
        R out{};
        auto read = [&]() -> Expected<void, TextError> {
            bool first = true;
            std::size_t given = 0;
            while (given < size && VANTAREL_TRY(codec_detail::next_element(in, first))) {
                VANTAREL_TRY(member_from_text(out, given, in));
                ++given;
            }
            if (given < size) {
                if (given < description.min_elements)
                    return Unexpected(codec_detail::unplaced(
                        too_few_elements_text(first_missing_member(given), description.name, size)));
                fill_from(out, given);
                return {};
            }
            if (VANTAREL_TRY(codec_detail::next_element(in, first))) {
                // Count the surplus so the failure can say how long the array is.
                std::size_t count = size;
                do {
                    VANTAREL_TRY(in.skip_value());
                    ++count;
                } while (VANTAREL_TRY(codec_detail::next_element(in, first)));
                return Unexpected(codec_detail::unplaced(too_many_elements_text(count)));
            }
            return {};
        }();
        in.leave();
        if (!read) {
            TextError failure = std::move(read).error();
            codec_detail::close_after_failure(in, ']', failure);
            return Unexpected(std::move(failure));
        }
        in.advance();  // the ']' that ended the element loop
        return out;
    }
};

// ---- Enumerations ----------------------------------------------------------------------------------

template <DescribedEnum E>
struct Codec<E> {
    static constexpr const auto& description = enum_description<E>;

    static Expected<E, std::string> from_value(const Value& v, ReadMode) {
        if (v.is_string()) return by_name(v.as_string());
        if (v.is_object()) {
            if (v.size() != 1) return Unexpected(std::string(codec_detail::single_key_text));
            const Member& only = v.as_object()[0];
            auto value = by_name(only.name);
            if (value && !only.value.is_null()) return Unexpected(invalid_type_text(only.value, "unit"));
            return value;
        }
        return Unexpected(invalid_type_text(v, "string or map"));
    }

    static Expected<E, TextError> from_text(TextReader& in) {
        const auto c = in.peek();
        if (c == '"') {
            const std::string name = VANTAREL_TRY(in.read_string());
            auto value = by_name(name);
            if (!value) return Unexpected(TextError{std::move(value).error(), in.position()});
            return *value;
        }
        if (c != '{') return Unexpected(codec_detail::wrong_type_at(in, "string or map"));
        VANTAREL_TRY(in.enter());
        auto read = [&]() -> Expected<E, TextError> {
            bool first = true;
            const std::optional<std::string> name = VANTAREL_TRY(codec_detail::next_key(in, first));
            if (!name) return Unexpected(codec_detail::unplaced(std::string(codec_detail::single_key_text)));
            auto value = by_name(*name);
            if (!value) return Unexpected(TextError{std::move(value).error(), in.position()});
            VANTAREL_TRY(in.expect_colon());
            if (in.peek() != 'n') return Unexpected(codec_detail::wrong_type_at(in, "unit"));
            VANTAREL_TRY(in.read_literal("null"));
            if (in.peek() == ',') return Unexpected(codec_detail::unplaced(std::string(codec_detail::single_key_text)));
            VANTAREL_TRY(codec_detail::next_key(in, first));  // at '}' now, or a syntax failure
            return *value;
        }();
        in.leave();
        if (!read) {
            TextError failure = std::move(read).error();
            codec_detail::close_after_failure(in, '}', failure);
            return Unexpected(std::move(failure));
        }
        in.advance();
        return read;
    }

    template <class W>
    static void write(W& w, E e) {
        const auto index = static_cast<std::size_t>(e);
        if (index < description.size) w.string(description.names[index]);
        else w.null();  // not a declared value; never produced by a reader
    }

private:
    static Expected<E, std::string> by_name(std::string_view name) {
        if (auto index = codec_detail::find_name(description.names, name)) return static_cast<E>(*index);
        return Unexpected(unknown_variant_text(name, description.names));
    }
};

// ---- Scalars ---------------------------------------------------------------------------------------

template <>
struct Codec<std::string> {
    static Expected<std::string, std::string> from_value(const Value& v, ReadMode) {
        if (!v.is_string()) return Unexpected(invalid_type_text(v, "a string"));
        return std::string(v.as_string());
    }
    static Expected<std::string, TextError> from_text(TextReader& in) {
        if (in.peek() == '"') return in.read_string();
        return Unexpected(codec_detail::wrong_type_at(in, "a string"));
    }
    template <class W>
    static void write(W& w, const std::string& s) { w.string(s); }
};

template <>
struct Codec<bool> {
    static Expected<bool, std::string> from_value(const Value& v, ReadMode) {
        if (!v.is_bool()) return Unexpected(invalid_type_text(v, "a boolean"));
        return v.as_bool();
    }
    static Expected<bool, TextError> from_text(TextReader& in) {
        const auto c = in.peek();
        if (c == 't' || c == 'f') {
            VANTAREL_TRY(in.read_literal(c == 't' ? "true" : "false"));
            return c == 't';
        }
        return Unexpected(codec_detail::wrong_type_at(in, "a boolean"));
    }
    template <class W>
    static void write(W& w, bool b) { w.boolean(b); }
};

namespace codec_detail {
template <class I> struct integer_name;
template <> struct integer_name<std::int8_t> { static constexpr std::string_view text = "i8"; };
template <> struct integer_name<std::int32_t> { static constexpr std::string_view text = "i32"; };
template <> struct integer_name<std::int64_t> { static constexpr std::string_view text = "i64"; };
template <> struct integer_name<std::uint8_t> { static constexpr std::string_view text = "u8"; };
template <> struct integer_name<std::uint32_t> { static constexpr std::string_view text = "u32"; };
template <> struct integer_name<std::uint64_t> { static constexpr std::string_view text = "u64"; };

template <class I>
concept wire_integer = requires { integer_name<I>::text; };
}  // namespace codec_detail

template <codec_detail::wire_integer I>
struct Codec<I> {
    static constexpr std::string_view expected = codec_detail::integer_name<I>::text;

    static Expected<I, std::string> from_value(const Value& v, ReadMode) {
        if constexpr (std::is_signed_v<I>) {
            const std::int64_t i = VANTAREL_TRY(codec_detail::signed_in_range(
                v, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), expected));
            return static_cast<I>(i);
        } else {
            const std::uint64_t u = VANTAREL_TRY(codec_detail::unsigned_in_range(v, std::numeric_limits<I>::max(), expected));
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
        if constexpr (std::is_signed_v<I>) w.integer(static_cast<std::int64_t>(i));
        else w.uinteger(static_cast<std::uint64_t>(i));
    }
};

template <>
struct Codec<double> {
    static Expected<double, std::string> from_value(const Value& v, ReadMode) {
        if (!v.is_number()) return Unexpected(invalid_type_text(v, "f64"));
        return v.to_f64();
    }
    static Expected<double, TextError> from_text(TextReader& in) {
        const auto c = in.peek();
        if (!c || !codec_detail::starts_number(*c)) return Unexpected(codec_detail::wrong_type_at(in, "f64"));
        const Value number = VANTAREL_TRY(in.read_number());
        return number.to_f64();
    }
    template <class W>
    static void write(W& w, double f) { w.floating(f); }
};

template <>
struct Codec<Tree> {
    static Expected<Tree, std::string> from_value(const Value& v, ReadMode) { return Tree::from(v); }
    static Expected<Tree, TextError> from_text(TextReader& in) { return codec_detail::tree_from_text(in); }
    template <class W>
    static void write(W& w, const Tree& t) { write_value(w, t.value()); }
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
        if (o) Codec<X>::write(w, *o);
        else w.null();
    }
};

template <class X>
struct Codec<std::vector<X>> {
    static Expected<std::vector<X>, std::string> from_value(const Value& v, ReadMode mode) {
        if (!v.is_array()) return Unexpected(invalid_type_text(v, "a sequence"));
        std::vector<X> out;
        out.reserve(codec_detail::reservation<X>(v.size()));
        for (const Value& e : v.as_array()) out.push_back(VANTAREL_TRY(Codec<X>::from_value(e, mode)));
        return out;
    }
    static Expected<std::vector<X>, TextError> from_text(TextReader& in) {
        if (in.peek() != '[') return Unexpected(codec_detail::wrong_type_at(in, "a sequence"));
        VANTAREL_TRY(in.enter());
        std::vector<X> out;
        auto read = [&]() -> Expected<void, TextError> {
            bool first = true;
            while (VANTAREL_TRY(codec_detail::next_element(in, first))) out.push_back(VANTAREL_TRY(codec_detail::read_from_text<X>(in)));
            return {};
        }();
        in.leave();
        if (!read) {
            TextError failure = std::move(read).error();
            codec_detail::close_after_failure(in, ']', failure);
            return Unexpected(std::move(failure));
        }
        in.advance();
        return out;
    }
    template <class W>
    static void write(W& w, const std::vector<X>& list) {
        w.begin_array();
        for (const X& e : list) Codec<X>::write(w, e);
        w.end_array();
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
        VANTAREL_TRY(in.enter());
        Map out;
        auto read = [&]() -> Expected<void, TextError> {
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
        }();
        in.leave();
        if (!read) {
            TextError failure = std::move(read).error();
            codec_detail::close_after_failure(in, '}', failure);
            return Unexpected(std::move(failure));
        }
        in.advance();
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

template <Codable T>
Expected<std::string, std::string> to_canonical(const T& value, NonFinite non_finite) {
    CanonicalWriter w(non_finite);
    Codec<T>::write(w, value);
    return w.finish();
}

}  // namespace vantarel::json
