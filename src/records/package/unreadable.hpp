#pragma once
// Finds the first value that the package writers would write in a form the package readers refuse:
// a NaN or infinite float (written as null, which every float member refuses) or a text, member name or
// map key that is not UTF-8 (the strict parser refuses the document). The writers themselves write such
// values as they are; the export asks this first and refuses the package with the path it gives.

#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "json/codec.hpp"
#include "json/describe.hpp"
#include "json/value.hpp"
#include "util/unicode.hpp"

namespace vantarel::records::package {

struct UnreadableValue {
    std::string path;    // wire names from the record given: "wallPosters[2].presentation.heightMeters"
    std::string reason;  // "a float that is not finite" or "text that is not UTF-8"

    friend bool operator==(const UnreadableValue&, const UnreadableValue&) = default;
};

namespace detail {

inline constexpr std::string_view kNotFinite = "a float that is not finite";
inline constexpr std::string_view kNotUtf8 = "text that is not UTF-8";

class UnreadableSearch {
public:
    std::optional<UnreadableValue> found;

    bool report(std::string_view reason) {
        found = UnreadableValue{path_, std::string(reason)};
        return true;
    }
    // Runs `body` with `name` appended to the path as a member; returns what `body` returns.
    template <class F>
    bool member(std::string_view name, F&& body) {
        const std::size_t mark = path_.size();
        if (!path_.empty()) path_ += '.';
        path_ += name;
        const bool stop = body();
        path_.resize(mark);
        return stop;
    }
    template <class F>
    bool element(std::size_t index, F&& body) {
        const std::size_t mark = path_.size();
        path_ += '[';
        path_ += std::to_string(index);
        path_ += ']';
        const bool stop = body();
        path_.resize(mark);
        return stop;
    }

private:
    std::string path_;
};

bool search_tree(UnreadableSearch& search, const json::Value& value);

template <class T>
struct is_optional : std::false_type {};
template <class X>
struct is_optional<std::optional<X>> : std::true_type {};
template <class T>
struct is_list : std::false_type {};
template <class X>
struct is_list<std::vector<X>> : std::true_type {};
template <class T>
struct is_text_map : std::false_type {};
template <class X>
struct is_text_map<std::map<std::string, X>> : std::true_type {};

template <class T>
bool search(UnreadableSearch& s, const T& value) {
    if constexpr (std::is_same_v<T, double>) {
        return !std::isfinite(value) && s.report(kNotFinite);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return !util::is_valid_utf8(value) && s.report(kNotUtf8);
    } else if constexpr (std::is_same_v<T, json::Tree>) {
        return search_tree(s, value.value());
    } else if constexpr (is_optional<T>::value) {
        return value.has_value() && search(s, *value);
    } else if constexpr (is_list<T>::value) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (s.element(i, [&] { return search(s, value[i]); })) return true;
        return false;
    } else if constexpr (is_text_map<T>::value) {
        // Named members rather than a structured binding: clang 14 (the ci build) cannot capture one.
        for (const auto& member : value) {
            const std::string& key = member.first;
            const auto& entry = member.second;
            if (!util::is_valid_utf8(key)) return s.report(kNotUtf8);
            if (s.member(key, [&] { return search(s, entry); })) return true;
        }
        return false;
    } else if constexpr (json::DescribedRecord<T>) {
        return std::apply(
            [&](const auto&... fields) {
                return (s.member(fields.name, [&] { return search(s, value.*(fields.member)); }) || ...);
            },
            json::record_description<T>.fields);
    } else {
        return false;  // booleans, integers and enumerations are always written readably
    }
}

}  // namespace detail

template <json::Codable T>
std::optional<UnreadableValue> first_unreadable_value(const T& record) {
    detail::UnreadableSearch search;
    detail::search(search, record);
    return std::move(search.found);
}

}  // namespace vantarel::records::package
