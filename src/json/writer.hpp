#pragma once
// JSON writers. All share one event interface so the generic record writers (json/codec.hpp) drive any
// of them:
//   null() boolean(b) integer(i) uinteger(u) floating(f) string(s)
//   begin_array() end_array() begin_object() key(name) end_object()
// Separators and indentation are the writer's business. Every writer starts its buffer at 128 bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/number.hpp"
#include "json/value.hpp"
#include "util/expected.hpp"

namespace vantarel::json {

namespace detail {

// The output of the compact and indented writers: a std::string that is kept filled up to its capacity
// and written through a cursor, so appending a byte is a compare and a store. The string is cut to the
// written length whenever the text is looked at (text(), take()).
class OutBuffer {
public:
    // Room for `room` bytes at first, 128 at least.
    explicit OutBuffer(std::size_t room = 0);
    OutBuffer(OutBuffer&& other) noexcept;
    OutBuffer& operator=(OutBuffer&& other) noexcept;
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;

    // A cursor with room for n bytes; write them, then commit(cursor_after).
    char* room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) grow(n);
        return p_;
    }
    void commit(char* q) { p_ = q; }
    std::size_t available() const { return static_cast<std::size_t>(end_ - p_); }
    void put(char c) {
        if (p_ == end_) grow(1);
        *p_++ = c;
    }
    void put(const char* s, std::size_t n);
    void reserve(std::size_t bytes);
    const std::string& text() const;
    std::string take();

private:
    void grow(std::size_t n);
    mutable std::string s_;
    mutable char* p_ = nullptr;
    mutable char* end_ = nullptr;
};

}  // namespace detail

// No whitespace anywhere; floats in the plain layout (detail::write_float); non-finite floats as null.
class CompactWriter {
public:
    CompactWriter() = default;
    // Starting with room for `bytes` of output (a writer that knows its size: one block).
    explicit CompactWriter(std::size_t bytes) : out_(bytes) {}
    void null() {
        separate();
        out_.put("null", 4);
    }
    void boolean(bool b) {
        separate();
        if (b)
            out_.put("true", 4);
        else
            out_.put("false", 5);
    }
    void integer(std::int64_t i);
    void uinteger(std::uint64_t u);
    void floating(double f);
    void string(std::string_view s);
    void begin_array() {
        separate();
        out_.put('[');
        comma_ = false;
    }
    void end_array() {
        out_.put(']');
        comma_ = true;
    }
    void begin_object() {
        separate();
        out_.put('{');
        comma_ = false;
    }
    void key(std::string_view name);
    void end_object() {
        out_.put('}');
        comma_ = true;
    }
    // A whole value given as its text, taken as it is.
    void value_text(std::string_view text) {
        separate();
        out_.put(text.data(), text.size());
    }

    const std::string& text() const { return out_.text(); }
    std::string take() { return out_.take(); }
    // Room for `bytes` of output at once (large buffers are backed by huge pages where available).
    void reserve(std::size_t bytes) { out_.reserve(bytes); }
    detail::OutBuffer& buffer() { return out_; }  // for writers that add whole values (to_compact)

private:
    void separate() {
        if (comma_) out_.put(',');
        comma_ = true;
    }
    detail::OutBuffer out_;
    bool comma_ = false;  // the next value or key needs a ',' before it
};

// Two spaces per level, one member or element per line, "name": value, empty containers as {} and [],
// no line break after the last byte. The exponent form tells the workspace layout (1e30) from the
// package layout (1e+16). Non-finite floats as null.
class IndentedWriter {
public:
    explicit IndentedWriter(ExponentForm form);
    void null();
    void boolean(bool b);
    void integer(std::int64_t i);
    void uinteger(std::uint64_t u);
    void floating(double f);
    void string(std::string_view s);
    void begin_array();
    void end_array();
    void begin_object();
    void key(std::string_view name);
    void end_object();

    const std::string& text() const { return out_.text(); }
    std::string take() { return out_.take(); }
    // Room for `bytes` of output at once.
    void reserve(std::size_t bytes) { out_.reserve(bytes); }

private:
    void separate();
    void close(char bracket);
    detail::OutBuffer out_;
    ExponentForm form_;
    std::uint32_t depth_ = 0;  // open containers
    bool empty_ = false;       // the innermost container has received nothing yet
    bool after_key_ = false;
};

// What a canonical record writer does with a NaN or infinite float member.
enum class NonFinite : std::uint8_t {
    WriteNull,  // package records: written as null
    Fail,       // workspace records: the write fails with "invalid float value"
};

// RFC 8785 canonical JSON (JCS): members of every object sorted by the UTF-16 code units of their names,
// numbers in ECMAScript form, no whitespace. Objects are assembled one frame per open object and emitted
// sorted when they close. A failure is sticky: later events are ignored and finish() reports it.
class CanonicalWriter {
public:
    explicit CanonicalWriter(NonFinite non_finite = NonFinite::WriteNull);
    void null();
    void boolean(bool b);
    void integer(std::int64_t i);  // through the nearest double, like every number here
    void uinteger(std::uint64_t u);
    void floating(double f);
    void string(std::string_view s);
    void begin_array();
    void end_array();
    void begin_object();
    void key(std::string_view name);
    void end_object();
    // A whole value given as its canonical text (another CanonicalWriter's output or to_canonical's),
    // taken as it is.
    void value_text(std::string_view text);

