// The HTTP cache: one budget and one recency order over responses and bodies, replacement by key,
// and buffers that outlive their items. Lengths are given apart from the buffers, so budget-sized
// items need no budget-sized memory.

#include <gtest/gtest.h>

#include <functional>

#include "internet/http_cache.hpp"

namespace vantarel::internet {
namespace {

constexpr std::uint64_t kBudget = HttpCache::kBudgetBytes;

SharedBytes bytes(std::string_view text) {
    return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

WorldDocument response(std::uint64_t length, std::string etag = "\"e\"") {
    WorldDocument r;
    r.url = "https://site.test/world.json";
    r.etag = std::move(etag);
    r.body = bytes("doc");
    r.length = length;
    return r;
}

// The cache counts exactly `held` bytes: a probe that fills the rest of the budget evicts nothing
// (`all_kept` finds every stored item still there), and one byte more evicts something.
void expect_counted(HttpCache& cache, std::uint64_t held, const std::function<bool(HttpCache&)>& all_kept) {
    cache.insert_body("probe", bytes("p"), kBudget - held);
    EXPECT_TRUE(cache.get_body("probe") && all_kept(cache)) << "more than " << held << " bytes counted";
    if (held == 0) return;
    cache.insert_body("probe", bytes("p"), kBudget - held + 1);
    EXPECT_FALSE(cache.get_body("probe") && all_kept(cache)) << "fewer than " << held << " bytes counted";
}

const auto kNothingElse = [](HttpCache&) { return true; };

TEST(HttpCache, ABodyOfExactlyTheBudgetEvictsEverythingElseAndOneByteMoreIsNotKept) {
    HttpCache cache;
    cache.insert_body("a", bytes("a"), 10);
    cache.insert_response("https://site.test/", response(20));
    cache.insert_body("big", bytes("x"), kBudget);
    EXPECT_TRUE(cache.get_body("big"));
    EXPECT_FALSE(cache.get_body("a"));
    EXPECT_FALSE(cache.get_response("https://site.test/"));
    expect_counted(cache, kBudget, [](HttpCache& c) { return c.get_body("big").has_value(); });
    cache.insert_body("big", bytes("x"), kBudget);

    cache.insert_body("big", bytes("y"), kBudget + 1);
    EXPECT_FALSE(cache.get_body("big")) << "the old body for the key stays removed";
    cache.insert_response("https://site.test/", response(10));
    cache.insert_response("https://site.test/", response(kBudget + 1));
    EXPECT_FALSE(cache.get_response("https://site.test/"));
    // Nothing refused or replaced is still counted.
    cache.remove_body("probe");
    expect_counted(cache, 0, kNothingElse);
}

TEST(HttpCache, StoringUnderAStoredKeyReplacesTheItemAndItsSize) {
    HttpCache cache;
    cache.insert_body("k", bytes("old"), 300);
    cache.insert_body("k", bytes("new"), 7);
    const auto body = cache.get_body("k");
    ASSERT_TRUE(body);
    EXPECT_EQ(*body->bytes, std::vector<std::uint8_t>({'n', 'e', 'w'}));
    EXPECT_EQ(body->length, 7u);
    cache.insert_response("u", response(100, "\"1\""));
    cache.insert_response("u", response(40, "\"2\""));
    EXPECT_EQ(cache.get_response("u")->etag, "\"2\"");
    expect_counted(cache, 47, [](HttpCache& c) { return c.get_body("k") && c.get_response("u"); });
}

TEST(HttpCache, AHitMovesTheItemBehindAllOthers) {
    HttpCache cache;
    const std::uint64_t quarter = kBudget / 4;
    cache.insert_body("first", bytes("1"), quarter);
    cache.insert_response("second", response(quarter));
    cache.insert_body("third", bytes("3"), quarter);
    cache.insert_body("fourth", bytes("4"), quarter);
    ASSERT_TRUE(cache.get_body("first"));
    cache.insert_body("fifth", bytes("5"), quarter);  // over the budget by one quarter
    EXPECT_TRUE(cache.get_body("first"));
    EXPECT_FALSE(cache.get_response("second")) << "the oldest item not hit since goes";
    EXPECT_TRUE(cache.get_body("third"));
    cache.insert_body("sixth", bytes("6"), quarter);
    EXPECT_FALSE(cache.get_body("fourth"));
    EXPECT_TRUE(cache.get_body("fifth"));
}

TEST(HttpCache, AResponseAndABodyUnderEqualKeysAreIndependent) {
    HttpCache cache;
    cache.insert_response("same", response(5));
    cache.insert_body("same", bytes("b"), 3);
    cache.remove_body("same");
    EXPECT_TRUE(cache.get_response("same"));
    EXPECT_FALSE(cache.get_body("same"));
    cache.remove_body("never stored");
    expect_counted(cache, 5, [](HttpCache& c) { return c.get_response("same").has_value(); });
}

TEST(HttpCache, MissesChangeNothingAndTheOrderHoldsAfterClear) {
    HttpCache cache;
    const std::uint64_t half = kBudget / 2;
    cache.insert_body("a", bytes("a"), half);
    cache.insert_body("b", bytes("b"), half);
    // Misses (a response under a body's key among them) leave "a" the least recently used.
    EXPECT_FALSE(cache.get_body("x"));
    EXPECT_FALSE(cache.get_response("a"));
    cache.insert_body("c", bytes("c"), 1);
    EXPECT_FALSE(cache.get_body("a"));
    EXPECT_TRUE(cache.get_body("b"));

    const auto held = cache.get_body("b");
    cache.clear();
    EXPECT_FALSE(cache.get_body("b"));
    EXPECT_EQ(*held->bytes, std::vector<std::uint8_t>{'b'}) << "a handed-out buffer outlives the cache's copy";
    // Items stored after the clear are ordered as before it: a hit moves one behind the other.
    cache.insert_body("d", bytes("d"), half);
    cache.insert_body("e", bytes("e"), half);
    ASSERT_TRUE(cache.get_body("d"));
    cache.insert_body("f", bytes("f"), 1);
    EXPECT_TRUE(cache.get_body("d"));
    EXPECT_FALSE(cache.get_body("e"));
}

}  // namespace
}  // namespace vantarel::internet
