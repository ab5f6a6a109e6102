#include "json/writer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "json/lexer.hpp"
#include "json/parse.hpp"

namespace vantarel::json {

namespace {

inline void append_quoted(std::string& out, std::string_view s) {
    const std::size_t at = out.size();
    out.resize(at + detail::escaped_size(s) + 2);
    char* p = out.data() + at;
    *p++ = '"';
    p = detail::write_escaped(p, s);
    *p = '"';
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// OutBuffer

namespace detail {

OutBuffer::OutBuffer(std::size_t room) {
    // A large buffer goes through reserve(), which backs it with huge pages.
    s_.resize(room < (std::size_t{8} << 20) ? std::max<std::size_t>(room, 128) : 128);
    p_ = s_.data();
    end_ = p_ + s_.size();
    if (room > s_.size()) reserve(room);
}

OutBuffer::OutBuffer(OutBuffer&& other) noexcept {
    const std::size_t used = static_cast<std::size_t>(other.p_ - other.s_.data());
    s_ = std::move(other.s_);
    p_ = s_.data() + used;
    end_ = s_.data() + s_.size();
    other.s_.clear();
    other.p_ = other.end_ = other.s_.data();
}

OutBuffer& OutBuffer::operator=(OutBuffer&& other) noexcept {
    if (this != &other) {
        const std::size_t used = static_cast<std::size_t>(other.p_ - other.s_.data());
        s_ = std::move(other.s_);
        p_ = s_.data() + used;
        end_ = s_.data() + s_.size();
        other.s_.clear();
        other.p_ = other.end_ = other.s_.data();
    }
    return *this;
}

void OutBuffer::grow(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(p_ - s_.data());
    std::size_t size = std::max<std::size_t>(s_.size() * 2, 128);
    if (size < used + n) size = used + n;
    if (size > s_.capacity() && size >= (std::size_t{8} << 20)) {
        reserve(size);  // large: fresh memory with huge pages where available
        return;
    }
    s_.resize(size);
    p_ = s_.data() + used;
    end_ = s_.data() + s_.size();
}

void OutBuffer::put(const char* s, std::size_t n) {
    char* p = room(n);
    std::memcpy(p, s, n);
    p_ = p + n;
}

void OutBuffer::reserve(std::size_t bytes) {
    const std::size_t used = static_cast<std::size_t>(p_ - s_.data());
    if (bytes <= s_.size()) return;
    s_.resize(used);
    s_.reserve(bytes);
#ifdef MADV_HUGEPAGE
    // A large fresh buffer is written front to back once: fault it in 2 MiB at a time where the system
    // offers transparent huge pages (advice only; nothing changes if it is ignored).
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    if (s_.capacity() >= 4 * huge) {
        const auto begin = reinterpret_cast<std::uintptr_t>(s_.data());
        const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
        const std::uintptr_t last = (begin + s_.capacity()) & ~(huge - 1);
        if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    s_.resize(s_.capacity());
    p_ = s_.data() + used;
    end_ = s_.data() + s_.size();
}

const std::string& OutBuffer::text() const {
    s_.resize(static_cast<std::size_t>(p_ - s_.data()));
    p_ = end_ = s_.data() + s_.size();
    return s_;
}

std::string OutBuffer::take() {
    s_.resize(static_cast<std::size_t>(p_ - s_.data()));
    std::string out = std::move(s_);
    s_ = std::string();
    p_ = end_ = s_.data();
    return out;
}

}  // namespace detail

namespace {

// A JSON string: quotes and minimal escapes.
// Room for a quoted text and `extra` bytes: six bytes a byte at most where the buffer has that much,
// else the text's exact escaped size, so that a buffer sized to what it holds (the tree writers') is not
// doubled near its end for the worst case.
inline std::size_t quoted_room(const detail::OutBuffer& out, std::string_view s, std::size_t extra) {
    const std::size_t worst = 6 * s.size() + extra;
    if (s.size() <= 4096 && out.available() >= worst) return worst;
    return detail::escaped_size(s) + extra;
}

inline void put_quoted(detail::OutBuffer& out, std::string_view s) {
    char* p = out.room(quoted_room(out, s, 2));
    *p++ = '"';
    p = detail::write_escaped(p, s);
    *p++ = '"';
    out.commit(p);
}

inline void put_int(detail::OutBuffer& out, std::int64_t i) {
    char* p = out.room(24);
    out.commit(std::to_chars(p, p + 24, i).ptr);
}

inline void put_uint(detail::OutBuffer& out, std::uint64_t u) {
    char* p = out.room(24);
    out.commit(std::to_chars(p, p + 24, u).ptr);
}

inline void put_float(detail::OutBuffer& out, double f, ExponentForm form) {
    if (!std::isfinite(f)) {
        out.put("null", 4);
        return;
    }
    char* p = out.room(detail::kMaxNumberText);
    out.commit(detail::write_float(p, f, form));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CompactWriter

void CompactWriter::integer(std::int64_t i) {
    separate();
    put_int(out_, i);
}

void CompactWriter::uinteger(std::uint64_t u) {
    separate();
    put_uint(out_, u);
}

void CompactWriter::floating(double f) {
    separate();
    put_float(out_, f, ExponentForm::Plain);
}

void CompactWriter::string(std::string_view s) {
    separate();
    put_quoted(out_, s);
}

void CompactWriter::key(std::string_view name) {
    separate();
    put_quoted(out_, name);
    out_.put(':');
    comma_ = false;
}

// ---------------------------------------------------------------------------------------------------------
// IndentedWriter

IndentedWriter::IndentedWriter(ExponentForm form) : form_(form) {}

namespace {

// A line's indentation of up to 32 spaces is written as one fixed-size copy, past its end into the room
// asked for (what follows overwrites it); only a deeper one takes a memset of its own size.
constexpr std::size_t kFixedIndent = 32;
constexpr std::array<char, kFixedIndent> kSpaces = [] {
    std::array<char, kFixedIndent> spaces{};
    spaces.fill(' ');
    return spaces;
}();

inline std::size_t indent_room(std::size_t indent) { return std::max(indent, kFixedIndent); }

inline char* put_indent(char* p, std::size_t indent) {
    if (indent <= kFixedIndent)
        std::memcpy(p, kSpaces.data(), kFixedIndent);
    else
        std::memset(p, ' ', indent);
    return p + indent;
}

}  // namespace

void IndentedWriter::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (depth_ > 0) {
        const std::size_t indent = std::size_t{2} * depth_;
        char* p = out_.room(indent_room(indent) + 2);
        if (!empty_) *p++ = ',';
        *p++ = '\n';
        out_.commit(put_indent(p, indent));
    }
    empty_ = false;
}

void IndentedWriter::close(char bracket) {
    if (depth_ > 0) --depth_;
    if (!empty_) {
        const std::size_t indent = std::size_t{2} * depth_;
        char* p = out_.room(indent_room(indent) + 1);
        *p++ = '\n';
        out_.commit(put_indent(p, indent));
    }
    out_.put(bracket);
    empty_ = false;
}

void IndentedWriter::null() {
    separate();
    out_.put("null", 4);
}

void IndentedWriter::boolean(bool b) {
    separate();
    if (b)
        out_.put("true", 4);
    else
        out_.put("false", 5);
}

void IndentedWriter::integer(std::int64_t i) {
    separate();
    put_int(out_, i);
}

void IndentedWriter::uinteger(std::uint64_t u) {
    separate();
    put_uint(out_, u);
}

void IndentedWriter::floating(double f) {
    separate();
    put_float(out_, f, form_);
}

void IndentedWriter::string(std::string_view s) {
    separate();
    put_quoted(out_, s);
}

void IndentedWriter::begin_array() {
    separate();
    out_.put('[');
    ++depth_;
    empty_ = true;
}

void IndentedWriter::end_array() { close(']'); }

void IndentedWriter::begin_object() {
    separate();
    out_.put('{');
    ++depth_;
    empty_ = true;
}

void IndentedWriter::key(std::string_view name) {
    separate();
    put_quoted(out_, name);
    out_.put(": ", 2);
    after_key_ = true;
}

void IndentedWriter::end_object() { close('}'); }

// ---------------------------------------------------------------------------------------------------------
// PlainCanonicalWriter

void PlainCanonicalWriter::key(std::string_view name) {
    // ASCII names order alike by bytes and by UTF-16 code units; a repeated or earlier name is sorted (and
    // a repeat dropped) only by the canonical writer.
    for (const char ch : name)
        if (static_cast<unsigned char>(ch) >= 0x80) plain_ = false;
    if (!last_names_.empty()) {
        std::optional<std::string_view>& last = last_names_.back();
        if (last && !(*last < name)) plain_ = false;
        last = name;
    } else {
        plain_ = false;  // a name outside any object: the canonical writer reports it
    }
    w_.key(name);
}

// ---------------------------------------------------------------------------------------------------------
// CanonicalWriter

namespace {

constexpr std::uint8_t kObject = 0;
constexpr std::uint8_t kArray = 1;
constexpr std::uint8_t kArrayWithElements = 2;

// Orders decoded member names (UTF-8) by their UTF-16 code units (RFC 8785 section 3.2.3). UTF-8 byte order
// is code point order; UTF-16 differs only in putting characters above U+FFFF (lead bytes F0..F4) before
// U+E000..U+FFFF (lead bytes EE, EF). At the first differing byte both names stand at the same place of the
// same or a new character, so comparing those two bytes with that exchange decides.
int compare_utf16(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    const void* pa = a.data();
    const void* pb = b.data();
    const auto* x = static_cast<const unsigned char*>(pa);
    const auto* y = static_cast<const unsigned char*>(pb);
    std::size_t i = 0;
    while (i < n && x[i] == y[i]) ++i;
    if (i == n) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    const unsigned char c = x[i], d = y[i];
    const bool c_high_bmp = c == 0xEE || c == 0xEF;
    const bool d_high_bmp = d == 0xEE || d == 0xEF;
    if (c_high_bmp && d >= 0xF0) return 1;
    if (d_high_bmp && c >= 0xF0) return -1;
    return c < d ? -1 : 1;
}

}  // namespace

struct CanonicalWriter::Frame {
    struct Entry {
        std::uint32_t sort_off, sort_len;
        std::uint32_t name_off, name_len;
        std::uint32_t value_off, value_len;
    };
    // A member written straight into the target: its name (decoded, in `names`), its name's text and
    // its value's text (in the target).
    struct Streamed {
        std::uint32_t sort_off, sort_len;
        std::size_t name_at, name_len;
        std::size_t value_at, value_len;
    };
    std::string key;    // JSON text of the member name being written
    std::string value;  // JSON text of the member value being written
    std::string store;  // sort keys, name texts and value texts of the entered members
    std::vector<Entry> entries;
    bool value_mode = false;
    bool auto_member = false;  // key() was used: enter the member when its value is complete
    std::uint32_t arrays = 0;  // arrays open inside the current member value

    // While the members come in canonical order (each name after the one before it), the object is
    // written straight into `target`, the text its parent is writing, from `start` on: nothing is
    // buffered, sorted or copied. The first name out of order moves what was written into the buffers
    // above, and the object is sorted at its end like any other.
    bool streaming = false;
    std::string* target = nullptr;
    std::size_t start = 0;
    std::size_t member_at = std::string::npos;  // where the member being written begins in the target
    std::size_t name_at = 0, value_at = 0;      // where its name's text and its value begin there
    std::string names;                          // the decoded names of the members written
    std::vector<Streamed> streamed;

    void reset() {
        key.clear();
        value.clear();
        store.clear();
        entries.clear();
        value_mode = false;
        auto_member = false;
        arrays = 0;
        streaming = false;
        target = nullptr;
        start = 0;
        member_at = std::string::npos;
        names.clear();
        streamed.clear();
    }
    // Drops the member being written, which has no complete value.
    void drop_pending() {
        if (member_at == std::string::npos) return;
        target->resize(member_at);
        names.resize(streamed.empty() ? 0 : streamed.back().sort_off + streamed.back().sort_len);
        member_at = std::string::npos;
    }
    std::string_view view(std::uint32_t off, std::uint32_t len) const {
        return std::string_view(store).substr(off, len);
    }
};

CanonicalWriter::CanonicalWriter(NonFinite non_finite) : non_finite_(non_finite) { out_.reserve(128); }

CanonicalWriter::~CanonicalWriter() {
    for (Frame* f : frames_) delete f;
}

std::string& CanonicalWriter::current() {
    if (depth_ == 0) return out_;
    Frame& f = *frames_[depth_ - 1];
    if (f.streaming) return f.value_mode ? *f.target : f.key;
    return f.value_mode ? f.value : f.key;
}

void CanonicalWriter::fail(std::string message) {
    if (!error_) error_ = std::move(message);
}

void CanonicalWriter::separate() {
    if (containers_.empty()) return;
    std::uint8_t& top = containers_.back();
    if (top == kArrayWithElements) {
        current().push_back(',');
    } else if (top == kArray) {
        top = kArrayWithElements;
    }
}

void CanonicalWriter::value_written() {
    if (depth_ == 0) return;
    Frame& f = *frames_[depth_ - 1];
    if (!f.value_mode || f.arrays != 0 || !f.auto_member) return;
    if (!f.streaming) {
        (void)enter_member(f);
        return;
    }
    const std::size_t sort_off = f.streamed.empty() ? 0 : f.streamed.back().sort_off + f.streamed.back().sort_len;
    f.streamed.push_back({static_cast<std::uint32_t>(sort_off), static_cast<std::uint32_t>(f.names.size() - sort_off),
                          f.name_at, f.value_at - 1 - f.name_at, f.value_at, f.target->size() - f.value_at});
    f.member_at = std::string::npos;
    f.auto_member = false;
    f.value_mode = false;  // a value without a name goes nowhere
}

bool CanonicalWriter::stream_key(Frame& f, std::string_view name) {
    f.drop_pending();
    if (!f.streamed.empty()) {
        const Frame::Streamed& last = f.streamed.back();
        if (compare_utf16(std::string_view(f.names).substr(last.sort_off, last.sort_len), name) >= 0) return false;
    }
    // A name that is no UTF-8 is refused by the buffered path, once its member has a value.
    if (!detail::valid_utf8(name)) return false;
    std::string& out = *f.target;
    f.key.clear();
    // The separator, the quoted name and the colon in one go.
    f.member_at = out.size();
    f.name_at = f.member_at + (f.streamed.empty() ? 0 : 1);
    out.resize(f.name_at + detail::escaped_size(name) + 3);
    char* p = out.data() + f.member_at;
    if (!f.streamed.empty()) *p++ = ',';
    *p++ = '"';
    p = detail::write_escaped(p, name);
    *p++ = '"';
    *p = ':';
    f.value_at = out.size();
    f.names.append(name);
    f.value_mode = true;
    f.auto_member = true;
    return true;
}

void CanonicalWriter::stop_streaming(Frame& f) {
    f.drop_pending();
    const std::string& out = *f.target;
    for (const Frame::Streamed& m : f.streamed) {
        Frame::Entry e{};
        e.sort_off = static_cast<std::uint32_t>(f.store.size());
        e.sort_len = m.sort_len;
        f.store.append(f.names, m.sort_off, m.sort_len);
        e.name_off = static_cast<std::uint32_t>(f.store.size());
        e.name_len = static_cast<std::uint32_t>(m.name_len);
        f.store.append(out, m.name_at, m.name_len);
        e.value_off = static_cast<std::uint32_t>(f.store.size());
        e.value_len = static_cast<std::uint32_t>(m.value_len);
        f.store.append(out, m.value_at, m.value_len);
        f.entries.push_back(e);
    }
    f.target->resize(f.start);
    f.streaming = false;
    f.names.clear();
    f.streamed.clear();
    f.value_mode = false;
    f.auto_member = false;
}

Expected<void, std::string> CanonicalWriter::enter_member(Frame& f) {
    f.auto_member = false;
    const std::string_view key = f.key;
    std::string_view sort;
    Document decoded;  // only for keys that need the reader
    bool simple = key.size() >= 2 && key.front() == '"' && key.back() == '"';
    if (simple) {
        const std::string_view inner = key.substr(1, key.size() - 2);
        for (const char ch : inner) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c == '"' || c == '\\') {
                simple = false;
                break;
            }
        }
        if (simple) {
            if (!detail::valid_utf8(inner)) {
                fail("invalid UTF-8 key");
                return Unexpected(*error_);
            }
            sort = inner;
        }
    }
    if (!simple) {
        auto parsed = parse(key);
        if (!parsed) {
            if (parsed.error().message == detail::kInvalidUnicode)
                fail("invalid UTF-8 key");
            else
                fail(parsed.error().text());
            return Unexpected(*error_);
        }
        decoded = std::move(*parsed);
        if (!decoded.root().is_string()) {
            fail("invalid UTF-8 key");
            return Unexpected(*error_);
        }
        sort = decoded.root().as_string();
    }
    Frame::Entry e{};
    e.sort_off = static_cast<std::uint32_t>(f.store.size());
    e.sort_len = static_cast<std::uint32_t>(sort.size());
    f.store.append(sort);
    e.name_off = static_cast<std::uint32_t>(f.store.size());
    e.name_len = static_cast<std::uint32_t>(key.size());
    f.store.append(key);
    e.value_off = static_cast<std::uint32_t>(f.store.size());
    e.value_len = static_cast<std::uint32_t>(f.value.size());
    f.store.append(f.value);
    f.entries.push_back(e);
    f.key.clear();
    f.value.clear();
    return {};
}

void CanonicalWriter::null() {
    if (error_) return;
    separate();
    current().append("null", 4);
    value_written();
}

void CanonicalWriter::boolean(bool b) {
    if (error_) return;
    separate();
    if (b)
        current().append("true", 4);
    else
        current().append("false", 5);
    value_written();
}

void CanonicalWriter::integer(std::int64_t i) { write_integer(i); }
void CanonicalWriter::uinteger(std::uint64_t u) { write_unsigned(u); }

void CanonicalWriter::floating(double f) {
    if (error_) return;
    if (!std::isfinite(f)) {
        if (non_finite_ == NonFinite::WriteNull)
            null();
        else
            fail("invalid float value");
        return;
    }
    (void)write_f64(f);
}

void CanonicalWriter::string(std::string_view s) {
    if (error_) return;
    separate();
    append_quoted(current(), s);
    value_written();
}

void CanonicalWriter::value_text(std::string_view text) {
    if (error_) return;
    separate();
    current().append(text);
    value_written();
}

void CanonicalWriter::begin_array() {
    if (error_) return;
    separate();
    current().push_back('[');
    containers_.push_back(kArray);
    if (depth_ > 0) ++frames_[depth_ - 1]->arrays;
}

void CanonicalWriter::end_array() {
    if (error_) return;
    if (containers_.empty() || containers_.back() == kObject) {
        fail("end_array called before begin_array");
        return;
    }
    current().push_back(']');
    containers_.pop_back();
    if (depth_ > 0) {
        Frame& f = *frames_[depth_ - 1];
        if (f.arrays > 0) --f.arrays;
    }
    value_written();
}

void CanonicalWriter::begin_object() {
    if (error_) return;
    separate();
    std::string& into = current();
    if (depth_ == frames_.size()) frames_.push_back(new Frame());
    Frame& f = *frames_[depth_];
    f.reset();
    f.streaming = true;
    f.target = &into;
    f.start = into.size();
    into.push_back('{');
    ++depth_;
    containers_.push_back(kObject);
}

void CanonicalWriter::key(std::string_view name) {
    if (error_) return;
    if (depth_ > 0 && frames_[depth_ - 1]->streaming) {
        Frame& f = *frames_[depth_ - 1];
        if (stream_key(f, name)) return;
        stop_streaming(f);
    }
    if (!begin_object_key()) return;
    frames_[depth_ - 1]->key.clear();  // a name left without a value is dropped
    append_quoted(current(), name);
    if (!end_object_key()) return;
    frames_[depth_ - 1]->auto_member = true;
}

void CanonicalWriter::end_object() { (void)end_object_checked(); }

Expected<void, std::string> CanonicalWriter::begin_object_key() {
    if (error_) return Unexpected(*error_);
    if (depth_ == 0) {
        fail("begin_object_key called before begin_object");
        return Unexpected(*error_);
    }
    frames_[depth_ - 1]->value_mode = false;
    return {};
}

Expected<void, std::string> CanonicalWriter::end_object_key() {
    if (error_) return Unexpected(*error_);
    if (depth_ == 0) {
        fail("end_object_key called before begin_object");
        return Unexpected(*error_);
    }
    frames_[depth_ - 1]->value_mode = true;
    return {};
}

Expected<void, std::string> CanonicalWriter::end_object_checked() {
    if (error_) return Unexpected(*error_);
    if (depth_ == 0) {
        fail("end_object called before begin_object");
        return Unexpected(*error_);
    }
    Frame& f = *frames_[depth_ - 1];
    --depth_;
    // Arrays left open inside the object are abandoned with it.
    while (!containers_.empty() && containers_.back() != kObject) containers_.pop_back();
    if (!containers_.empty()) containers_.pop_back();
    if (f.streaming) {
        f.drop_pending();
        f.target->push_back('}');
        value_written();
        return {};
    }

    auto& entries = f.entries;
    auto less = [&f](const Frame::Entry& a, const Frame::Entry& b) {
        return compare_utf16(f.view(a.sort_off, a.sort_len), f.view(b.sort_off, b.sort_len)) < 0;
    };
    if (entries.size() <= 16) {
        for (std::size_t i = 1; i < entries.size(); ++i) {
            const Frame::Entry tmp = entries[i];
            std::size_t j = i;
            while (j > 0 && less(tmp, entries[j - 1])) {
                entries[j] = entries[j - 1];
                --j;
            }
            entries[j] = tmp;
        }
    } else {
        std::stable_sort(entries.begin(), entries.end(), less);
    }
    std::string& out = current();
    out.push_back('{');
    bool first = true;
    for (std::size_t i = 0; i < entries.size();) {
        // A run of equal sort keys is one member: the earliest name text with the latest value text.
        std::size_t last = i;
        while (last + 1 < entries.size() && f.view(entries[last + 1].sort_off, entries[last + 1].sort_len) ==
                                                f.view(entries[i].sort_off, entries[i].sort_len))
            ++last;
        if (!first) out.push_back(',');
        first = false;
        out.append(f.view(entries[i].name_off, entries[i].name_len));
        out.push_back(':');
        out.append(f.view(entries[last].value_off, entries[last].value_len));
        i = last + 1;
    }
    out.push_back('}');
    value_written();
    return {};
}

Expected<void, std::string> CanonicalWriter::write_f64(double f) {
    if (error_) return Unexpected(*error_);
    if (!std::isfinite(f)) {
        fail("invalid float value");
        return Unexpected(*error_);
    }
    separate();
    append_ecmascript_number(current(), f);
    value_written();
    return {};
}

void CanonicalWriter::write_integer(std::int64_t i) { (void)write_f64(static_cast<double>(i)); }
void CanonicalWriter::write_unsigned(std::uint64_t u) { (void)write_f64(static_cast<double>(u)); }

Expected<std::string, std::string> CanonicalWriter::finish() {
    if (error_) return Unexpected(*error_);
    if (depth_ > 0) return Unexpected(std::string("finish called before end_object"));
    if (!containers_.empty()) return Unexpected(std::string("finish called before end_array"));
    return std::move(out_);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// An estimate of the compact text of a tree (exact for everything but numbers and escapes), so that the
// output buffer is allocated once instead of being copied as it doubles.
std::size_t estimate_size(const Value& v) {
    switch (v.kind()) {
    case Kind::Null: return 4;
    case Kind::Bool: return 5;
    case Kind::UInt:
    case Kind::NegInt: return 20;
    case Kind::Float: return 24;
    case Kind::String: return v.size() + 2;
    case Kind::Array:
    case Kind::Object: {
        // brackets and a separator per entry
        std::size_t n = 2 + v.size();
        if (v.kind() == Kind::Array) {
            for (const Value& e : v.as_array()) n += estimate_size(e);
        } else {
            for (const Member& m : v.as_object()) n += m.name.size() + 3 + estimate_size(m.value);
        }
        return n;
    }
    }
    return 0;
}

}  // namespace

namespace {

// The compact text of a tree, written straight from the tree (the same bytes as write_value through a
// CompactWriter, without the event bookkeeping).
void compact_value(detail::OutBuffer& out, const Value& v) {
    switch (v.kind()) {
    case Kind::Null: out.put("null", 4); return;
    case Kind::Bool:
        if (v.as_bool())
            out.put("true", 4);
        else
            out.put("false", 5);
        return;
    case Kind::UInt: put_uint(out, v.as_uint()); return;
    case Kind::NegInt: put_int(out, v.as_neg_int()); return;
    case Kind::Float: put_float(out, v.as_float(), ExponentForm::Plain); return;
    case Kind::String: put_quoted(out, v.as_string()); return;
    case Kind::Array: {
        out.put('[');
        bool first = true;
        for (const Value& e : v.as_array()) {
            if (!first) out.put(',');
            first = false;
            compact_value(out, e);
        }
        out.put(']');
        return;
    }
    case Kind::Object: {
        out.put('{');
        bool first = true;
        for (const Member& m : v.as_object()) {
            // separator, name and colon in one go
            char* p = out.room(quoted_room(out, m.name, 4));
            if (!first) *p++ = ',';
            first = false;
            *p++ = '"';
            p = detail::write_escaped(p, m.name);
            *p++ = '"';
            *p++ = ':';
            out.commit(p);
            compact_value(out, m.value);
        }
        out.put('}');
        return;
    }
    }
}

}  // namespace

std::string to_compact(const Value& v) {
    CompactWriter w;
    if (v.kind() == Kind::Array || v.kind() == Kind::Object) w.reserve(estimate_size(v));
    compact_value(w.buffer(), v);
    return w.take();
}

namespace {

// The canonical text of a tree, written straight from the tree: the same bytes as write_value through a
// CanonicalWriter(NonFinite::WriteNull). A tree's members are unique and in byte order, which is UTF-16
// order unless two names differ at a character of U+E000 and up; only objects with such a name are
// re-sorted.
enum class TreeWrite : std::uint8_t { Ok, BadKey, Unsorted };

// `compact_alike` is cleared where the canonical text departs from the compact one (a float, a whole
// number beyond 2^53, members re-sorted).
TreeWrite canonical_value(detail::OutBuffer& out, const Value& v, std::vector<const Member*>& order,
                          bool& compact_alike) {
    switch (v.kind()) {
    case Kind::Null: out.put("null", 4); return TreeWrite::Ok;
    case Kind::Bool:
        if (v.as_bool())
            out.put("true", 4);
        else
            out.put("false", 5);
        return TreeWrite::Ok;
    case Kind::UInt:
    case Kind::NegInt:
    case Kind::Float: {
        if (v.kind() == Kind::Float || (v.kind() == Kind::UInt && v.as_uint() > kLargestExactInteger) ||
            (v.kind() == Kind::NegInt && v.as_neg_int() < -static_cast<std::int64_t>(kLargestExactInteger)))
            compact_alike = false;
        const double f = v.to_f64();
        if (!std::isfinite(f)) {
            out.put("null", 4);
            return TreeWrite::Ok;
        }
        char* p = out.room(detail::kMaxNumberText);
        out.commit(detail::write_ecmascript(p, f));
        return TreeWrite::Ok;
    }
    case Kind::String: put_quoted(out, v.as_string()); return TreeWrite::Ok;
    case Kind::Array: {
        out.put('[');
        bool first = true;
        for (const Value& e : v.as_array()) {
            if (!first) out.put(',');
            first = false;
            if (const TreeWrite r = canonical_value(out, e, order, compact_alike); r != TreeWrite::Ok) return r;
        }
        out.put(']');
        return TreeWrite::Ok;
    }
    case Kind::Object: {
        const auto members = v.as_object();
        bool resort = false;
        for (std::size_t i = 1; i < members.size(); ++i) {
            if (!(members[i - 1].name < members[i].name)) return TreeWrite::Unsorted;  // not a parsed tree
        }
        for (const Member& m : members) {
            for (const char ch : m.name) {
                const unsigned char c = static_cast<unsigned char>(ch);
                if (c >= 0x80) {
                    if (!detail::valid_utf8(m.name)) return TreeWrite::BadKey;
                    if (c >= 0xEE) resort = true;
                    break;
                }
            }
        }
        const std::size_t base = order.size();
        for (const Member& m : members) order.push_back(&m);
        if (resort) {
            compact_alike = false;
            std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(base), order.end(),
                             [](const Member* a, const Member* b) { return compare_utf16(a->name, b->name) < 0; });
        }
        out.put('{');
        for (std::size_t i = base; i < base + members.size(); ++i) {
            const Member& m = *order[i];
            char* p = out.room(quoted_room(out, m.name, 4));
            if (i != base) *p++ = ',';
            *p++ = '"';
            p = detail::write_escaped(p, m.name);
            *p++ = '"';
            *p++ = ':';
            out.commit(p);
            if (const TreeWrite r = canonical_value(out, m.value, order, compact_alike); r != TreeWrite::Ok) return r;
        }
        out.put('}');
        order.resize(base);
        return TreeWrite::Ok;
    }
    }
    return TreeWrite::Ok;
}

}  // namespace

Expected<std::string, std::string> to_canonical(const Value& v, bool* compact_alike) {
    CompactWriter w(v.kind() == Kind::Array || v.kind() == Kind::Object ? estimate_size(v) : 0);
    // The members of the objects open at once, kept by the thread for its next tree (the walk calls out
    // to nothing that could come back here).
    thread_local std::vector<const Member*> order;
    order.clear();
    bool alike = true;
    if (compact_alike != nullptr) *compact_alike = false;
    switch (canonical_value(w.buffer(), v, order, alike)) {
    case TreeWrite::Ok:
        if (compact_alike != nullptr) *compact_alike = alike;
        return w.take();
    case TreeWrite::BadKey: return Unexpected(std::string("invalid UTF-8 key"));
    case TreeWrite::Unsorted: break;
    }
    // A hand-built tree whose members are out of order or repeated: the formatter sorts and merges them.
    CanonicalWriter c(NonFinite::WriteNull);
    write_value(c, v);
    return c.finish();
}

}  // namespace vantarel::json
