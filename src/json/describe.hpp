#pragma once
// Record and enumeration descriptors: one constexpr description per type, written once right after the
// type in its own namespace, from which json/codec.hpp derives every reader and writer.
//
//   struct WorkspaceManifest { std::string format; std::uint32_t format_version; std::optional<std::string> note; };
//   VANTAREL_JSON_RECORD(WorkspaceManifest,
//       field("format", &Self::format),
//       field("formatVersion", &Self::format_version),
//       field("note", &Self::note).omit_when_none());
//
//   enum class ErrorCode { NotFound, Validation };
//   VANTAREL_JSON_ENUM(ErrorCode, "not_found", "validation");
//
// Record options may stand anywhere among the fields: `lenient()` (undeclared members are skipped on every
// read path) and `min_elements(n)` (the positional form may stop after n elements; the members after it
// take their absence value). Both chain: `lenient().min_elements(3)`.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace vantarel {
template <class T, class E>
class Expected;
}

namespace vantarel::json {

// Named by the codec declarations of VANTAREL_JSON_RECORD; defined in json/codec.hpp and its includes.
class Value;
class TextReader;
struct TextError;
class CompactWriter;
class IndentedWriter;
class CanonicalWriter;
enum class ReadMode : std::uint8_t;

// What a member does when its value is absent: on reading (key missing, or a missing trailing positional
// element) and on writing.
enum class Presence : std::uint8_t {
    Required,       // absent fails "missing field"; always written
    NullWhenNone,   // std::optional: absent or null is none; none written as null
    OmitWhenNone,   // std::optional: absent or null is none; none left out
    OmitWhenEmpty,  // text, list or map: absent reads as empty; empty left out
    OmitWhenZero,   // a count: absent reads as 0; 0 left out
    Default,        // absent takes the struct's default-initialised value; null refused; always written
};

namespace describe_detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool is_count = std::is_integral_v<T> && !std::is_same_v<T, bool>;
template <class T>
struct is_emptyable : std::false_type {};
template <>
struct is_emptyable<std::string> : std::true_type {};
template <class T>
struct is_emptyable<std::vector<T>> : std::true_type {};
template <class T>
struct is_emptyable<std::map<std::string, T>> : std::true_type {};
}  // namespace describe_detail

template <class R, class M>
struct Field {
    using record_type = R;
    using member_type = M;

    std::string_view name;
    M R::*member;
    Presence presence = describe_detail::is_optional<M>::value ? Presence::NullWhenNone : Presence::Required;

    constexpr Field omit_when_none() const {
        static_assert(describe_detail::is_optional<M>::value, "omit_when_none() is for std::optional members");
        Field f = *this;
        f.presence = Presence::OmitWhenNone;
        return f;
    }
    constexpr Field omit_when_empty() const {
        static_assert(describe_detail::is_emptyable<M>::value, "omit_when_empty() is for text, list and map members");
        Field f = *this;
        f.presence = Presence::OmitWhenEmpty;
        return f;
    }
    constexpr Field omit_when_zero() const {
        static_assert(describe_detail::is_count<M>, "omit_when_zero() is for integer members");
        Field f = *this;
        f.presence = Presence::OmitWhenZero;
        return f;
    }
    constexpr Field with_default() const {
        static_assert(!describe_detail::is_optional<M>::value, "an optional member is already none when absent");
        Field f = *this;
        f.presence = Presence::Default;
        return f;
    }
    constexpr bool has_absence_value() const { return presence != Presence::Required; }
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view name, M R::*member) {
    return Field<R, M>{name, member};
}

struct RecordOptions {
    bool is_lenient = false;
    std::optional<std::size_t> minimum_elements;

    constexpr RecordOptions lenient() const {
        RecordOptions o = *this;
        o.is_lenient = true;
        return o;
    }
    constexpr RecordOptions min_elements(std::size_t n) const {
        RecordOptions o = *this;
        o.minimum_elements = n;
        return o;
    }
};

