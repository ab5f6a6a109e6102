#include "json/parse.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "json/lexer.hpp"

namespace vantarel::json {

std::string TextError::text() const {
    std::string out = message;
    out += " at line ";
    out += std::to_string(position.line);
    out += " column ";
    out += std::to_string(position.column);
    return out;
}

namespace detail {

Position position_of(std::string_view text, std::size_t index) {
    if (index > text.size()) index = text.size();
    Position pos;
    std::size_t line_start = 0;
    const char* base = text.data();
    const char* p = base;
    const char* end = base + index;
    std::uint32_t lines = 1;
    while (p < end) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (nl == nullptr) break;
        const char* q = static_cast<const char*>(nl);
        ++lines;
        line_start = static_cast<std::size_t>(q - base) + 1;
        p = q + 1;
    }
    pos.line = lines;
    pos.column = static_cast<std::uint32_t>(index - line_start);
    return pos;
}

bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p != end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = utf8_sequence(p, end);
        if (n == 0) return false;
        p += n;
    }
    return true;
}

}  // namespace detail

namespace {

using detail::Failure;
using detail::Scan;

// Rust-debug-like quoting of a member name for the duplicate text: "id", with \" \\ and control escapes.
std::string quoted_name(std::string_view name) {
    std::string out = "\"";
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0: out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u{";
                if (c >= 0x10) out += hex[c >> 4];
                out += hex[c & 15];
                out += '}';
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

constexpr std::size_t kLinearLimit = 16;

// Names shared through the intern table compare by address; the first byte settles most other pairs.
inline bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.data() == b.data() || a.empty()) return true;
    return a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

inline bool name_less(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
}  // members per object checked by a linear scan before hashing

struct Frame {
    bool object;
    bool hashed;
    std::uint32_t start;  // first element (values_) or member (members_) of this container
    std::string_view key;  // the member whose value is being parsed
};

class Parser {
public:
    Parser(std::string_view text, ParseOptions options, Arena& arena)
        : text_(text), options_(options), arena_(arena) {
        s_.begin = text.data();
        s_.p = text.data();
        s_.end = text.data() + text.size();
    }

    bool run(Value& root);
    TextError error() const {
        TextError e;
        e.message = custom_.empty() ? std::string(failure_.message) : custom_;
        e.position = detail::position_of(text_, failure_.index);
        return e;
    }

private:
    bool enter(bool object) {
        if (remaining_ <= 1) return s_.peek_fail(failure_, detail::kRecursionLimit);
        --remaining_;
        ++s_.p;
        Frame fr;
        fr.object = object;
        fr.hashed = false;
        fr.start = static_cast<std::uint32_t>(object ? members_.size() : values_.size());
        frames_.push_back(fr);
        return true;
    }

    Value close_array() {
        const Frame& fr = frames_.back();
        const std::size_t n = values_.size() - fr.start;
        Value v;
        if (n == 0) {
            v = Value::array({});
        } else {
            Value* out = arena_.allocate_array<Value>(n);
            std::memcpy(static_cast<void*>(out), values_.data() + fr.start, n * sizeof(Value));
            v = Value::array(std::span<const Value>(out, n));
        }
        values_.resize(fr.start);
        frames_.pop_back();
        ++remaining_;
        return v;
    }

    Value close_object() {
        const Frame& fr = frames_.back();
        const std::size_t n = members_.size() - fr.start;
        Value v;
        if (n == 0) {
            v = Value::object({});
        } else {
            Member* first = members_.data() + fr.start;
            Member* last = first + n;
            if (n <= kLinearLimit) {
                for (Member* i = first + 1; i < last; ++i) {
                    if (!name_less(i->name, (i - 1)->name)) continue;
                    Member tmp = *i;
                    Member* j = i;
                    do {
                        *j = *(j - 1);
                        --j;
                    } while (j > first && name_less(tmp.name, (j - 1)->name));
                    *j = tmp;
                }
            } else {
                std::sort(first, last, [](const Member& a, const Member& b) { return name_less(a.name, b.name); });
            }
            Member* out = arena_.allocate_array<Member>(n);
            std::memcpy(static_cast<void*>(out), first, n * sizeof(Member));
            v = Value::object(std::span<const Member>(out, n));
        }
        members_.resize(fr.start);
        frames_.pop_back();
        ++remaining_;
        return v;
    }

    // Enters the member (frame key, v) into the innermost object; false on a refused duplicate.
    bool add_member(Value v) {
        Frame& fr = frames_.back();
        const std::string_view key = fr.key;
        const std::size_t count = members_.size() - fr.start;
        if (!fr.hashed) {
            Member* m = members_.data() + fr.start;
            for (std::size_t i = 0; i < count; ++i) {
                if (same_name(m[i].name, key)) return duplicate(m[i], v);
            }
            members_.push_back(Member{key, v});
            if (count + 1 > kLinearLimit) build_table(fr);
            return true;
        }
        std::vector<std::uint32_t>& table = table_for_depth();
        const std::size_t mask = table.size() - 1;
        std::size_t slot = std::hash<std::string_view>{}(key) & mask;
        while (table[slot] != 0) {
            Member& m = members_[fr.start + table[slot] - 1];
            if (same_name(m.name, key)) return duplicate(m, v);
            slot = (slot + 1) & mask;
        }
        members_.push_back(Member{key, v});
        table[slot] = static_cast<std::uint32_t>(count + 1);
        if ((count + 1) * 2 > table.size()) build_table(fr);
        return true;
    }

    bool duplicate(Member& existing, Value v) {
        if (options_.duplicates == DuplicateNames::LastWins) {
            existing.value = v;
            return true;
        }
        custom_ = "duplicate JSON object member " + quoted_name(existing.name);
        return s_.fail(failure_, detail::kExpectedValue);  // message replaced by custom_
    }

    std::vector<std::uint32_t>& table_for_depth() {
        const std::size_t depth = frames_.size();
        if (tables_.size() < depth) tables_.resize(depth);
        return tables_[depth - 1];
    }

    void build_table(Frame& fr) {
        std::vector<std::uint32_t>& table = table_for_depth();
        const std::size_t count = members_.size() - fr.start;
        std::size_t cap = 64;
        while (cap < count * 4) cap *= 2;
        table.assign(cap, 0);
        const std::size_t mask = cap - 1;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t slot = std::hash<std::string_view>{}(members_[fr.start + i].name) & mask;
            while (table[slot] != 0) slot = (slot + 1) & mask;
            table[slot] = static_cast<std::uint32_t>(i + 1);
        }
        fr.hashed = true;
    }

    // Member names repeat across the objects of a document: each distinct short name is copied into the
    // arena once and shared (the tree is immutable). A small open-addressing table, per parse.
    std::string_view intern(std::string_view key) {
        if (key.size() > 48) return arena_.copy(key);
        std::uint64_t h = 1469598103934665603ULL ^ key.size();
        for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        if (names_.empty()) {
            std::size_t n = 64;
            while (n < 4096 && n * 64 < text_.size()) n *= 2;
            names_.resize(n);
        }
        const std::size_t mask = names_.size() - 1;
        std::size_t slot = static_cast<std::size_t>(h ^ (h >> 29)) & mask;
        for (std::size_t probe = 0; probe < 8; ++probe) {
            std::string_view& entry = names_[slot];
            if (entry.data() == nullptr) {
                if (interned_ >= names_.size() / 2) return arena_.copy(key);  // table full enough: stop sharing
                entry = key.empty() ? std::string_view("", 0) : arena_.copy(key);
                ++interned_;
                return entry;
            }
            if (entry == key) return entry;
            slot = (slot + 1) & mask;
        }
        return arena_.copy(key);
    }

    std::string_view text_;
    ParseOptions options_;
    Arena& arena_;
    Scan s_{};
    Failure failure_{};
    std::string custom_;
    std::uint32_t remaining_ = 128;
    std::vector<Value> values_;
    std::vector<Member> members_;
    std::vector<Frame> frames_;
    std::vector<std::vector<std::uint32_t>> tables_;
    std::string scratch_;
    std::vector<std::string_view> names_;
    std::size_t interned_ = 0;
};

bool Parser::run(Value& root) {
    remaining_ = options_.depth_budget;
    values_.reserve(64);
    members_.reserve(64);
    frames_.reserve(16);
    Scan& s = s_;
    Failure& f = failure_;
    Value v;

parse_value:
    if (!s.skip_ws()) return s.peek_fail(f, detail::kEofValue);
    switch (*s.p) {
    case '"': {
        ++s.p;
        std::string_view str;
        if (!detail::scan_string(s, scratch_, str, f)) return false;
        v = Value::string(arena_.copy(str));
        break;
    }
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
        if (!detail::scan_number(s, v, f)) return false;
        break;
    case '{':
        if (!enter(true)) return false;
        goto object_first;
    case '[':
        if (!enter(false)) return false;
        goto array_first;
    case 't':
        if (!detail::scan_literal(s, "true", f)) return false;
        v = Value::boolean(true);
        break;
    case 'f':
        if (!detail::scan_literal(s, "false", f)) return false;
        v = Value::boolean(false);
        break;
    case 'n':
        if (!detail::scan_literal(s, "null", f)) return false;
        v = Value();
        break;
    default: return s.peek_fail(f, detail::kExpectedValue);
    }

value_done:
    if (frames_.empty()) {
        root = v;
        if (s.skip_ws()) return s.peek_fail(f, detail::kTrailingCharacters);
        return true;
    }
    if (!frames_.back().object) {
        values_.push_back(v);
        goto array_next;
    }
    if (!add_member(v)) return false;
    goto object_next;

array_first:
    if (!s.skip_ws()) return s.peek_fail(f, detail::kEofList);
    if (*s.p == ']') {
        ++s.p;
        v = close_array();
        goto value_done;
    }
    goto parse_value;

array_next:
    if (!s.skip_ws()) return s.peek_fail(f, detail::kEofList);
    if (*s.p == ',') {
        ++s.p;
        if (!s.skip_ws()) return s.peek_fail(f, detail::kEofValue);
        if (*s.p == ']') return s.peek_fail(f, detail::kTrailingComma);
        goto parse_value;
    }
    if (*s.p == ']') {
        ++s.p;
        v = close_array();
        goto value_done;
    }
    return s.peek_fail(f, detail::kExpectedListCommaOrEnd);

object_first:
    if (!s.skip_ws()) return s.peek_fail(f, detail::kEofObject);
    if (*s.p == '}') {
        ++s.p;
        v = close_object();
        goto value_done;
    }
    if (*s.p != '"') return s.peek_fail(f, detail::kKeyMustBeString);
    goto object_key;

object_next:
    if (!s.skip_ws()) return s.peek_fail(f, detail::kEofObject);
    if (*s.p == ',') {
        ++s.p;
        if (!s.skip_ws()) return s.peek_fail(f, detail::kEofValue);
        if (*s.p == '"') goto object_key;
        if (*s.p == '}') return s.peek_fail(f, detail::kTrailingComma);
        return s.peek_fail(f, detail::kKeyMustBeString);
    }
    if (*s.p == '}') {
        ++s.p;
        v = close_object();
        goto value_done;
    }
    return s.peek_fail(f, detail::kExpectedObjectCommaOrEnd);

object_key: {
    ++s.p;
    std::string_view key;
    if (!detail::scan_string(s, scratch_, key, f)) return false;
    frames_.back().key = intern(key);
    if (!s.skip_ws()) return s.peek_fail(f, detail::kEofObject);
    if (*s.p != ':') return s.peek_fail(f, detail::kExpectedColon);
    ++s.p;
    goto parse_value;
}
}

}  // namespace

Expected<Document, TextError> parse(std::string_view text, ParseOptions options) {
    Document doc;
    Parser parser(text, options, doc.arena());
    Value root;
    if (!parser.run(root)) return Unexpected(parser.error());
    doc.set_root(root);
    return doc;
}

}  // namespace vantarel::json
