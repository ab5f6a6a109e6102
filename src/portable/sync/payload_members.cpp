/*
 * Reads members out of parsed payloads and builds new objects, arrays and strings in a document's
 * arena. The builders copy member and value records, not the text or nested values these refer to,
 * so whatever they point at must live as long as the result. Objects are built in name order,
 * which the binary search in with_member depends on.
 */
#include "portable/sync/payload_members.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "portable/sync/largest_signed.hpp"
#include "util/unicode.hpp"

namespace vantarel::portable::sync {

namespace {}

// An unsigned 9223372036854775807 passes and 9223372036854775808 does not, since signed_value
// would cast it to a negative number.
bool is_signed_integer(const json::Value& value) {
    return value.kind() == json::Kind::NegInt ||
           (value.kind() == json::Kind::UInt && value.as_uint() <= kLargestSigned);
}

std::int64_t signed_value(const json::Value& value) {
    return value.kind() == json::Kind::NegInt ? value.as_neg_int() : static_cast<std::int64_t>(value.as_uint());
}

// The view points into the parsed value, so it must not outlive the document.
Result<std::string_view> require_string_member(const json::Value& object, std::string_view name) {
    const json::Value* member = object.find(name);
    if (member == nullptr || !member->is_string()) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return member->as_string();
}

Result<std::int64_t> require_integer_member(const json::Value& object, std::string_view name) {
    const json::Value* member = object.find(name);
    if (member == nullptr || !is_signed_integer(*member)) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return signed_value(*member);
}

bool is_absent_or_null(const json::Value& object, std::string_view name) {
    const json::Value* member = object.find(name);
    return member == nullptr || member->is_null();
}

Result<void> is_valid_utf8_short(std::string_view text) {
    // The limit counts bytes, not characters: 64 two-byte characters already fill it.
    if (text.empty() || text.size() > kMaxEntityIdBytes) return fail(ErrorKind::InvalidWorkspaceMetadata);
    // Printable ASCII, as nearly every id is, needs no decoding.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) return {};
    // Bytes from 0x80 up reach this point whether char is signed or not, since they fail one half
    // of the test above. The bytes C2 85 decode well but give U+0085, which the loop refuses.
    const auto decoded = util::decode_utf8(text);
    if (!decoded) return fail(ErrorKind::InvalidWorkspaceMetadata);
    for (const char32_t c : *decoded)
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return {};
}

json::Value with_member(json::Document& doc, const json::Value& object, std::string_view name, json::Value value) {
    const auto members = object.as_object();
    // Finds the member or the place where it belongs. Setting b in {a, c} stops at c and makes
    // three members; setting c stops there too, but the old c is skipped and the count stays two.
    const auto at = std::lower_bound(members.begin(), members.end(), name,
                                     [](const json::Member& m, std::string_view n) { return m.name < n; });
    const bool replaces = at != members.end() && at->name == name;
    const std::size_t count = members.size() + (replaces ? 0 : 1);
    json::Member* out = doc.arena().allocate_array<json::Member>(count);
    std::size_t i = 0;
    for (auto it = members.begin(); it != at; ++it) new (&out[i++]) json::Member{*it};
    new (&out[i++]) json::Member{doc.arena().copy(name), value};
    for (auto it = replaces ? at + 1 : at; it != members.end(); ++it) new (&out[i++]) json::Member{*it};
    return json::Value::object(std::span<const json::Member>(out, count));
}

json::Value object_of(json::Document& doc, std::vector<json::Member> members) {
    return object_of_reordered(doc, members);
}

json::Value object_of_reordered(json::Document& doc, std::span<json::Member> members) {
    const auto by_name = [](const json::Member& a, const json::Member& b) { return a.name < b.name; };
    // A payload's members come nearly in order (a row's columns in name order, a few more after them):
    // sorted in place by insertion, stable and without the buffer stable_sort takes.
    if (members.size() <= 64) {
        // The comparison is strict, so members with equal names keep the order they were given in,
        // which the last-one-stays step below needs.
        for (std::size_t i = 1; i < members.size(); ++i) {
            const json::Member m = members[i];
            std::size_t j = i;
            for (; j > 0 && by_name(m, members[j - 1]); --j) members[j] = members[j - 1];
            members[j] = m;
        }
    } else {
        std::stable_sort(members.begin(), members.end(), by_name);
    }
    // Of a name given more than once the last member stays.
    std::size_t kept = 0;
    // Compacts in place; the write position never passes the member being read. Given b=1, a=2,
    // b=3, sorting yields a=2, b=1, b=3, and the last b overwrites the one before it, leaving two
    // members.
    for (const json::Member& m : members) {
        if (kept > 0 && members[kept - 1].name == m.name)
            members[kept - 1] = m;
        else
            members[kept++] = m;
    }
    // Copied into the arena because the caller's buffer may be reused or destroyed after the
    // return.
    json::Member* out = doc.arena().allocate_array<json::Member>(kept);
    for (std::size_t i = 0; i < kept; ++i) new (&out[i]) json::Member{members[i]};
    return json::Value::object(std::span<const json::Member>(out, kept));
}

json::Value array_of(json::Document& doc, const std::vector<json::Value>& elements) {
    json::Value* out = doc.arena().allocate_array<json::Value>(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) new (&out[i]) json::Value{elements[i]};
    return json::Value::array(std::span<const json::Value>(out, elements.size()));
}

json::Value string_in(json::Document& doc, std::string_view text) {
    return json::Value::string(doc.arena().copy(text));
}

}  // namespace vantarel::portable::sync
