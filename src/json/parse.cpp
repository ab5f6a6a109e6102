#include "json/parse.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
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
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    // ASCII under eight bytes, tested in one word.
    if (s.size() < 8 && (s.empty() || (short_text_word(s.data(), s.size(), 0) & highs) == 0)) return true;
    while (p != end) {
        // Eight bytes of ASCII at a time.
        std::uint64_t word = 0;
        if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & highs) == 0)) {
            p += 8;
            continue;
        }
        // The last few bytes of a longer text: its last eight (overlapping what is already checked) all ASCII.
        if (end - p < 8 && s.size() >= 8 && (std::memcpy(&word, end - 8, 8), (word & highs) == 0)) return true;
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

// Debug-style quoting of a member name for the duplicate text: "id", with \" \\ and control escapes.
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

inline std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

__extension__ typedef unsigned __int128 u128;

inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const u128 r = static_cast<u128>(a ^ 0x9E3779B97F4A7C15ULL) * (b ^ 0xBF58476D1CE4E5B9ULL);
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

// A hash of a member name that reads the bytes eight at a time (names are short).
inline std::uint64_t name_hash(std::string_view key) {
    const char* p = key.data();
    const std::size_t n = key.size();
    std::uint64_t a = 0, b = 0;
    if (n >= 8) {
        std::uint64_t h = n;
        std::size_t i = 0;
        for (; i + 16 <= n; i += 8) h = mix(h ^ load8(p + i), 0x94D049BB133111EBULL);
        a = load8(p + i) ^ h;
        b = load8(p + n - 8);
    } else if (n >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + n - 4, 4);
        a = x;
        b = y;
    } else if (n > 0) {
        a = static_cast<unsigned char>(p[0]) | (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
            (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
    }
    return mix(a ^ n, b);
}

inline std::uint32_t load4(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Equal bytes, for the short names of members: overlapping word loads inside both ranges.
inline bool bytes_equal(const char* a, const char* b, std::size_t n) {
    if (n >= 8) {
        if (n > 16) return std::memcmp(a, b, n) == 0;
        return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
    }
    if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Names shared through the intern table compare by address; short ones by words.
inline bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.data() == b.data()) return true;
    return bytes_equal(a.data(), b.data(), a.size());
}

inline bool name_less(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
}  // members per object checked by a linear scan before hashing

// A growable stack of trivially copyable entries. Unlike std::vector::push_back, push takes its entry by
// value and grows without seeing it, so a value built in registers is stored without a trip through memory.
template <class T>
class Stack {
public:
    Stack() = default;
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;
    ~Stack() { std::free(data_); }

    void push(T x) {
        if (size_ == cap_) grow();
        data_[size_++] = x;
    }
    // A slot at the top, to be filled in place.
    T* push_slot() {
        if (size_ == cap_) grow();
        return &data_[size_++];
    }
    void pop() { --size_; }
    std::size_t size() const { return size_; }
    T* data() { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    void truncate(std::size_t n) { size_ = n; }

private:
    void grow() {
        const std::size_t cap = cap_ == 0 ? 64 : cap_ * 2;
        void* p = std::realloc(static_cast<void*>(data_), cap * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        cap_ = cap;
    }
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// The member names of an object in the order they came. Objects of one document mostly repeat the names
// of earlier objects in the same place (every box of a world has the same members), so the parser keeps
// the last names seen under each context and checks a new object against them as it reads: an object
// that repeats them is placed without looking its names up, checking them for duplicates or sorting them.
struct Shape {
    std::uint32_t count;
    const std::string_view* names;  // interned, distinct; none holds '"', '\\' or a byte below 0x20
    const std::uint8_t* order;      // order[i]: where names[i] stands among the names sorted
};

constexpr std::size_t kShapeLimit = 32;           // members of the largest object whose names are kept
constexpr std::size_t kShapeSlots = 64;           // contexts told apart
constexpr std::size_t kShapeBudget = 256u << 10;  // bytes of kept names per parse

struct Frame {
    bool object;
    bool hashed;
    bool shaped;           // every member so far is the next of shape's names
    bool learnable;        // every name so far is interned (an object may become a shape)
    std::uint32_t start;   // first element (values_) or member (members_) of this container
    std::string_view key;  // the member whose value is being parsed
    const char* context;   // the interned name of the member this container is the value of, or the
                           // context of the array it stands in
    const Shape* shape;
    std::uint32_t matched;  // members that matched shape's names
};

class Parser {
public:
    Parser(std::string_view text, ParseOptions options, Arena& arena) : text_(text), options_(options), arena_(arena) {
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
        fr.context = nullptr;
        if (!frames_.empty()) {
            const Frame& parent = frames_.back();
            fr.context = parent.object ? parent.key.data() : parent.context;
        }
        fr.shape = object ? shapes_[shape_slot(fr.context)] : nullptr;
        fr.shaped = fr.shape != nullptr;
        fr.learnable = true;
        fr.matched = 0;
        frames_.push_back(fr);
        return true;
    }

    static std::size_t shape_slot(const char* context) {
        const auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(context)) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h >> 58) & (kShapeSlots - 1);
    }

    // The member name at s_.p (its opening quote). A name the frame's shape predicts is matched in place;
    // any other is read, interned and compared with the prediction.
    bool read_key(Frame& fr) {
        if (fr.shaped && fr.matched < fr.shape->count) {
            const std::string_view expected = fr.shape->names[fr.matched];
            const std::size_t n = expected.size();
            const char* body = s_.p + 1;
            if (static_cast<std::size_t>(s_.end - body) > n && body[n] == '"' &&
                bytes_equal(body, expected.data(), n)) {
                s_.p = body + n + 1;
                fr.key = expected;
                ++fr.matched;
                return true;
            }
        }
        ++s_.p;
        std::string_view raw;
        if (!detail::scan_string(s_, scratch_, raw, failure_)) return false;
        bool shared = false;
        fr.key = intern(raw, shared);
        fr.learnable = fr.learnable && shared;
        if (fr.shaped) {
            if (fr.matched < fr.shape->count && fr.key.data() == fr.shape->names[fr.matched].data()) {
                ++fr.matched;
            } else {
                fr.shaped = false;
            }
        }
        return true;
    }

    // Keeps the names of an object just read (in their order, before sorting) as its context's shape, from
    // the second object met in that context on (a small document keeps none).
    void learn(const Frame& fr, const Member* first, std::size_t n) {
        if (n == 0 || n > kShapeLimit || !fr.learnable) return;
        const std::size_t slot = shape_slot(fr.context);
        if (!slot_used_[slot] || slot_context_[slot] != fr.context) {
            slot_used_[slot] = true;
            slot_context_[slot] = fr.context;
            return;
        }
        const std::size_t bytes = n * (sizeof(std::string_view) + 1);
        if (shape_bytes_ + bytes > kShapeBudget) return;
        for (std::size_t i = 0; i < n; ++i) {
            for (const char c : first[i].name) {
                const auto u = static_cast<unsigned char>(c);
                if (u < 0x20 || c == '"' || c == '\\') return;
            }
        }
        shape_bytes_ += bytes;
        auto* names = shape_arena_.allocate_array<std::string_view>(n);
        auto* order = shape_arena_.allocate_array<std::uint8_t>(n);
        for (std::size_t i = 0; i < n; ++i) names[i] = first[i].name;
        auto* shape = shape_arena_.allocate_array<Shape>(1);
        *shape = Shape{static_cast<std::uint32_t>(n), names, order};
        // Ranks by the sorted order the caller is about to produce (names are distinct).
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t rank = 0;
            for (std::size_t j = 0; j < n; ++j)
                if (name_less(names[j], names[i])) ++rank;
            order[i] = static_cast<std::uint8_t>(rank);
        }
        shapes_[slot] = shape;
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
        values_.truncate(fr.start);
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
        } else if (fr.shaped && fr.matched == fr.shape->count) {
            // The names of the shape in the order they came: each member goes straight to its sorted place.
            const Member* first = members_.data() + fr.start;
            const std::uint8_t* order = fr.shape->order;
            Member* out = arena_.allocate_array<Member>(n);
            for (std::size_t i = 0; i < n; ++i)
                std::memcpy(static_cast<void*>(&out[order[i]]), &first[i], sizeof(Member));
            v = Value::object(std::span<const Member>(out, n));
        } else {
            Member* first = members_.data() + fr.start;
            Member* last = first + n;
            learn(fr, first, n);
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
        members_.truncate(fr.start);
        frames_.pop_back();
        ++remaining_;
        return v;
    }

    // Where the next value goes: the root, a new element of the innermost array, or the value of a new
    // member of the innermost object (its name is the frame's key). Values are written in place.
    Value* target() {
        if (frames_.empty()) return &root_;
        Frame& fr = frames_.back();
        if (!fr.object) return values_.push_slot();
        Member* m = members_.push_slot();
        m->name = fr.key;
        return &m->value;
    }

    // After a value went to its target: an object's new member is checked against the names before it.
    // False on a refused duplicate; a kept-last duplicate replaces the earlier value.
    bool placed() {
        if (frames_.empty()) return true;
        Frame& fr = frames_.back();
        if (!fr.object) return true;
        // The members so far are the shape's first names, which are distinct.
        if (fr.shaped) return true;
        const std::size_t count = members_.size() - 1 - fr.start;  // members before the new one
        Member& added = members_[members_.size() - 1];
        const std::string_view key = added.name;
        if (!fr.hashed) {
            Member* m = members_.data() + fr.start;
            for (std::size_t i = 0; i < count; ++i) {
                if (same_name(m[i].name, key)) return duplicate(m[i]);
            }
            if (count + 1 > kLinearLimit) build_table(fr);
            return true;
        }
        std::vector<std::uint32_t>& table = table_for_depth();
        const std::size_t mask = table.size() - 1;
        std::size_t slot = std::hash<std::string_view>{}(key)&mask;
        while (table[slot] != 0) {
            Member& m = members_[fr.start + table[slot] - 1];
            if (same_name(m.name, key)) return duplicate(m);
            slot = (slot + 1) & mask;
        }
        table[slot] = static_cast<std::uint32_t>(count + 1);
        if ((count + 1) * 2 > table.size()) build_table(fr);
        return true;
    }

    bool duplicate(Member& existing) {
        if (options_.duplicates == DuplicateNames::LastWins) {
            existing.value = members_[members_.size() - 1].value;
            members_.pop();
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
    // `shared` tells whether the name returned is the table's (the same view for every equal name).
    std::string_view intern(std::string_view key, bool& shared) {
        shared = false;
        if (key.size() > 48) return arena_.copy(key);
        const std::uint64_t h = name_hash(key);
        if (names_.empty()) {
            std::size_t n = 64;
            while (n < 4096 && n * 64 < text_.size()) n *= 2;
            names_.resize(n);
        }
        const std::size_t mask = names_.size() - 1;
        std::size_t slot = static_cast<std::size_t>(h) & mask;
        for (std::size_t probe = 0; probe < 8; ++probe) {
            std::string_view& entry = names_[slot];
            if (entry.data() == nullptr) {
                if (interned_ >= names_.size() / 2) return arena_.copy(key);  // table full enough: stop sharing
                entry = key.empty() ? std::string_view("", 0) : arena_.copy(key);
                ++interned_;
                shared = true;
                return entry;
            }
            if (entry.size() == key.size() && bytes_equal(entry.data(), key.data(), key.size())) {
                shared = true;
                return entry;
            }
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
    Value root_;
    Stack<Value> values_;
    Stack<Member> members_;
    std::vector<Frame> frames_;
    std::vector<std::vector<std::uint32_t>> tables_;
    std::string scratch_;
    std::vector<std::string_view> names_;
    std::size_t interned_ = 0;
    Arena shape_arena_;
    std::size_t shape_bytes_ = 0;
    const Shape* shapes_[kShapeSlots] = {};
    const char* slot_context_[kShapeSlots] = {};  // the context last met in each slot
    bool slot_used_[kShapeSlots] = {};
};

bool Parser::run(Value& root) {
    remaining_ = options_.depth_budget;
    frames_.reserve(16);
    Scan& s = s_;
    Failure& f = failure_;

parse_value:
    if (!s.skip_ws()) return s.peek_fail(f, detail::kEofValue);
    switch (*s.p) {
    case '"': {
        ++s.p;
        std::string_view str;
        if (!detail::scan_string(s, scratch_, str, f)) return false;
        *target() = Value::string(arena_.copy(str));
        break;
    }
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        if (!detail::scan_number(s, *target(), f)) return false;
        break;
    case '{':
        if (!enter(true)) return false;
        goto object_first;
    case '[':
        if (!enter(false)) return false;
        goto array_first;
    case 't':
        if (!detail::scan_literal(s, "true", f)) return false;
        *target() = Value::boolean(true);
        break;
    case 'f':
        if (!detail::scan_literal(s, "false", f)) return false;
        *target() = Value::boolean(false);
        break;
    case 'n':
        if (!detail::scan_literal(s, "null", f)) return false;
        *target() = Value();
        break;
    default: return s.peek_fail(f, detail::kExpectedValue);
    }

value_done:
    if (frames_.empty()) {
        root = root_;
        if (s.skip_ws()) return s.peek_fail(f, detail::kTrailingCharacters);
        return true;
    }
    if (!frames_.back().object) goto array_next;
    if (!placed()) return false;
    goto object_next;

array_first:
    if (!s.skip_ws()) return s.peek_fail(f, detail::kEofList);
    if (*s.p == ']') {
        ++s.p;
        {
            const Value v = close_array();
            *target() = v;
        }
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
        {
            const Value v = close_array();
            *target() = v;
        }
        goto value_done;
    }
    return s.peek_fail(f, detail::kExpectedListCommaOrEnd);

object_first:
    if (!s.skip_ws()) return s.peek_fail(f, detail::kEofObject);
    if (*s.p == '}') {
        ++s.p;
        {
            const Value v = close_object();
            *target() = v;
        }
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
        {
            const Value v = close_object();
            *target() = v;
        }
        goto value_done;
    }
    return s.peek_fail(f, detail::kExpectedObjectCommaOrEnd);

object_key : {
    if (!read_key(frames_.back())) return false;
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
