#include "json/value.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace vantarel::json {

const Value* Value::find(std::string_view key) const {
    if (kind_ != Kind::Object) return nullptr;
    const Member* lo = m_;
    std::size_t n = size_;
    while (n > 0) {
        const std::size_t half = n / 2;
        const Member* mid = lo + half;
        const int c = mid->name.compare(key);
        if (c == 0) return &mid->value;
        if (c < 0) {
            lo = mid + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// Released blocks of at least kCachedBlock bytes, up to kCacheLimit bytes in all, kept for the next arenas.
constexpr std::size_t kCachedBlock = std::size_t{64} << 10;
constexpr std::size_t kCacheLimit = std::size_t{64} << 20;

struct BlockCache {
    std::mutex mutex;
    std::vector<std::pair<std::byte*, std::size_t>> blocks;
    std::size_t bytes = 0;
    ~BlockCache() {
        for (auto& b : blocks) std::free(b.first);
    }
};

BlockCache& block_cache() {
    static BlockCache* cache = new BlockCache();  // never destroyed: arenas may be released at exit
    return *cache;
}

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A first request at least this large is given a block of its own size (see Arena::allocate).
constexpr std::size_t kExactFirstBlock = 64;

std::byte* new_block(std::size_t& size) {
    void* p = nullptr;
    if (size >= kHugePage) {
        // Large blocks on 2 MiB boundaries, with transparent huge pages where the system offers them: one
        // page fault per 2 MiB instead of per 4 KiB when the block is first written.
        size = (size + kHugePage - 1) / kHugePage * kHugePage;
        p = std::aligned_alloc(kHugePage, size);
#ifdef MADV_HUGEPAGE
        if (p != nullptr) (void)::madvise(p, size, MADV_HUGEPAGE);
#endif
    } else {
        p = std::malloc(size);
    }
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<std::byte*>(p);
}

// A block of at least `size` bytes: from the cache when one fits, else new. Sets `size` to the block's size.
std::byte* obtain_block(std::size_t& size) {
    if (size >= kCachedBlock) {
        BlockCache& cache = block_cache();
        std::lock_guard lock(cache.mutex);
        for (std::size_t i = cache.blocks.size(); i-- > 0;) {
            if (cache.blocks[i].second >= size && cache.blocks[i].second <= size * 4) {
                std::byte* data = cache.blocks[i].first;
                size = cache.blocks[i].second;
                cache.bytes -= size;
                cache.blocks.erase(cache.blocks.begin() + static_cast<std::ptrdiff_t>(i));
                return data;
            }
        }
    }
    return new_block(size);
}

}  // namespace

void Arena::Block::release() {
    if (data == nullptr) return;
    if (size >= kCachedBlock) {
        BlockCache& cache = block_cache();
        std::lock_guard lock(cache.mutex);
        if (cache.bytes + size <= kCacheLimit) {
            cache.blocks.emplace_back(data, size);
            cache.bytes += size;
            data = nullptr;
            return;
        }
    }
    std::free(data);
    data = nullptr;
}

void* Arena::allocate(std::size_t bytes, std::size_t align) {
    if (bytes == 0) bytes = 1;
    std::size_t pad = (align - (reinterpret_cast<std::uintptr_t>(cursor_) & (align - 1))) & (align - 1);
    if (cursor_ == nullptr || pad + bytes > left_) {
        // An arena's first request of some size gets a block of just that size: a document copied in
        // whole (an import) asks once for all it needs, and a record holding thousands of small copied
        // values should not hold a mostly empty block for each.
        const bool exact = cursor_ == nullptr && bytes >= kExactFirstBlock && bytes < next_block_;
        std::size_t size = exact ? bytes + align : next_block_;
        if (bytes + align > size) size = bytes + align;
        std::byte* data = obtain_block(size);
        add_block(data, size);
        cursor_ = data;
        left_ = size;
        if (!exact && next_block_ < (std::size_t{16} << 20)) next_block_ *= 2;
        pad = (align - (reinterpret_cast<std::uintptr_t>(cursor_) & (align - 1))) & (align - 1);
    }
    std::byte* result = cursor_ + pad;
    cursor_ = result + bytes;
    left_ -= pad + bytes;
    return result;
}

void Arena::reserve(std::size_t bytes) {
    if (cursor_ != nullptr || bytes == 0) return;
    // Room for the padding of aligned requests as well.
    std::size_t size = bytes + alignof(std::max_align_t);
    std::byte* data = obtain_block(size);
    add_block(data, size);
    cursor_ = data;
    left_ = size;
}

void Arena::add_block(std::byte* data, std::size_t size) {
    if (first_.data == nullptr) {
        first_ = Block(data, size);
        return;
    }
    try {
        more_.emplace_back(data, size);
    } catch (...) {
        Block(data, size).release();
        throw;
    }
}

std::string_view Arena::copy(std::string_view s) {
    const std::size_t n = s.size();
    if (n == 0) return {};
    char* p = static_cast<char*>(allocate(n, 1));
    const char* q = s.data();
    // Short texts by overlapping word moves inside both ranges; long ones by memcpy.
    if (n >= 8 && n <= 16) {
        std::uint64_t a, b;
        std::memcpy(&a, q, 8);
        std::memcpy(&b, q + n - 8, 8);
        std::memcpy(p, &a, 8);
        std::memcpy(p + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t a, b;
        std::memcpy(&a, q, 4);
        std::memcpy(&b, q + n - 4, 4);
        std::memcpy(p, &a, 4);
        std::memcpy(p + n - 4, &b, 4);
    } else if (n < 4) {
        p[0] = q[0];
        p[n / 2] = q[n / 2];
        p[n - 1] = q[n - 1];
    } else {
        std::memcpy(p, q, n);
    }
    return std::string_view(p, n);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// The bytes a copy of `v` takes: its arrays, member arrays, names and strings, each array padded as an
// arena may pad it.
std::size_t copied_size(const Value& v) {
    switch (v.kind()) {
    case Kind::String: return v.size();
    case Kind::Array: {
        std::size_t n = v.size() * sizeof(Value) + alignof(Value);
        for (const Value& e : v.as_array()) n += copied_size(e);
        return n;
    }
    case Kind::Object: {
        std::size_t n = v.size() * sizeof(Member) + alignof(Member);
        for (const Member& m : v.as_object()) n += m.name.size() + copied_size(m.value);
        return n;
    }
    default: return 0;
    }
}

// Copies `v` into the space at `cursor`, which holds at least copied_size(v) bytes, and moves the cursor on.
class CopyInto {
public:
    explicit CopyInto(std::byte* cursor) : cursor_(cursor) {}

    Value copy(const Value& v) {
        switch (v.kind()) {
        case Kind::String: return Value::string(text(v.as_string()));
        case Kind::Array: {
            const auto elements = v.as_array();
            if (elements.empty()) return Value::array({});
            Value* out = take<Value>(elements.size());
            for (std::size_t i = 0; i < elements.size(); ++i) out[i] = copy(elements[i]);
            return Value::array(std::span<const Value>(out, elements.size()));
        }
        case Kind::Object: {
            const auto members = v.as_object();
            if (members.empty()) return Value::object({});
            Member* out = take<Member>(members.size());
            for (std::size_t i = 0; i < members.size(); ++i)
                new (&out[i]) Member{text(members[i].name), copy(members[i].value)};
            return Value::object(std::span<const Member>(out, members.size()));
        }
        default: return v;
        }
    }

private:
    template <class T>
    T* take(std::size_t n) {
        const auto at = reinterpret_cast<std::uintptr_t>(cursor_);
        auto* p = reinterpret_cast<T*>((at + alignof(T) - 1) & ~(std::uintptr_t{alignof(T)} - 1));
        cursor_ = reinterpret_cast<std::byte*>(p + n);
        return p;
    }
    std::string_view text(std::string_view s) {
        if (s.empty()) return {};
        char* p = reinterpret_cast<char*>(cursor_);
        std::memcpy(p, s.data(), s.size());
        cursor_ += s.size();
        return std::string_view(p, s.size());
    }

    std::byte* cursor_;
};

}  // namespace

// One request for the whole copy, then a walk that fills it.
Value Document::import(const Value& v) {
    const std::size_t size = copied_size(v);
    if (size == 0) return CopyInto(nullptr).copy(v);
    return CopyInto(static_cast<std::byte*>(arena_.allocate(size, 1))).copy(v);
}

Document Document::clone() const {
    Document d;
    d.set_root(d.import(root_));
    return d;
}

bool equal(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Kind::Null: return true;
    case Kind::Bool: return a.as_bool() == b.as_bool();
    case Kind::UInt: return a.as_uint() == b.as_uint();
    case Kind::NegInt: return a.as_neg_int() == b.as_neg_int();
    case Kind::Float: {
        const double x = a.as_float(), y = b.as_float();
        if (x != x && y != y) return true;  // NaN equals NaN structurally
        return x == y && std::signbit(x) == std::signbit(y);
    }
    case Kind::String: return a.as_string() == b.as_string();
    case Kind::Array: {
        const auto x = a.as_array(), y = b.as_array();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!equal(x[i], y[i])) return false;
        return true;
    }
    case Kind::Object: {
        const auto x = a.as_object(), y = b.as_object();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].name != y[i].name || !equal(x[i].value, y[i].value)) return false;
        return true;
    }
    }
    return false;
}

}  // namespace vantarel::json