constexpr RecordOptions lenient() { return RecordOptions{}.lenient(); }
constexpr RecordOptions min_elements(std::size_t n) { return RecordOptions{}.min_elements(n); }

template <class R, class... Fs>
struct RecordDescription {
    using record_type = R;
    static constexpr std::size_t size = sizeof...(Fs);

    std::string_view name;
    std::tuple<Fs...> fields;
    std::array<std::string_view, sizeof...(Fs)> names;
    bool is_lenient = false;
    std::size_t min_elements = sizeof...(Fs);  // shortest positional form accepted
};

template <class E, std::size_t N>
struct EnumDescription {
    using enum_type = E;
    static constexpr std::size_t size = N;

    std::string_view name;
    std::array<std::string_view, N> names;  // wire names of the values 0..N-1
};

namespace describe_detail {

template <class T>
struct is_field : std::false_type {};
template <class R, class M>
struct is_field<Field<R, M>> : std::true_type {};

template <class... Fs>
constexpr auto fields_only(std::tuple<Fs...> t) {
    return std::apply(
        [](auto... items) {
            return std::tuple_cat([](auto item) {
                if constexpr (is_field<decltype(item)>::value)
                    return std::tuple(item);
                else
                    return std::tuple<>();
            }(items)...);
        },
        t);
}

template <class R, class... Fs>
constexpr RecordDescription<R, Fs...> make_record(std::string_view name, std::tuple<Fs...> fields,
                                                  RecordOptions options) {
    static_assert((std::is_same_v<typename Fs::record_type, R> && ...), "a field of another record");
    RecordDescription<R, Fs...> d{name, fields, {}, options.is_lenient, sizeof...(Fs)};
    std::size_t i = 0;
    std::apply([&](const auto&... f) { ((d.names[i++] = f.name), ...); }, fields);
    if (options.minimum_elements) d.min_elements = *options.minimum_elements;
    return d;
}

}  // namespace describe_detail

template <class R, class... Items>
constexpr auto record(std::string_view name, Items... items) {
    static_assert(((describe_detail::is_field<Items>::value || std::is_same_v<Items, RecordOptions>)&&...),
                  "record descriptions take field(...), lenient() and min_elements(n)");
    RecordOptions options;
    (
        [&](const auto& item) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(item)>, RecordOptions>) {
                if (item.is_lenient) options.is_lenient = true;
                if (item.minimum_elements) options.minimum_elements = item.minimum_elements;
            }
        }(items),
        ...);
    return describe_detail::make_record<R>(name, describe_detail::fields_only(std::tuple<Items...>(items...)), options);
}

template <class E, class... Names>
constexpr EnumDescription<E, sizeof...(Names)> enumeration(std::string_view name, const Names&... wire) {
    static_assert(std::is_enum_v<E>);
    return EnumDescription<E, sizeof...(Names)>{name, {std::string_view(wire)...}};
}

// Found through argument-dependent lookup in the described type's namespace.
namespace describe_detail {
void vantarel_json_describe() = delete;
void vantarel_json_record_tag() = delete;

template <class T>
constexpr auto describe() {
    return vantarel_json_describe(static_cast<const T*>(nullptr));
}

template <class T>
struct is_record_description : std::false_type {};
template <class R, class... Fs>
struct is_record_description<RecordDescription<R, Fs...>> : std::true_type {};
template <class T>
struct is_enum_description : std::false_type {};
template <class E, std::size_t N>
struct is_enum_description<EnumDescription<E, N>> : std::true_type {};

template <class T>
concept tagged_record = requires {
    { vantarel_json_record_tag(static_cast<const T*>(nullptr)) } -> std::same_as<T*>;
};

template <class T>
concept has_description = requires {
    vantarel_json_describe(static_cast<const T*>(nullptr));
};

template <class D>
constexpr bool trailing_members_can_be_absent(const D& d) {
    if (d.min_elements > D::size) return false;
    bool ok = true;
    std::size_t i = 0;
    std::apply([&](const auto&... f) { ((ok = ok && (i++ < d.min_elements || f.has_absence_value())), ...); },
               d.fields);
    return ok;
}
}  // namespace describe_detail