    // The canonical bytes, or the failure text ("invalid float value", "end_object called before
    // begin_object", ...).
    Expected<std::string, std::string> finish();

    // The formatter's checked events: each reports the failure it makes sticky.
    Expected<void, std::string> end_object_checked();
    Expected<void, std::string> write_f64(double f);
    void write_integer(std::int64_t i);
    void write_unsigned(std::uint64_t u);

private:
    struct Frame;
    // A member name goes to the open object's key buffer, its value to the value buffer.
    Expected<void, std::string> begin_object_key();
    Expected<void, std::string> end_object_key();
    std::string& current();
    void fail(std::string message);
    void separate();
    void value_written();  // a complete value went to the current output
    Expected<void, std::string> enter_member(Frame& frame);
    // The member named `name` begun straight in the output while the object's names come in order;
    // false once one does not, and stop_streaming then moves what was written into the buffers.
    bool stream_key(Frame& frame, std::string_view name);
    void stop_streaming(Frame& frame);

    std::string out_;
    std::vector<Frame*> frames_;  // owned; frames_[0, depth_) are open, the rest are kept for reuse
    std::size_t depth_ = 0;
    std::vector<std::uint8_t> containers_;  // open containers, innermost last: 0 object, 1 array, 2 array with elements
    std::optional<std::string> error_;
    NonFinite non_finite_;

public:
    ~CanonicalWriter();
    CanonicalWriter(const CanonicalWriter&) = delete;
    CanonicalWriter& operator=(const CanonicalWriter&) = delete;
};

// The canonical text of a value that needs none of the canonical writer's own work, written by the
// compact writer: records hand it their members in canonical order (it says it sorts them), and it
// watches that everything else is already canonical as it comes. Names ASCII and strictly increasing in
// each object (maps and trees as records), whole numbers that a double holds exactly, no float; strings
// are escaped alike by both writers. Anything else makes plain() false, and the value is to be written
// again by the CanonicalWriter; while it is true the text is the CanonicalWriter's, byte for byte.
class PlainCanonicalWriter {
public:
    static constexpr bool kSortsMembers = true;
    void null() { w_.null(); }
    void boolean(bool b) { w_.boolean(b); }
    void integer(std::int64_t i) {
        if (i < -kExact || i > kExact) plain_ = false;
        w_.integer(i);
    }
    void uinteger(std::uint64_t u) {
        if (u > static_cast<std::uint64_t>(kExact)) plain_ = false;
        w_.uinteger(u);
    }
    // The two writers' float forms differ: left to the canonical writer.
    void floating(double) { plain_ = false; }
    void string(std::string_view s) { w_.string(s); }
    // Room for `bytes` of output at once.
    void reserve(std::size_t bytes) { w_.reserve(bytes); }
    // A whole value given as its canonical text.
    void value_text(std::string_view text) { w_.value_text(text); }
    void begin_array() { w_.begin_array(); }
    void end_array() { w_.end_array(); }
    void begin_object() {
        last_names_.push_back(std::nullopt);
        w_.begin_object();
    }
    void key(std::string_view name);
    void end_object() {
        if (!last_names_.empty()) last_names_.pop_back();
        w_.end_object();
    }

    bool plain() const { return plain_; }
    std::string take() { return w_.take(); }

private:
    // Below 2^53, where a whole number and its double write the same digits.
    static constexpr auto kExact = static_cast<std::int64_t>(kLargestExactInteger);
    CompactWriter w_;
    // The last name of each open object, innermost last (the names stay the caller's while it writes).
    std::vector<std::optional<std::string_view>> last_names_;
    bool plain_ = true;
};

// Writes a value tree through any writer (objects in the tree's order; the canonical writer re-sorts).
template <class W>
void write_value(W& w, const Value& v) {
    switch (v.kind()) {
    case Kind::Null: w.null(); break;
    case Kind::Bool: w.boolean(v.as_bool()); break;
    case Kind::UInt: w.uinteger(v.as_uint()); break;
    case Kind::NegInt: w.integer(v.as_neg_int()); break;
    case Kind::Float: w.floating(v.as_float()); break;
    case Kind::String: w.string(v.as_string()); break;
    case Kind::Array:
        w.begin_array();
        for (const Value& e : v.as_array()) write_value(w, e);
        w.end_array();
        break;
    case Kind::Object:
        w.begin_object();
        for (const Member& m : v.as_object()) {
            w.key(m.name);
            write_value(w, m.value);
        }
        w.end_object();
        break;
    }
}

std::string to_compact(const Value& v);
// `compact_alike`, when given, tells whether the text is also the tree's compact one (to_compact's
// bytes): members in the tree's order, no float, whole numbers within 2^53.
Expected<std::string, std::string> to_canonical(const Value& v, bool* compact_alike = nullptr);

}  // namespace vantarel::json
