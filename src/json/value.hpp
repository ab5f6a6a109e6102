#pragma once
// The JSON value tree. A Document owns one arena; Values are 16-byte views into it and are trivially
// copyable, so a parsed tree costs no heap allocation per value. Objects keep their members sorted by
// the names' bytes, each name once (the parser decides what a repeated name means).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantarel::json {

enum class Kind : std::uint8_t { Null, Bool, UInt, NegInt, Float, String, Array, Object };

struct Member;

class Value {
public:
    constexpr Value() = default;
    static Value null() { return Value(); }
    static Value boolean(bool b);
    static Value uinteger(std::uint64_t u);
    static Value neg_integer(std::int64_t i);  // only negative values; 0 and up are UInt
    static Value integer(std::int64_t i);      // picks UInt or NegInt
    static Value floating(double f);
    // The views must point into storage that outlives the value (a Document's arena).
    static Value string(std::string_view s);
    static Value array(std::span<const Value> elements);
    static Value object(std::span<const Member> sorted_unique_members);

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool is_bool() const { return kind_ == Kind::Bool; }
    bool is_number() const { return kind_ == Kind::UInt || kind_ == Kind::NegInt || kind_ == Kind::Float; }
    bool is_integer() const { return kind_ == Kind::UInt || kind_ == Kind::NegInt; }
    bool is_string() const { return kind_ == Kind::String; }
    bool is_array() const { return kind_ == Kind::Array; }
    bool is_object() const { return kind_ == Kind::Object; }

    bool as_bool() const { return u_ != 0; }
    std::uint64_t as_uint() const { return u_; }
    std::int64_t as_neg_int() const { return i_; }
    double as_float() const { return f_; }
    double to_f64() const;  // any number, integers rounded to the nearest double
    std::string_view as_string() const;
    std::span<const Value> as_array() const;
    std::span<const Member> as_object() const;
    std::size_t size() const { return size_; }  // string bytes, elements or members

    // The member named `key` of an object (binary search), or nullptr.
    const Value* find(std::string_view key) const;

private:
    Kind kind_ = Kind::Null;
    std::uint32_t size_ = 0;
    union {
        std::uint64_t u_ = 0;
        std::int64_t i_;
        double f_;
        const char* s_;
        const Value* a_;
        const Member* m_;
    };
};

struct Member {
    std::string_view name;
    Value value;
};

// The small accessors are inline: the parser and the writers call them once per value.
inline Value Value::boolean(bool b) {
    Value v;
    v.kind_ = Kind::Bool;
    v.u_ = b ? 1 : 0;
    return v;
}
inline Value Value::uinteger(std::uint64_t u) {
    Value v;
    v.kind_ = Kind::UInt;
    v.u_ = u;
    return v;
}
inline Value Value::neg_integer(std::int64_t i) {
    Value v;
    v.kind_ = Kind::NegInt;
    v.i_ = i;
    return v;
}
inline Value Value::integer(std::int64_t i) { return i < 0 ? neg_integer(i) : uinteger(static_cast<std::uint64_t>(i)); }
inline Value Value::floating(double f) {
    Value v;
    v.kind_ = Kind::Float;
    v.f_ = f;
    return v;
}
inline Value Value::string(std::string_view s) {
    Value v;
    v.kind_ = Kind::String;
    v.size_ = static_cast<std::uint32_t>(s.size());
    v.s_ = s.data();
    return v;
}
inline Value Value::array(std::span<const Value> elements) {
    Value v;
    v.kind_ = Kind::Array;
    v.size_ = static_cast<std::uint32_t>(elements.size());
    v.a_ = elements.data();
    return v;
}
inline Value Value::object(std::span<const Member> sorted_unique_members) {
    Value v;
    v.kind_ = Kind::Object;
    v.size_ = static_cast<std::uint32_t>(sorted_unique_members.size());
    v.m_ = sorted_unique_members.data();
    return v;
}
inline double Value::to_f64() const {
    switch (kind_) {
    case Kind::UInt: return static_cast<double>(u_);
    case Kind::NegInt: return static_cast<double>(i_);
    case Kind::Float: return f_;
    default: return 0.0;
    }
}
inline std::string_view Value::as_string() const {
    if (kind_ != Kind::String || size_ == 0) return {};
    return std::string_view(s_, size_);
}
inline std::span<const Value> Value::as_array() const {
    if (kind_ != Kind::Array || size_ == 0) return {};
    return std::span<const Value>(a_, size_);
}
inline std::span<const Member> Value::as_object() const {
    if (kind_ != Kind::Object || size_ == 0) return {};
    return std::span<const Member>(m_, size_);
}

