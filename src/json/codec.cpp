/*
 * Turns JSON into typed data and back, driven by tables of per-member steps. Reading has two
 * paths: from a parsed Value, where a failure is plain text, and straight from a TextReader, where
 * it also carries a position. Records and lists hand each part to the from_value or from_text step
 * of its type. A failure a container notices itself may start unplaced, and close_after_failure
 * then gives it a position. Writing goes through one template for records and one for lists, with
 * thin overloads per writer. Both reading paths share the wording helpers at the top.
 */
#include "json/codec.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "json/number.hpp"

namespace vantarel::json {

namespace {

void append_quoted_name(std::string& out, std::string_view name) {
    out += '`';
    out += name;
    out += '`';
}

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
void append_names(std::string& out, std::span<const std::string_view> names) {
    if (names.size() == 1) {
        append_quoted_name(out, names[0]);
    } else if (names.size() == 2) {
        append_quoted_name(out, names[0]);
        out += " or ";
        append_quoted_name(out, names[1]);
    } else {
        // An empty list would also land here and leave a bare "one of ", so the callers handle
        // empty names themselves.
        out += "one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) out += ", ";
            append_quoted_name(out, names[i]);
        }
    }
}

// A string as failure texts show it: quoted, with \" \\ \n \r \t \0 and other control characters as \u{..}
// (the parser quotes a repeated member name the same way).
void append_found_string(std::string& out, std::string_view s) {
    out += '"';
    for (const char ch : s) {
        // The unsigned copy is what the range test needs: where char is signed, the bytes of a
        // multi-byte UTF-8 character are negative and would pass as below 0x20. They are copied
        // unchanged instead.
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                char buffer[12];
                std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(byte));
                out += buffer;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

std::string integer_found(std::string_view digits) {
    std::string out = "integer `";
    out += digits;
    out += '`';
    return out;
}

}  // namespace

// Scalars are shown with their value, arrays and objects by kind alone, so a failure text does not
// grow with the size of a container. wrong_type_at uses this for numbers and writes the other
// kinds by hand in the same words.
std::string found_text(const Value& v) {
    std::string out;
    switch (v.kind()) {
    case Kind::Null: out = "null"; break;
    case Kind::Bool: out = v.as_bool() ? "boolean `true`" : "boolean `false`"; break;
    case Kind::UInt:
        out = "integer `";
        append_unsigned(out, v.as_uint());
        out += '`';
        break;
    case Kind::NegInt:
        out = "integer `";
        append_integer(out, v.as_neg_int());
        out += '`';
        break;
    case Kind::Float:
        out = "floating point `";
        append_float_display(out, v.as_float());
        out += '`';
        break;
    case Kind::String:
        out = "string ";
        append_found_string(out, v.as_string());
        break;
    case Kind::Array: out = "sequence"; break;
    case Kind::Object: out = "map"; break;
    }
    return out;
}

std::string invalid_type_text(std::string_view found, std::string_view expected) {
    std::string out = "invalid type: ";
    out += found;
    out += ", expected ";
    out += expected;
    return out;
}

// Used where the kind is acceptable but the value is not, such as an integer out of range; a wrong
// kind goes to invalid_type_text.
std::string invalid_value_text(std::string_view found, std::string_view expected) {
    std::string out = "invalid value: ";
    out += found;
    out += ", expected ";
    out += expected;
    return out;
}

std::string missing_field_text(std::string_view member) {
    std::string out = "missing field ";
    append_quoted_name(out, member);
    return out;
}

std::string duplicate_field_text(std::string_view member) {
    std::string out = "duplicate field ";
    append_quoted_name(out, member);
    return out;
}

std::string unknown_field_text(std::string_view key, std::span<const std::string_view> names) {
    std::string out = "unknown field ";
    append_quoted_name(out, key);
    if (names.empty()) {
        out += ", there are no fields";
    } else {
        out += ", expected ";
        append_names(out, names);
    }
    return out;
}

std::string unknown_variant_text(std::string_view name, std::span<const std::string_view> names) {
    std::string out = "unknown variant ";
    append_quoted_name(out, name);
    if (names.empty()) {
        out += ", there are no variants";
    } else {
        out += ", expected ";
        append_names(out, names);
    }
    return out;
}

std::string struct_expecting(std::string_view record) {
    std::string out = "struct ";
    out += record;
    return out;
}

// `found` is the number printed, which is not always the number of elements given: the record
// readers pass the index from first_missing_member.
std::string too_few_elements_text(std::size_t found, std::string_view record, std::size_t members) {
    std::string out = "invalid length ";
    append_unsigned(out, found);
    out += ", expected struct ";
    out += record;
    out += " with ";
    append_unsigned(out, members);
    out += members == 1 ? " element" : " elements";
    return out;
}

std::string too_many_elements_text(std::size_t found) {
    std::string out = "invalid length ";
    append_unsigned(out, found);
    out += ", expected fewer elements in array";
    return out;
}

namespace codec_detail {

// The index returned is the common key to a table's names, steps and presences, so those must stay
// in the same order. The search is linear and the first match wins.
std::optional<std::size_t> find_name(std::span<const std::string_view> names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    return std::nullopt;
}

// Non-negative integers arrive as UInt and negative ones as NegInt, so each branch has only one
// bound to test. With min -128 and max 127, 200 fails the first test and -129 the second, both as
// invalid values. A Float is an invalid type, even when it is whole.
Expected<std::int64_t, std::string> signed_in_range(const Value& v, std::int64_t min, std::int64_t max,
                                                    std::string_view expected) {
    if (v.kind() == Kind::UInt) {
        // The comparison is done unsigned so that values above the int64 range are caught before
        // the cast below. It relies on max not being negative, since a negative max would turn
        // into a huge bound.
        if (v.as_uint() > static_cast<std::uint64_t>(max)) {
            std::string digits;
            append_unsigned(digits, v.as_uint());
            return Unexpected(invalid_value_text(integer_found(digits), expected));
        }
        return static_cast<std::int64_t>(v.as_uint());
    }
    if (v.kind() == Kind::NegInt) {
        if (v.as_neg_int() < min) {
            std::string digits;
            append_integer(digits, v.as_neg_int());
            return Unexpected(invalid_value_text(integer_found(digits), expected));
        }
        return v.as_neg_int();
    }
    return Unexpected(invalid_type_text(v, expected));
}

Expected<std::uint64_t, std::string> unsigned_in_range(const Value& v, std::uint64_t max, std::string_view expected) {
    if (v.kind() == Kind::UInt) {
        if (v.as_uint() > max) {
            std::string digits;
            append_unsigned(digits, v.as_uint());
            return Unexpected(invalid_value_text(integer_found(digits), expected));
        }
        return v.as_uint();
    }
    // A negative integer is the right kind with an impossible value, so -1 is reported as an
    // invalid value and not as an invalid type.
    if (v.kind() == Kind::NegInt) {
        std::string digits;
        append_integer(digits, v.as_neg_int());
        return Unexpected(invalid_value_text(integer_found(digits), expected));
    }
    return Unexpected(invalid_type_text(v, expected));
}

// Line 0 never occurs in a real position, so it marks a failure still waiting for its place.
TextError unplaced(std::string message) { return TextError{std::move(message), Position{0, 0}}; }

bool is_unplaced(const TextError& e) { return e.position.line == 0; }

// Steps over the closing bracket if the reader stands at it, then places the failure there. A
// failure that already has a position keeps it, so the place found deepest in nested data survives
// the containers around it.
void close_after_failure(TextReader& in, char closing, TextError& failure) {
    if (in.peek() == closing) in.advance();
    if (is_unplaced(failure)) failure.position = in.position();
}

// Builds the mismatch failure for whatever value comes next. A scalar is read in full first, so a
// broken literal, string or number is reported as the syntax failure it is, and the mismatch is
// placed after the value. With no input left, the failure is the end-of-input one.
TextError wrong_type_at(TextReader& in, std::string_view expected) {
    const auto c = in.peek();
    if (!c) return in.peek_error("EOF while parsing a value");
    std::string found;
    switch (*c) {
    case 'n':
        if (auto r = in.read_literal("null"); !r) return std::move(r).error();
        found = "null";
        break;
    case 't':
        if (auto r = in.read_literal("true"); !r) return std::move(r).error();
        found = "boolean `true`";
        break;
    case 'f':
        if (auto r = in.read_literal("false"); !r) return std::move(r).error();
        found = "boolean `false`";
        break;
    case '"': {
        auto s = in.read_string();
        if (!s) return std::move(s).error();
        found = "string ";
        append_found_string(found, *s);
        break;
    }
    case '[': found = "sequence"; break;  // looked at, not consumed
    case '{': found = "map"; break;
    default:
        if (!starts_number(*c)) return in.peek_error("expected value");
        auto number = in.read_number();
        if (!number) return std::move(number).error();
        found = found_text(*number);
    }
    return in.error(invalid_type_text(found, expected));
}

std::string duplicate_key_text(std::string_view key) {
    std::string out = "duplicate JSON object member ";
    append_found_string(out, key);
    return out;
}

namespace {

// Declared ahead because arrays and objects call it for their contents while it calls them.
Expected<Value, TextError> build_value(TextReader& in, Arena& arena);

Expected<Value, TextError> build_array(TextReader& in, Arena& arena) {
    VANTAREL_TRY(in.enter());
    std::vector<Value> elements;
    // The reading sits in a lambda so that a failing VANTAREL_TRY returns into `read` and not out
    // of build_array. That way leave() follows every successful enter(), whether or not an element
    // failed.
    auto read = [&]() -> Expected<void, TextError> {
        bool first = true;
        while (VANTAREL_TRY(next_element(in, first))) elements.push_back(VANTAREL_TRY(build_value(in, arena)));
        return {};
    }();
    in.leave();
    if (!read) return Unexpected(std::move(read).error());
    // next_element stops at the closing bracket without consuming it, so it is stepped over here,
    // and only on success.
    in.advance();
    // The number of elements is known only now, so they were gathered in a vector and are copied
    // into one arena block that outlives it.
    Value* stored = arena.allocate_array<Value>(elements.size());
    std::copy(elements.begin(), elements.end(), stored);
    return Value::array(std::span<const Value>(stored, elements.size()));
}

Expected<Value, TextError> build_object(TextReader& in, Arena& arena) {
    VANTAREL_TRY(in.enter());
    std::vector<Member> members;
    std::set<std::string_view> names;
    auto read = [&]() -> Expected<void, TextError> {
        bool first = true;
        for (;;) {
            const std::optional<std::string> key = VANTAREL_TRY(next_key(in, first));
            if (!key) break;
            VANTAREL_TRY(in.expect_colon());
            const Value value = VANTAREL_TRY(build_value(in, arena));
            // Refused once its value is read, at the same place as the strict parser refuses it.
            if (names.contains(*key)) return Unexpected(in.error(duplicate_key_text(*key)));
            // The set and the member list hold views, and `key` ends with this round of the loop,
            // so both must refer to the arena copy.
            const std::string_view stored = arena.copy(*key);
            names.insert(stored);
            members.push_back(Member{stored, value});
        }
        return {};
    }();
    in.leave();
    if (!read) return Unexpected(std::move(read).error());
    in.advance();
    // Members are stored in byte order of their names, not in source order: {"b":1,"a":2} is kept
    // as a, b. Repeated names were refused above, so no two members compare equal and the result
    // does not depend on the sort being stable.
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
    Member* stored = arena.allocate_array<Member>(members.size());
    std::copy(members.begin(), members.end(), stored);
    return Value::object(std::span<const Member>(stored, members.size()));
}

// The first character decides the kind. Literals are then checked in full, so "nul" fails in
// read_literal.
Expected<Value, TextError> build_value(TextReader& in, Arena& arena) {
    const auto c = in.peek();
    if (!c) return Unexpected(in.peek_error("EOF while parsing a value"));
    switch (*c) {
    case 'n': VANTAREL_TRY(in.read_literal("null")); return Value::null();
    case 't': VANTAREL_TRY(in.read_literal("true")); return Value::boolean(true);
    case 'f': VANTAREL_TRY(in.read_literal("false")); return Value::boolean(false);
    case '"': {
        const std::string s = VANTAREL_TRY(in.read_string());
        // The string read is a local, so the value has to view a copy in the arena.
        return Value::string(arena.copy(s));
    }
    case '[': return build_array(in, arena);
    case '{': return build_object(in, arena);
    default:
        if (starts_number(*c)) return in.read_number();
        return Unexpected(in.peek_error("expected value"));
    }
}

}  // namespace

// The values built point into the document's arena, which is why the document moves into the tree
// together with its root. Reading ends after one value; text that follows it is left to the
// caller.
Expected<Tree, TextError> tree_from_text(TextReader& in) {
    Document doc;
    const Value root = VANTAREL_TRY(build_value(in, doc.arena()));
    doc.set_root(root);
    return Tree(std::move(doc));
}

// ---- Records ----

namespace {

// Members the record reader has seen, by index.
using Seen = std::array<bool, kMostMembers>;

bool has_absence_value(Presence p) { return p != Presence::Required; }

// Gives every unseen member its absence value; the first unseen member without one is named instead.
std::optional<std::string_view> fill_absent(const RecordTable& table, void* out, const Seen& seen) {
    for (std::size_t i = 0; i < table.names.size(); ++i) {
        if (seen[i]) continue;
        // Members are visited in table order, so of several missing ones the first in the table is
        // named. Those before it may already have been given their absence values, leaving the
        // record partly filled on failure.
        if (!has_absence_value(table.presences[i])) return table.names[i];
        table.steps[i]->set_absent(table.member_at(out, i), table.presences[i]);
    }
    return std::nullopt;
}

// The members after the first `given` elements of a positional form take their absence values.
void fill_from(const RecordTable& table, void* out, std::size_t given) {
    Seen seen{};
    // Marking the given elements as seen keeps fill_absent from overwriting what was just read
    // into them.
    for (std::size_t i = 0; i < given && i < table.names.size(); ++i) seen[i] = true;
    (void)fill_absent(table, out, seen);
}

// A positional form that is too short fails naming the first member it lacks that may not be left out
// (members the writers omit when absent, and defaulted ones, are passed over).
std::size_t first_missing_member(const RecordTable& table, std::size_t given) {
    // The index found becomes the length in the failure text. With one element given, member 1 one
    // that may be omitted and member 2 Required, the result is 2 and the text says "invalid length
    // 2".
    for (std::size_t i = given; i < table.presences.size(); ++i) {
        const Presence p = table.presences[i];
        if (p == Presence::Required || p == Presence::NullWhenNone) return i;
    }
    return given;
}

// Reads the positional form, where element i belongs to member i. For three members and a minimum
// of two, two elements leave the third to its absence value, while five fail with "invalid length
// 5" once the first three have been read. A bad element is therefore reported ahead of a wrong
// length.
Expected<void, std::string> read_elements(const RecordTable& table, void* out, std::span<const Value> elements,
                                          ReadMode mode) {
    const std::size_t size = table.names.size();
    const std::size_t given = std::min(elements.size(), size);
    for (std::size_t i = 0; i < given; ++i)
        VANTAREL_TRY(table.steps[i]->from_value(table.member_at(out, i), elements[i], mode));
    if (elements.size() < table.min_elements)
        return Unexpected(too_few_elements_text(first_missing_member(table, elements.size()), table.name, size));
    if (elements.size() > size) return Unexpected(too_many_elements_text(elements.size()));
    fill_from(table, out, given);
    return {};
}

Expected<void, TextError> read_object_text(const RecordTable& table, void* out, TextReader& in) {
    return read_container(in, '}', [&]() -> Expected<void, TextError> {
        Seen seen{};
        bool first = true;
        for (;;) {
            const std::optional<std::string> key = VANTAREL_TRY(next_key(in, first));
            if (!key) break;
            const std::string& name = *key;
            const auto index = find_name(table.names, name);
            if (!index) {
                // This path has no ReadMode, so the table's own is_lenient alone decides whether
                // an unknown key is skipped or refused.
                if (!table.is_lenient) return Unexpected(unplaced(unknown_field_text(name, table.names)));
                VANTAREL_TRY(in.expect_colon());
                // The value must be consumed although it is not wanted, or next_key would find it
                // in place of a comma or the closing brace.
                VANTAREL_TRY(in.skip_value());
                continue;
            }
            // Refused before the colon and the second value are read, so the member keeps its
            // first value. build_object differs: it reads the repeated value before refusing.
            if (seen[*index]) return Unexpected(unplaced(duplicate_field_text(name)));
            VANTAREL_TRY(in.expect_colon());
            VANTAREL_TRY(table.steps[*index]->from_text(table.member_at(out, *index), in));
            seen[*index] = true;
        }
        // Absence can be judged only once the closing brace is reached, since members may come in
        // any order.
        if (auto missing = fill_absent(table, out, seen)) return Unexpected(unplaced(missing_field_text(*missing)));
        return {};
    });
}

Expected<void, TextError> read_elements_text(const RecordTable& table, void* out, TextReader& in) {
    const std::size_t size = table.names.size();
    return read_container(in, ']', [&]() -> Expected<void, TextError> {
        bool first = true;
        std::size_t given = 0;
        // The bound is tested first so that next_element is not called once the record is full.
        // That call is left to the surplus check below, which needs its answer.
        while (given < size && VANTAREL_TRY(next_element(in, first))) {
            VANTAREL_TRY(table.steps[given]->from_text(table.member_at(out, given), in));
            ++given;
        }
        if (given < size) {
            if (given < table.min_elements)
                return Unexpected(
                    unplaced(too_few_elements_text(first_missing_member(table, given), table.name, size)));
            fill_from(table, out, given);
            return {};
        }
        if (VANTAREL_TRY(next_element(in, first))) {
            // Count the surplus so the failure can say how long the array is.
            std::size_t count = size;
            // next_element has already moved to the first surplus element, so the body must skip
            // it before asking again. For two members and [1,2,3,4], count goes from 2 to 4 and
            // the text says "invalid length 4".
            do {
                VANTAREL_TRY(in.skip_value());
                ++count;
            } while (VANTAREL_TRY(next_element(in, first)));
            return Unexpected(unplaced(too_many_elements_text(count)));
        }
        return {};
    });
}

// Writes the members only; opening and closing the object is left to the caller. `write` selects
// the step in MemberSteps that matches the writer type W.
template <class W>
void write_members_with(W& w, const RecordTable& table, const void* record,
                        void (*const MemberSteps::*write)(W&, const void*)) {
    // The members are only read; member_at takes the record as the readers do.
    void* const out = const_cast<void*>(record);
    // The sorted order is used only if the table lists a place for every member; otherwise the
    // members go out in table order. With names b, a and canonical_order 1, 0, a sorting writer
    // gets a first.
    const bool sorted = member_sorting_writer<W> && table.canonical_order.size() == table.names.size();
    for (std::size_t k = 0; k < table.names.size(); ++k) {
        const std::size_t i = sorted ? table.canonical_order[k] : k;
        const MemberSteps& steps = *table.steps[i];
        // Tested before the key is written, because a key without a value would break the output.
        if (steps.is_left_out(table.member_at(out, i), table.presences[i])) continue;
        w.key(table.names[i]);
        (steps.*write)(w, table.member_at(out, i));
    }
}

}  // namespace

// Reads the members of an object by name. tag_key lets a strict caller hold one extra member, such
// as the tag that chose this record; an empty tag_key exempts nothing. On failure, members read
// earlier stay changed in `out`.
Expected<void, std::string> read_members(const RecordTable& table, void* out, const Value& object, ReadMode mode,
                                         std::string_view tag_key) {
    if (!object.is_object()) return Unexpected(invalid_type_text(object, struct_expecting(table.name)));
    Seen seen{};
    for (const Member& m : object.as_object()) {
        const auto index = find_name(table.names, m.name);
        if (!index) {
            // Reached only when the name is not in the table, so a record member that shares its
            // name with tag_key is still read.
            if (mode == ReadMode::Lenient || table.is_lenient || (!tag_key.empty() && m.name == tag_key)) continue;
            return Unexpected(unknown_field_text(m.name, table.names));
        }
        if (seen[*index]) return Unexpected(duplicate_field_text(m.name));
        seen[*index] = true;
        VANTAREL_TRY(table.steps[*index]->from_value(table.member_at(out, *index), m.value, mode));
    }
    if (auto missing = fill_absent(table, out, seen)) return Unexpected(missing_field_text(*missing));
    return {};
}

// A record may come as an object, matched by name, or as an array, matched by position.
Expected<void, std::string> read_record_value(const RecordTable& table, void* out, const Value& v, ReadMode mode) {
    if (v.is_object()) return read_members(table, out, v, mode, {});
    if (v.is_array()) return read_elements(table, out, v.as_array(), mode);
    return Unexpected(invalid_type_text(v, struct_expecting(table.name)));
}

Expected<void, TextError> read_record_text(const RecordTable& table, void* out, TextReader& in) {
    const auto c = in.peek();
    // Comparing the optional with a character is false at the end of input, so that case falls
    // through to wrong_type_at.
    if (c == '{') return read_object_text(table, out, in);
    if (c == '[') return read_elements_text(table, out, in);
    return Unexpected(wrong_type_at(in, struct_expecting(table.name)));
}

void write_members(CompactWriter& w, const RecordTable& table, const void* record) {
    write_members_with(w, table, record, &MemberSteps::write_compact);
}
void write_members(IndentedWriter& w, const RecordTable& table, const void* record) {
    write_members_with(w, table, record, &MemberSteps::write_indented);
}
void write_members(CanonicalWriter& w, const RecordTable& table, const void* record) {
    write_members_with(w, table, record, &MemberSteps::write_canonical);
}

// ---- Lists ----

Expected<void, std::string> read_list(const ListSteps& steps, void* list, const Value& v, ReadMode mode) {
    if (!v.is_array()) return Unexpected(invalid_type_text(v, "a sequence"));
    steps.reserve(list, v.size());
    // append supplies the place for one new element, which is filled before the next append, so
    // growth of the list cannot leave the pointer in use dangling. If an element fails, the list
    // keeps those appended so far.
    for (const Value& e : v.as_array()) VANTAREL_TRY(steps.element->from_value(steps.append(list), e, mode));
    return {};
}

// Nothing is reserved here, as the length is unknown until the closing bracket.
Expected<void, TextError> read_list_text(const ListSteps& steps, void* list, TextReader& in) {
    if (in.peek() != '[') return Unexpected(wrong_type_at(in, "a sequence"));
    return read_container(in, ']', [&]() -> Expected<void, TextError> {
        bool first = true;
        while (VANTAREL_TRY(next_element(in, first))) VANTAREL_TRY(steps.element->from_text(steps.append(list), in));
        return {};
    });
}

namespace {
template <class W>
void write_list_with(W& w, const ListSteps& steps, const void* list,
                     void (*const MemberSteps::*write)(W&, const void*)) {
    // Elements are walked as raw bytes because their type is not known here; with a stride of 8
    // the third element starts at byte 16. This needs the list to hold its elements contiguously.
    const auto* element = static_cast<const char*>(steps.data(list));
    const std::size_t count = steps.size(list);
    w.begin_array();
    for (std::size_t i = 0; i < count; ++i, element += steps.stride) (steps.element->*write)(w, element);
    w.end_array();
}
}  // namespace

void write_list(CompactWriter& w, const ListSteps& steps, const void* list) {
    write_list_with(w, steps, list, &MemberSteps::write_compact);
}
void write_list(IndentedWriter& w, const ListSteps& steps, const void* list) {
    write_list_with(w, steps, list, &MemberSteps::write_indented);
}
void write_list(CanonicalWriter& w, const ListSteps& steps, const void* list) {
    write_list_with(w, steps, list, &MemberSteps::write_canonical);
}

// ---- Enumerations ----

namespace {
Expected<std::size_t, std::string> enum_by_name(std::string_view name, std::span<const std::string_view> names) {
    if (auto index = find_name(names, name)) return *index;
    return Unexpected(unknown_variant_text(name, names));
}
}  // namespace

// A variant is written as "name" or as {"name": null}. An object with no member or more than one
// is refused before any name is looked up.
Expected<std::size_t, std::string> enum_index_from_value(const Value& v, std::span<const std::string_view> names) {
    if (v.is_string()) return enum_by_name(v.as_string(), names);
    if (v.is_object()) {
        if (v.size() != 1) return Unexpected(std::string(single_key_text));
        const Member& only = v.as_object()[0];
        auto value = enum_by_name(only.name, names);
        // An unknown name takes precedence over a value that is not null.
        if (value && !only.value.is_null()) return Unexpected(invalid_type_text(only.value, "unit"));
        return value;
    }
    return Unexpected(invalid_type_text(v, "string or map"));
}

Expected<std::size_t, TextError> enum_index_from_text(TextReader& in, std::span<const std::string_view> names) {
    const auto c = in.peek();
    if (c == '"') {
        const std::string name = VANTAREL_TRY(in.read_string());
        auto value = enum_by_name(name, names);
        if (!value) return Unexpected(TextError{std::move(value).error(), in.position()});
        return *value;
    }
    if (c != '{') return Unexpected(wrong_type_at(in, "string or map"));
    return read_container(in, '}', [&]() -> Expected<std::size_t, TextError> {
        bool first = true;
        const std::optional<std::string> name = VANTAREL_TRY(next_key(in, first));
        if (!name) return Unexpected(unplaced(std::string(single_key_text)));
        auto value = enum_by_name(*name, names);
        // Placed at once, directly after the name, so closing the container does not move the
        // failure to the end of the object.
        if (!value) return Unexpected(TextError{std::move(value).error(), in.position()});
        VANTAREL_TRY(in.expect_colon());
        if (in.peek() != 'n') return Unexpected(wrong_type_at(in, "unit"));
        VANTAREL_TRY(in.read_literal("null"));
        // A comma means a second member follows, which gets the same text as an empty object and
        // not a syntax failure.
        if (in.peek() == ',') return Unexpected(unplaced(std::string(single_key_text)));
        VANTAREL_TRY(next_key(in, first));  // at '}' now, or a syntax failure
        return *value;
    });
}

}  // namespace codec_detail

// ---- Scalars ----

Expected<std::string, std::string> Codec<std::string>::from_value(const Value& v, ReadMode) {
    if (!v.is_string()) return Unexpected(invalid_type_text(v, "a string"));
    // The characters are copied, so the result does not depend on the document the value came
    // from.
    return std::string(v.as_string());
}
Expected<std::string, TextError> Codec<std::string>::from_text(TextReader& in) {
    if (in.peek() == '"') return in.read_string();
    return Unexpected(codec_detail::wrong_type_at(in, "a string"));
}

Expected<bool, std::string> Codec<bool>::from_value(const Value& v, ReadMode) {
    if (!v.is_bool()) return Unexpected(invalid_type_text(v, "a boolean"));
    return v.as_bool();
}
Expected<bool, TextError> Codec<bool>::from_text(TextReader& in) {
    const auto c = in.peek();
    if (c == 't' || c == 'f') {
        VANTAREL_TRY(in.read_literal(c == 't' ? "true" : "false"));
        // `c` still holds the first letter although the reader has moved past the literal.
        return c == 't';
    }
    return Unexpected(codec_detail::wrong_type_at(in, "a boolean"));
}

Expected<double, std::string> Codec<double>::from_value(const Value& v, ReadMode) {
    // Integers are accepted as well as floats. A double cannot hold every integer above 2^53, so
    // large ones may be rounded.
    if (!v.is_number()) return Unexpected(invalid_type_text(v, "f64"));
    return v.to_f64();
}
Expected<double, TextError> Codec<double>::from_text(TextReader& in) {
    const auto c = in.peek();
    // The empty case is tested first because *c must not be read at the end of input;
    // wrong_type_at then reports the end.
    if (!c || !codec_detail::starts_number(*c)) return Unexpected(codec_detail::wrong_type_at(in, "f64"));
    const Value number = VANTAREL_TRY(in.read_number());
    return number.to_f64();
}

// A Tree takes any kind of value, so there is no type mismatch to report; the text form can still
// fail on syntax or a repeated key.
Expected<Tree, std::string> Codec<Tree>::from_value(const Value& v, ReadMode) { return Tree::from(v); }
Expected<Tree, TextError> Codec<Tree>::from_text(TextReader& in) { return codec_detail::tree_from_text(in); }

// The steps of the member types most records hold, compiled here once.
namespace codec_detail {
// The macro is variadic because a type such as a template with two arguments contains a comma,
// which would otherwise split it. constinit makes the compiler insist on constant initialisation,
// so the steps are ready before any dynamic initialiser runs.
#define VANTAREL_JSON_DEFINE_MEMBER_STEPS(...) \
    constinit const MemberSteps StepsOf<__VA_ARGS__>::steps = steps_of_type<__VA_ARGS__>();
VANTAREL_JSON_SHARED_MEMBER_STEPS(VANTAREL_JSON_DEFINE_MEMBER_STEPS)
#undef VANTAREL_JSON_DEFINE_MEMBER_STEPS
}  // namespace codec_detail

}  // namespace vantarel::json