// Decided by the tag VANTAREL_JSON_RECORD declares, so that asking works out no description.
template <class T>
concept DescribedRecord = describe_detail::tagged_record<T>;

template <class T>
concept DescribedEnum = std::is_enum_v<T> && describe_detail::has_description<T> &&
    describe_detail::is_enum_description<decltype(describe_detail::describe<T>())>::value;

template <DescribedRecord T>
inline constexpr auto record_description = [] {
    constexpr auto d = describe_detail::describe<T>();
    static_assert(describe_detail::trailing_members_can_be_absent(d),
                  "min_elements(n): every member after the n-th must be optional, omit-when-empty or defaulted");
    return d;
}();

template <DescribedEnum T>
inline constexpr auto enum_description = describe_detail::describe<T>();

// The wire name of an enumeration value ("north", "16_9").
template <DescribedEnum E>
constexpr std::string_view wire_name(E value) {
    return enum_description<E>.names[static_cast<std::size_t>(value)];
}

// The value whose wire name is exactly `name`, or nullopt.
template <DescribedEnum E>
constexpr std::optional<E> from_wire_name(std::string_view name) {
    const auto& d = enum_description<E>;
    for (std::size_t i = 0; i < d.size; ++i)
        if (d.names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace vantarel::json

// Describes a record; use in the record's namespace right after the struct. `Self` names the record.
// The description is a template so that it is only worked out where a record is read or written.
#define VANTAREL_JSON_RECORD(Type, ...) VANTAREL_JSON_NAMED_RECORD(Type, #Type __VA_OPT__(, ) __VA_ARGS__)

// The same, with the record's name in failure texts given (a variant of a tagged union, say).
#define VANTAREL_JSON_NAMED_RECORD(Type, Name, ...)                             \
    template <class Self = Type>                                                \
    [[maybe_unused]] constexpr auto vantarel_json_describe(const Type*) {       \
        using ::vantarel::json::field;                                          \
        using ::vantarel::json::lenient;                                        \
        using ::vantarel::json::min_elements;                                   \
        return ::vantarel::json::record<Self>(Name __VA_OPT__(, ) __VA_ARGS__); \
    }                                                                           \
    VANTAREL_JSON_CODEC_DECLARATIONS(Type)

// Marks a described record and declares its readers and writers, which VANTAREL_JSON_CODEC(Type)
// (json/codec.hpp) defines once, in the .cpp of the record's header; every other file calls them. Part
// of VANTAREL_JSON_RECORD; used on its own after a description written out by hand.
#define VANTAREL_JSON_CODEC_DECLARATIONS(Type)                                                        \
    [[maybe_unused]] constexpr Type* vantarel_json_record_tag(const Type*) { return nullptr; }        \
    [[maybe_unused]] ::vantarel::Expected<Type, std::string> vantarel_json_from_value(                \
        const Type*, const ::vantarel::json::Value&, ::vantarel::json::ReadMode);                     \
    [[maybe_unused]] ::vantarel::Expected<Type, ::vantarel::json::TextError> vantarel_json_from_text( \
        const Type*, ::vantarel::json::TextReader&);                                                  \
    [[maybe_unused]] void vantarel_json_write(::vantarel::json::CompactWriter&, const Type&);         \
    [[maybe_unused]] void vantarel_json_write(::vantarel::json::IndentedWriter&, const Type&);        \
    [[maybe_unused]] void vantarel_json_write(::vantarel::json::CanonicalWriter&, const Type&);       \
    static_assert(true)

// Describes an enumeration: the wire names of its values 0..N-1 in declaration order.
#define VANTAREL_JSON_ENUM(Type, ...)                                                 \
    [[maybe_unused]] constexpr auto vantarel_json_describe(const Type*) {             \
        return ::vantarel::json::enumeration<Type>(#Type __VA_OPT__(, ) __VA_ARGS__); \
    }                                                                                 \
    static_assert(true)