// Bump allocator for one tree; released as a whole.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    // A moved-from arena is empty again: what it handed out belongs to the arena it moved into.
    Arena(Arena&& other) noexcept
        : first_(std::move(other.first_)),
          more_(std::move(other.more_)),
          cursor_(std::exchange(other.cursor_, nullptr)),
          left_(std::exchange(other.left_, 0)),
          next_block_(std::exchange(other.next_block_, kFirstBlock)) {}
    Arena& operator=(Arena&& other) noexcept {
        if (this != &other) {
            first_ = std::move(other.first_);
            more_ = std::move(other.more_);
            cursor_ = std::exchange(other.cursor_, nullptr);
            left_ = std::exchange(other.left_, 0);
            next_block_ = std::exchange(other.next_block_, kFirstBlock);
        }
        return *this;
    }

    void* allocate(std::size_t bytes, std::size_t align);
    // Before the first allocation: a first block of about `bytes`, for a tree whose size its maker knows
    // (a few hundred bytes, say, where the first block would otherwise be 4 KiB). Nothing once in use.
    void reserve(std::size_t bytes);
    template <class T>
    T* allocate_array(std::size_t n) {
        return static_cast<T*>(allocate(n * sizeof(T), alignof(T)));
    }
    std::string_view copy(std::string_view s);

private:
    // One block of memory; large blocks go back to a small process-wide cache when released, so that
    // parsing one big document after another does not fault fresh pages in each time.
    struct Block {
        std::byte* data = nullptr;
        std::size_t size = 0;
        Block() = default;
        Block(std::byte* d, std::size_t n) : data(d), size(n) {}
        Block(Block&& o) noexcept : data(o.data), size(o.size) { o.data = nullptr; }
        Block& operator=(Block&& o) noexcept {
            if (this != &o) {
                release();
                data = o.data;
                size = o.size;
                o.data = nullptr;
            }
            return *this;
        }
        ~Block() { release(); }
        void release();
    };
    void add_block(std::byte* data, std::size_t size);

    // The first block's size where no request or reservation sets it; each later block doubles it.
    static constexpr std::size_t kFirstBlock = 4096;
    // Most trees (a row's payload, a small record) fit in their first block: it is held here, and only
    // the blocks after it in a list of their own.
    Block first_;
    std::vector<Block> more_;
    std::byte* cursor_ = nullptr;
    std::size_t left_ = 0;
    std::size_t next_block_ = kFirstBlock;
};

// A value tree with the arena that holds it. Move-only; `clone` makes an independent deep copy.
class Document {
public:
    Document() = default;
    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;

    const Value& root() const { return root_; }
    void set_root(Value v) { root_ = v; }
    Arena& arena() { return arena_; }

    // Deep-copies `v` (which may live in any other document) into this document's arena.
    Value import(const Value& v);
    Document clone() const;

private:
    // Held in place: the values point into its blocks, which stay where they are when it moves.
    Arena arena_;
    Value root_;
};

// Structural equality (numbers compare by kind and value; objects by sorted members).
bool equal(const Value& a, const Value& b);

// An owned JSON value that records hold as a member ("any value, held as a value tree").
// Copyable: copies are deep.
class Tree {
public:
    Tree() = default;
    explicit Tree(Document doc) : doc_(std::move(doc)) {}
    Tree(const Tree& other) : doc_(other.doc_.clone()) {}
    Tree& operator=(const Tree& other) {
        if (this != &other) doc_ = other.doc_.clone();
        return *this;
    }
    Tree(Tree&&) noexcept = default;
    Tree& operator=(Tree&&) noexcept = default;

    const Value& value() const { return doc_.root(); }
    static Tree from(const Value& v) {
        Document d;
        d.set_root(d.import(v));
        return Tree(std::move(d));
    }
    friend bool operator==(const Tree& a, const Tree& b) { return equal(a.value(), b.value()); }

private:
    Document doc_;
};

}  // namespace vantarel::json
