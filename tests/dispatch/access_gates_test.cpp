/*
 * Checks the small state objects and guards that commands pass before they touch local data. The
 * guard tests change the fixture's fake remote world or take its access gate, call a guard
 * directly without the dispatcher, and look at the refusal or at the hold that comes back.
 */
#include <gtest/gtest.h>

#include "dispatch/access_gates.hpp"
#include "dispatch/guards.hpp"
#include "dispatch/workspace_selections.hpp"
#include "dispatch_test_support.hpp"

namespace vantarel::dispatch::testing {
namespace {

TEST(WorldLoadGate, OpensOnceAndRemembersTheLastWorld) {
    WorldLoadGate gate;
    EXPECT_FALSE(gate.delivered());
    gate.open();
    EXPECT_TRUE(gate.delivered());
    EXPECT_EQ(gate.last_world(), std::nullopt);  // opening without a world keeps the slot as it was
    gate.open("w1");
    gate.open("w2");
    EXPECT_EQ(gate.last_world(), "w2");
    gate.open();
    EXPECT_EQ(gate.last_world(), "w2");
}

class GuardTest : public DispatchTest {};

// Sets up three obstacles at once: a load in progress, the gate held exclusively and no local
// state. Only the internet world's answer may come out, which fixes the order of the checks.
TEST_F(GuardTest, LocalAccessGuardChecksTheInternetWorldBeforeEverythingElse) {
    remote->loads = 1;
    auto exclusive = states.local_access->exclusive();
    states.local_state.reset();
    // A load waiting for or holding exclusive access counts as an internet world, not as a busy gate.
    auto refused = local_access_guard(states);
    ASSERT_FALSE(refused.has_value());
    ASSERT_NE(refused.error().record(), nullptr);
    EXPECT_EQ(refused.error().json(), kBlockedByInternetWorld);
}

TEST_F(GuardTest, LocalAccessGuardHoldsTheGateShared) {
    {
        auto access = local_access_guard(states);
        ASSERT_TRUE(access.has_value());
        EXPECT_EQ(access->state, states.local_state);
        // The returned access owns the shared hold, so the count falls back to zero when it leaves
        // this scope.
        EXPECT_EQ(states.local_access->shared_holders(), 1u);
    }
    EXPECT_EQ(states.local_access->shared_holders(), 0u);
}

// The preference guard succeeds in all three situations; only the hold differs. It is missing
// beside an internet world or a busy gate, and present and held otherwise.
TEST_F(GuardTest, PreferenceGuardNeverRefusesForTheInternetWorldOrABusyGate) {
    remote->slot = InternetSessionSlot::Open;
    auto beside_internet = preference_state_guard(states);
    ASSERT_TRUE(beside_internet.has_value());
    EXPECT_FALSE(beside_internet->hold.has_value());

    // Back to no session, so that the next missing hold can only come from the gate.
    remote->slot = InternetSessionSlot::Empty;
    {
        auto exclusive = states.local_access->exclusive();
        auto busy = preference_state_guard(states);
        ASSERT_TRUE(busy.has_value());
        EXPECT_FALSE(busy->hold.has_value());
    }
    auto normal = preference_state_guard(states);
    ASSERT_TRUE(normal.has_value());
    ASSERT_TRUE(normal->hold.has_value());
    EXPECT_TRUE(normal->hold->held());
}

TEST(WorkspaceSelectionState, TakesAChoiceOnce) {
    WorkspaceSelectionState selections;
    selections.add("a", {"/tmp/a", std::nullopt, true, false});
    selections.add("b", {"/tmp/b", std::nullopt, false, false});
    auto a = selections.take("a");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->folder, "/tmp/a");
    EXPECT_FALSE(selections.take("a").has_value());
    EXPECT_EQ(selections.size(), 1u);
}

}  // namespace
}  // namespace vantarel::dispatch::testing
