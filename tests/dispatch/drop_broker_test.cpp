// The drop broker with a clock the test moves: what the subscriber hears, how long drops wait, how many
// wait at once, and what replacing or ending the subscription does to them.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/drop_broker.hpp"
#include "support/fake_host.hpp"

namespace vantarel::dispatch {
namespace {

using namespace std::chrono_literals;

// Full messages as the page receives them, compared character by character, so the order of the
// keys counts too.
const std::string kUnavailable =
    R"({"kind":"rejected","error":{"code":"unsupported","message":"Dragging from the file manager is not available in this window.","retryable":false}})";
const std::string kTwoItems =
    R"({"kind":"rejected","error":{"code":"validation","message":"Drag one folder or one file at a time from the file manager.","retryable":false}})";

// Holds a broker, its clock and one channel that is not subscribed yet; each test subscribes it
// when needed. Time stands still unless a test adds to `now`, so limits are checked exactly and
// without sleeping.
class DropBrokerTest : public ::testing::Test {
protected:
    // The id announced by the last "dropped" message on `channel`, after checking its form.
    static std::string last_drop_id(const FakeChannel& channel) {
        // Needs at least one message on the channel, since `back` on an empty list is undefined.
        const std::string last = channel.messages().back();
        const std::string head = R"({"kind":"dropped","dropId":")";
        EXPECT_TRUE(last.starts_with(head)) << last;
        // 36 is the length of a UUID in text form. Index 14 follows 8 digits, a hyphen, 4 digits
        // and another hyphen, and holds the version, here 4 for a random one.
        const std::string id = last.substr(head.size(), 36);
        EXPECT_EQ(id[14], '4');
        // The rest must match to the end. The whole number 40 appears as 40.0, so coordinates are
        // written as floating point.
        EXPECT_EQ(last.substr(head.size() + 36), R"(","clientX":12.5,"clientY":40.0})");
        return id;
    }

    // Uses the coordinates that `last_drop_id` expects, and needs `channel` to be the current
    // subscriber, or there is no message to read the id from.
    std::string drop(const std::string& path = "/home/user/Photos") {
        EXPECT_TRUE(broker.deliver({path}, 12.5, 40));
        return last_drop_id(*channel);
    }

    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    // The clock reads `now` through `this`, so the member is declared first and is set before the
    // broker exists.
    ExternalDropBroker broker{[this] { return now; }};
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
};

TEST_F(DropBrokerTest, ADropWaitsSixtySecondsAndIsHandedOverOnce) {
    ASSERT_TRUE(broker.subscribe(channel));
    const std::string kept = drop();
    const std::string late = drop("/home/user/Music");
    now += 59s;
    auto taken = broker.take(kept);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->path, "/home/user/Photos");
    EXPECT_EQ(broker.take(kept).error().kind(), ErrorKind::ExternalDropExpired);  // gone once taken

    now += 2s;  // 61 s after the drop
    EXPECT_EQ(broker.take(late).error().kind(), ErrorKind::ExternalDropExpired);
}

// The limit itself still counts as in time: at an age of exactly 60 s the drop is handed over, one
// nanosecond later it is gone.
TEST_F(DropBrokerTest, ExpiryIsExactlyAtSixtySeconds) {
    ASSERT_TRUE(broker.subscribe(channel));
    const std::string at_limit = drop();
    const std::string past_limit = drop();
    now += 60s;
    EXPECT_TRUE(broker.take(at_limit));
    now += 1ns;
    EXPECT_FALSE(broker.take(past_limit));
}

TEST_F(DropBrokerTest, SeventeenDropsKeepTheLastSixteen) {
    ASSERT_TRUE(broker.subscribe(channel));
    std::vector<std::string> ids;
    for (int i = 0; i < 17; ++i) {
        ids.push_back(drop("/drop/" + std::to_string(i)));
        // Gives each drop its own time, so it is clear which one is the oldest.
        now += 1ms;
    }
    EXPECT_EQ(broker.pending_count(), 16u);
    // With 17 drops and room for 16, only "/drop/0" has to go; the second and the last are still
    // there.
    EXPECT_FALSE(broker.take(ids.front()));
    EXPECT_EQ(broker.take(ids[1])->path, "/drop/1");
    EXPECT_EQ(broker.take(ids.back())->path, "/drop/16");
}

