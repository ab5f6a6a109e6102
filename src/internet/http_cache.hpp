#pragma once
// Recently fetched world documents (by address) and package files (by declared digest) in memory, under
// one byte budget and one least-recently-used order. Bodies are shared buffers: nothing is copied in or
// out, and a caller keeps a body it was handed after the cache dropped it. The cache checks nothing
// against its keys (the fetches do) and has no notion of time.
//
// Not synchronised: its owner holds one lock around every call, the hits included (they reorder).

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantarel::internet {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A published world document as fetched: the address that delivered it (after redirects, or the
// linked document's for a page that links to it), which its relative file addresses resolve against.
struct WorldDocument {
    std::chrono::steady_clock::time_point fetched_at;
    std::string url;
    std::optional<std::string> etag;
    SharedBytes body;
    std::uint64_t length = 0;
};

struct CachedBody {
    SharedBytes bytes;
    std::uint64_t length = 0;
};

class HttpCache {
public:
    static constexpr std::uint64_t kBudgetBytes = 134'217'728;

    // Replaces any response for the address; one larger than the budget is not kept (the old one
    // stays removed).
    void insert_response(std::string_view url, WorldDocument response);
    // A copy sharing the body; a hit becomes the most recently used item.
    std::optional<WorldDocument> get_response(std::string_view url);
    void insert_body(std::string_view key, SharedBytes bytes, std::uint64_t length);
    std::optional<CachedBody> get_body(std::string_view key);
    void remove_body(std::string_view key);
    void clear();

private:
    enum class Kind : std::uint8_t { Response, Body };
    struct EntryRef {
        std::uint64_t stamp;
        Kind kind;
        std::string key;
    };
    // Every new stamp is larger than all before it, so the records ordered by stamp are simply the
    // records in the order they were stamped: a list with the least recently used item first, where a
    // hit moves its record to the end without allocating.
    using Order = std::list<EntryRef>;
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    template <class T>
    struct Stamped {
        T item;
        Order::iterator record;
    };
    template <class T>
    using Table = std::unordered_map<std::string, Stamped<T>, KeyHash, std::equal_to<>>;

    std::uint64_t take_stamp();
    Order::iterator add_record(Kind kind, std::string_view key);
    void restamp(Order::iterator record);
    void add(std::uint64_t bytes);
    void subtract(std::uint64_t bytes);
    void evict();

    Table<WorldDocument> responses_;
    Table<CachedBody> bodies_;
    Order lru_;
    std::uint64_t next_stamp_ = 0;
    std::uint64_t total_bytes_ = 0;
};

}  // namespace vantarel::internet
