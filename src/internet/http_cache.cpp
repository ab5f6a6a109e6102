#include "internet/http_cache.hpp"

#include <limits>
#include <utility>

#include "error/fatal.hpp"

namespace vantarel::internet {

std::uint64_t HttpCache::take_stamp() {
    if (next_stamp_ == std::numeric_limits<std::uint64_t>::max()) fatal("HTTP cache LRU stamp exhausted");
    return next_stamp_++;
}

// Moves an item behind all others, reusing its order record.
void HttpCache::restamp(std::uint64_t& stamp) {
    auto node = lru_.extract(stamp);
    stamp = take_stamp();
    node.key() = stamp;
    lru_.insert(std::move(node));
}

void HttpCache::add(std::uint64_t bytes) {
    total_bytes_ = total_bytes_ > std::numeric_limits<std::uint64_t>::max() - bytes
                       ? std::numeric_limits<std::uint64_t>::max()
                       : total_bytes_ + bytes;
}

void HttpCache::subtract(std::uint64_t bytes) { total_bytes_ = bytes > total_bytes_ ? 0 : total_bytes_ - bytes; }

void HttpCache::insert_response(std::string_view url, CachedResponse response) {
    if (const auto found = responses_.find(url); found != responses_.end()) {
        lru_.erase(found->second.stamp);
        subtract(found->second.item.length);
        responses_.erase(found);
    }
    if (response.length > kBudgetBytes) return;
    const std::uint64_t stamp = take_stamp();
    const std::uint64_t length = response.length;
    responses_.insert_or_assign(std::string(url), Stamped<CachedResponse>{std::move(response), stamp});
    lru_.emplace(stamp, EntryRef{Kind::Response, std::string(url)});
    add(length);
    evict();
}

std::optional<CachedResponse> HttpCache::get_response(std::string_view url) {
    const auto found = responses_.find(url);
    if (found == responses_.end()) return std::nullopt;
    restamp(found->second.stamp);
    return found->second.item;
}

void HttpCache::insert_body(std::string_view key, SharedBytes bytes, std::uint64_t length) {
    remove_body(key);
    if (length > kBudgetBytes) return;
    const std::uint64_t stamp = take_stamp();
    bodies_.insert_or_assign(std::string(key), Stamped<CachedBody>{CachedBody{std::move(bytes), length}, stamp});
    lru_.emplace(stamp, EntryRef{Kind::Body, std::string(key)});
    add(length);
    evict();
}

std::optional<CachedBody> HttpCache::get_body(std::string_view key) {
    const auto found = bodies_.find(key);
    if (found == bodies_.end()) return std::nullopt;
    restamp(found->second.stamp);
    return found->second.item;
}

void HttpCache::remove_body(std::string_view key) {
    const auto found = bodies_.find(key);
    if (found == bodies_.end()) return;
    lru_.erase(found->second.stamp);
    subtract(found->second.item.length);
    bodies_.erase(found);
}

void HttpCache::evict() {
    while (total_bytes_ > kBudgetBytes) {
        if (lru_.empty()) {
            clear();
            return;
        }
        auto oldest = lru_.extract(lru_.begin());
        const EntryRef& ref = oldest.mapped();
        // A record whose item carries another stamp is stale and only dropped.
        if (ref.kind == Kind::Response) {
            const auto found = responses_.find(ref.key);
            if (found != responses_.end() && found->second.stamp == oldest.key()) {
                subtract(found->second.item.length);
                responses_.erase(found);
            }
        } else {
            const auto found = bodies_.find(ref.key);
            if (found != bodies_.end() && found->second.stamp == oldest.key()) {
                subtract(found->second.item.length);
                bodies_.erase(found);
            }
        }
    }
}

void HttpCache::clear() {
    responses_.clear();
    bodies_.clear();
    lru_.clear();
    total_bytes_ = 0;
}

}  // namespace vantarel::internet
