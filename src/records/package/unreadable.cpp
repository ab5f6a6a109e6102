/*
 * Walks a JSON value tree depth first and stops at the first float or text that the package
 * readers would refuse. The shared search object carries the path, extended around each child, so
 * a report names the place reached.
 */
#include "records/package/unreadable.hpp"

#include <cmath>

namespace vantarel::records::package {

namespace detail {

bool search_tree(UnreadableSearch& search, const json::Value& value) {
    switch (value.kind()) {
    case json::Kind::Float: return !std::isfinite(value.as_float()) && search.report(kNotFinite);
    case json::Kind::String: return !util::is_valid_utf8(value.as_string()) && search.report(kNotUtf8);
    case json::Kind::Array: {
        const auto elements = value.as_array();
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (search.element(i, [&] { return search_tree(search, elements[i]); })) return true;
        return false;
    }
    case json::Kind::Object:
        for (const json::Member& m : value.as_object()) {
            // The bad name is not added to the path, so the report points at the object that holds
            // it.
            if (!util::is_valid_utf8(m.name)) return search.report(kNotUtf8);
            if (search.member(m.name, [&] { return search_tree(search, m.value); })) return true;
        }
        return false;
    default: return false;
    }
}

}  // namespace detail
}  // namespace vantarel::records::package
