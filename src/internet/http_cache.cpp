/*
 * Keeps responses and bodies in two tables whose items share one usage list and one byte count.
 * Each table item holds an iterator to its list record, and each record names the table and key of
 * its item, so either can be found from the other. An insertion removes the old item, adds the new
 * one at the end of the list and then evicts from the front until the total fits the budget.
 */
#include "internet/http_cache.hpp"

#include <limits>
#include <utility>

#include "error/fatal.hpp"

namespace vantarel::internet {

std::uint64_t HttpCache::take_stamp() {
    // Wrapping round would give a new record a smaller stamp than the older ones and break the
    // order.
    if (next_stamp_ == std::numeric_limits<std::uint64_t>::max()) fatal("HTTP cache LRU stamp exhausted");
    return next_stamp_++;
}

HttpCache::Order::iterator HttpCache::add_record(Kind kind, std::string_view key) {
    const std::uint64_t stamp = take_stamp();
    return lru_.insert(lru_.end(), EntryRef{stamp, kind, std::string(key)});
}

// Moves an item behind all others, reusing its order record.
void HttpCache::restamp(Order::iterator record) {
    record->stamp = take_stamp();
    // Splicing relinks the node without moving it, so the iterator stored in the table stays
    // valid.
    lru_.splice(lru_.end(), lru_, record);
}

void HttpCache::add(std::uint64_t bytes) {
    total_bytes_ = total_bytes_ > std::numeric_limits<std::uint64_t>::max() - bytes
                       ? std::numeric_limits<std::uint64_t>::max()
                       : total_bytes_ + bytes;
}

// Stops at zero: 5 minus 8 would otherwise wrap to a huge total and make the next eviction empty
// the cache.
void HttpCache::subtract(std::uint64_t bytes) { total_bytes_ = bytes > total_bytes_ ? 0 : total_bytes_ - bytes; }

void HttpCache::insert_response(std::string_view url, WorldDocument response) {
    if (const auto found = responses_.find(url); found != responses_.end()) {
        // The list record goes first, because its iterator is stored in the table item that is
        // erased below.
        lru_.erase(found->second.record);
        subtract(found->second.item.length);
        responses_.erase(found);
    }
    if (response.length > kBudgetBytes) return;
    // Read before the response is moved into the table.
    const std::uint64_t length = response.length;
    const auto record = add_record(Kind::Response, url);
    responses_.insert_or_assign(std::string(url), Stamped<WorldDocument>{std::move(response), record});
    add(length);
    // The new item is last in line and fits the budget alone, so eviction ends before reaching it.
    // With 130,000,000 bytes held and 10,000,000 added, the oldest items go until at most
    // 134,217,728 remain.
    evict();
}

std::optional<WorldDocument> HttpCache::get_response(std::string_view url) {
    const auto found = responses_.find(url);
    if (found == responses_.end()) return std::nullopt;
    restamp(found->second.record);
    return found->second.item;
}

void HttpCache::insert_body(std::string_view key, SharedBytes bytes, std::uint64_t length) {
    remove_body(key);
    if (length > kBudgetBytes) return;
    const auto record = add_record(Kind::Body, key);
    bodies_.insert_or_assign(std::string(key), Stamped<CachedBody>{CachedBody{std::move(bytes), length}, record});
    add(length);
    evict();
}

std::optional<CachedBody> HttpCache::get_body(std::string_view key) {
    const auto found = bodies_.find(key);
    if (found == bodies_.end()) return std::nullopt;
    restamp(found->second.record);
    return found->second.item;
}

void HttpCache::remove_body(std::string_view key) {
    const auto found = bodies_.find(key);
    if (found == bodies_.end()) return;
    lru_.erase(found->second.record);
    subtract(found->second.item.length);
    bodies_.erase(found);
}

void HttpCache::evict() {
    while (total_bytes_ > kBudgetBytes) {
        if (lru_.empty()) {
            // With no record left to evict, only a reset of the total can end the loop.
            clear();
            return;
        }
        // A reference into the list, so the record may be popped only after its key was used. The
        // lookups need no check for a miss because every record has its table item.
        const EntryRef& oldest = lru_.front();
        if (oldest.kind == Kind::Response) {
            const auto found = responses_.find(oldest.key);
            subtract(found->second.item.length);
            responses_.erase(found);
        } else {
            const auto found = bodies_.find(oldest.key);
            subtract(found->second.item.length);
            bodies_.erase(found);
        }
        lru_.pop_front();
    }
}

void HttpCache::clear() {
    responses_.clear();
    bodies_.clear();
    lru_.clear();
    total_bytes_ = 0;
}

}  // namespace vantarel::internet
