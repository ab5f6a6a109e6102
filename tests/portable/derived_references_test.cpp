// References and identifiers every device derives alike, checked against an independent derivation,
// and the presence rules whose limits sit on exact boundaries.

#include <gtest/gtest.h>

#include "portable/device_presence.hpp"
#include "portable/portable_test_values.hpp"
#include "portable/session_snapshots.hpp"
#include "rules/portable_paths.hpp"
#include "util/time.hpp"

namespace vantarel::portable {
namespace {

using testing::kWorkspace;

// Pins derived device references, session references, avatar colours and placement ids to fixed
// expected text, then probes the name, colour and timestamp rules on each side of their limits.
// The derivations are pure comparisons, so a changed expectation means that ids already derived
// elsewhere would no longer match.
constexpr std::string_view kWorld = "3e9a1c52-7b4d-4f80-9a1e-5c6d7e8f9a0b";

// Lines printed by tests/portable/golden/portable_refs.py, which derives them with hashlib alone.
TEST(DerivedReferences, MatchTheIndependentDerivation) {
    struct Device {
        std::string id, device_ref, session_ref, colour;
    };
    const std::vector<Device> devices = {
        {"0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10", "7e38f0a6988fd7bb58200dc2dd39d1add7330aead432821ede36f9270e1cfa09",
         "80d2cb26fdffa7b787be79d74ebd2c3a6a78409277deba2aeaa71d6863df99c9", "#4F46E5"},
        {"d2a4f7c1-5e3b-4a9d-8c6f-1b2e3d4c5a6f", "c99aec691a098a16e447508910d5318cd75b94dfc38fa864ca1de4c8382112ac",
         "3d4c79b3774098dc305531676e6fd3338bfee2d385f7043c3e5c8c9cfc55ab86", "#15803D"},
    };
    for (const Device& d : devices) {
        EXPECT_EQ(derive_device_ref(kWorkspace, d.id), d.device_ref);
        EXPECT_EQ(derive_session_ref(kWorkspace, d.id, kWorld), d.session_ref);
        EXPECT_EQ(derive_avatar_color(d.id), d.colour);
    }
    EXPECT_EQ(*rules::derive_automatic_placement_id(kWorkspace, "8d3c9a0e-2b1f-5c4d-9e8a-7f6b5c4d3e2a"),
              "85d8d1f5-6c1f-544a-aeac-56ed6272b456");
    // The second argument need not be a UUID: plain text still derives an id.
    EXPECT_EQ(*rules::derive_automatic_placement_id(kWorkspace, "not checked"), "7b60770f-48b9-5cbe-b3d1-b68e26448947");
    // Since plain text passes as the second argument, this refusal comes from the first one, the
    // workspace id.
    auto refused = rules::derive_automatic_placement_id("workspace", "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
}

TEST(PresenceRules, NamesColoursAndRecentTimes) {
    EXPECT_TRUE(validate_device_name(std::string(64, 'n')));
    EXPECT_TRUE(validate_device_name("Laptop \xC3\xA9t\xC3\xA9"));
    // In order: one byte too long, a leading space, a trailing no-break space, empty, a tab, and
    // the control character U+0085. The last literal is split because a hex escape would otherwise
    // take the "b" as another digit.
    for (const std::string& bad :
         {std::string(65, 'n'), std::string(" Desk"), std::string("Desk\xC2\xA0"), std::string(""), std::string("a\tb"),
          std::string("a\xC2\x85"
                      "b")})
        EXPECT_EQ(validate_device_name(bad).error().kind(), ErrorKind::InvalidPreferences) << bad;
    EXPECT_TRUE(validate_avatar_color("#0F766E"));
    // Lower-case digits, no hash sign, five digits, seven digits, and a letter outside
    // hexadecimal.
    for (const char* bad : {"#0f766e", "0F766E", "#0F766", "#0F766EE", "#0G766E"})
        EXPECT_EQ(validate_avatar_color(bad).error().kind(), ErrorKind::InvalidPreferences) << bad;
    const std::int64_t now = *util::parse_rfc3339_millis("2026-03-01T09:15:00.000Z");
    // 09:20:00.000 is exactly 300,000 ms after now and still passes; one millisecond more is
    // refused.
    EXPECT_EQ(*parse_recent_timestamp("2026-03-01T09:20:00.000Z", now), now + 300'000);
    EXPECT_FALSE(parse_recent_timestamp("2026-03-01T09:20:00.001Z", now));
    EXPECT_TRUE(parse_recent_timestamp("2026-03-01 09:15:00Z", now));
    EXPECT_FALSE(parse_recent_timestamp("yesterday", now));
}

}  // namespace
}  // namespace vantarel::portable