TEST_F(DropBrokerTest, WithoutASubscriberNothingIsKept) {
    // The delivery counts as a success although nobody hears of it, so the caller cannot tell from
    // the result that the drop was lost.
    EXPECT_TRUE(broker.deliver({"/home/user/a"}, 1, 2));
    EXPECT_EQ(broker.pending_count(), 0u);
    EXPECT_TRUE(channel->messages().empty());
}

TEST_F(DropBrokerTest, ZeroOrSeveralItemsAreRejectedAndNothingIsStored) {
    ASSERT_TRUE(broker.subscribe(channel));
    for (std::vector<std::filesystem::path> paths :
         {std::vector<std::filesystem::path>{}, std::vector<std::filesystem::path>{"/a", "/b"}}) {
        auto delivered = broker.deliver(paths, 1, 2);
        // Must stop the test on a success, because `error()` may be read only from a failed
        // result.
        ASSERT_FALSE(delivered);
        EXPECT_EQ(delivered.error().kind(), ErrorKind::InvalidExternalDrop);
        EXPECT_EQ(channel->messages().back(), kTwoItems);
    }
    EXPECT_EQ(broker.pending_count(), 0u);
}

TEST_F(DropBrokerTest, ASecondSubscriptionReplacesTheFirstSilently) {
    auto first_id = broker.subscribe(channel);
    auto second = std::make_shared<FakeChannel>();
    auto second_id = broker.subscribe(second);
    ASSERT_TRUE(first_id && second_id);
    EXPECT_NE(*first_id, *second_id);
    EXPECT_EQ((*second_id)[14], '4');

    EXPECT_TRUE(broker.deliver({"/x"}, 1, 2));
    EXPECT_TRUE(channel->messages().empty());
    ASSERT_EQ(second->messages().size(), 1u);

    // An unsubscribe can arrive after its subscription was replaced. Matching the id keeps it from
    // ending the newer one and losing that one's drops.
    broker.unsubscribe(*first_id);  // the old id changes nothing
    EXPECT_EQ(broker.subscriber(), second);
    EXPECT_EQ(broker.pending_count(), 1u);
    broker.unsubscribe(*second_id);  // the current one forgets every pending drop
    EXPECT_EQ(broker.subscriber(), nullptr);
    EXPECT_EQ(broker.pending_count(), 0u);
}

// Being unavailable is a lasting state of the broker: subscribing still succeeds, and the new
// channel gets the message at once.
TEST_F(DropBrokerTest, UnavailableTellsTheSubscriberNowAndEveryLaterOne) {
    ASSERT_TRUE(broker.subscribe(channel));
    broker.mark_unavailable();
    EXPECT_EQ(channel->messages(), std::vector<std::string>{kUnavailable});
    auto later = std::make_shared<FakeChannel>();
    ASSERT_TRUE(broker.subscribe(later));
    EXPECT_EQ(later->messages(), std::vector<std::string>{kUnavailable});
}

TEST_F(DropBrokerTest, ABusyRegistrationPutsItsDropBackWithItsAge) {
    ASSERT_TRUE(broker.subscribe(channel));
    const std::string id = drop();
    now += 30s;
    auto taken = broker.take(id);
    ASSERT_TRUE(taken);
    // The drop keeps its first time: 30 s before this and 29 s after make 59 s, still within the
    // limit.
    broker.put_back(id, *taken);
    now += 29s;
    EXPECT_TRUE(broker.take(id));  // 59 s after the drop

    const std::string old = drop();
    auto again = broker.take(old);
    ASSERT_TRUE(again);
    // This is the stricter half: the drop was taken at once and comes back after 61 s. If putting
    // it back started a new 60 s, the last `take` would succeed.
    now += 61s;
    broker.put_back(old, *again);  // too old to come back
    EXPECT_FALSE(broker.take(old));
}

TEST_F(DropBrokerTest, DiscardForgetsOneDropAndUnknownIdsAreNoFailure) {
    ASSERT_TRUE(broker.subscribe(channel));
    const std::string a = drop();
    const std::string b = drop();
    broker.discard(a);
    // An id that was never given out is ignored and leaves the other drop in place.
    broker.discard("never-issued");
    EXPECT_FALSE(broker.take(a));
    EXPECT_TRUE(broker.take(b));
}

}  // namespace
}  // namespace vantarel::dispatch
