// The checks every change envelope passes, its integrity digest, vector clock dominance and the order of
// entity versions.

#include "portable/envelope_checks.hpp"

#include <gtest/gtest.h>

#include "json/parse.hpp"
#include "portable/portable_test_values.hpp"
#include "util/hex.hpp"

namespace vantarel::portable {
namespace {

using testing::kDevice;
using testing::kWorkspace;

namespace ws = records::workspace;

// Builds one valid, sealed change envelope and bends it one rule at a time to see which changes
// validation refuses. Sealing computes the digest over the envelope and stores it in the envelope
// itself, so it has to come after the last edit. Further tests settle what the digest depends on,
// when one vector clock dominates another, and how versions of an entity are ordered. The last two
// work on plain values and need no envelope.
constexpr std::string_view kOther = "1b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10";

// The text must be valid JSON, since the parse result is dereferenced unchecked.
json::Tree payload(std::string_view text) { return json::Tree(*json::parse(text)); }

// Can run again on an envelope that is already sealed, because the digest does not depend on the
// stored digest.
void seal(ws::ChangeEnvelope& envelope) {
    envelope.integrity_sha256 = util::hex_lower(util::ByteView(*envelope_integrity_digest(envelope)));
}

ws::ChangeEnvelope envelope() {
    ws::ChangeEnvelope e;
    e.format = std::string(ws::kChangeEnvelopeFormat);
    e.schema_version = 1;
    e.protocol_version = 1;
    e.workspace_id = std::string(kWorkspace);
    e.operation_id = "2c1d0e9f-8a7b-4c6d-9e5f-4a3b2c1d0e9f";
    e.device_id = std::string(kDevice);
    // Must equal this device's own entry in the vector clock below, here 3 in both places.
    e.sequence = 3;
    e.lamport_clock = 9;
    e.vector_clock = {{std::string(kDevice), 3}, {std::string(kOther), 5}};
    e.created_at = "2026-03-01T09:15:00.250Z";
    // One mutation of each kind: an upsert has to carry a payload and a tombstone must not have
    // one.
    e.mutations = {ws::EntityMutation{ws::MutationKind::Upsert, "room", "r1", payload(R"({"b":1,"a":[true,null]})")},
                   ws::EntityMutation{ws::MutationKind::Tombstone, "box", "b1", std::nullopt}};
    seal(e);
    return e;
}

TEST(ValidateChangeEnvelope, EachRuleInItsPlace) {
    using Kind = ErrorKind;
    struct Case {
        std::string name;
        std::function<void(ws::ChangeEnvelope&)> change;
        std::optional<Kind> expected;
        // Recomputes the digest after the change, so that a refusal comes from the rule under test
        // and not from a stale digest. The cases about the digest itself turn this off.
        bool reseal = true;
    };
    const auto mutations = [](std::size_t n) {
        return std::vector<ws::EntityMutation>(
            n, ws::EntityMutation{ws::MutationKind::Tombstone, "box", "b", std::nullopt});
    };
    const std::uint64_t two63 = std::uint64_t{1} << 63;
    const std::vector<Case> cases = {
        {"valid", [](auto&) {}, std::nullopt},
        {"another format", [](auto& e) { e.format = "vantarel.workspace-changes"; }, Kind::InvalidWorkspaceMetadata},
        {"schema 2", [](auto& e) { e.schema_version = 2; }, Kind::InvalidWorkspaceMetadata},
        {"protocol 0", [](auto& e) { e.protocol_version = 0; }, Kind::InvalidWorkspaceMetadata},
        {"another workspace", [](auto& e) { e.workspace_id = std::string(kOther); }, Kind::InvalidWorkspaceMetadata},
        {"sequence 0",
         [](auto& e) {
             // The own clock entry follows the sequence, so the two still agree and zero is the
             // only thing wrong.
             e.sequence = 0;
             e.vector_clock[std::string(kDevice)] = 0;
         },
         Kind::InvalidWorkspaceMetadata},
        {"lamport 2^63", [two63](auto& e) { e.lamport_clock = two63; }, Kind::InvalidWorkspaceMetadata},
        // Counters stay exact in every reader of the digest: 2^53 - 1 at most.
        {"lamport 2^53 - 1", [](auto& e) { e.lamport_clock = (std::uint64_t{1} << 53) - 1; }, std::nullopt},
        {"lamport 2^53", [](auto& e) { e.lamport_clock = std::uint64_t{1} << 53; }, Kind::InvalidWorkspaceMetadata},
        {"sequence 2^53",
         [](auto& e) {
             // Again both counters move together; otherwise the mismatch would be refused whatever
             // the upper limit.
             e.sequence = std::uint64_t{1} << 53;
             e.vector_clock[std::string(kDevice)] = e.sequence;
         },
         Kind::InvalidWorkspaceMetadata},
        {"clock counter 2^53", [](auto& e) { e.vector_clock[std::string(kOther)] = std::uint64_t{1} << 53; },
         Kind::InvalidWorkspaceMetadata},
        {"own device missing from the clock", [](auto& e) { e.vector_clock.erase(std::string(kDevice)); },
         Kind::InvalidWorkspaceMetadata},
        {"own counter differs", [](auto& e) { e.vector_clock[std::string(kDevice)] = 4; },
         Kind::InvalidWorkspaceMetadata},
        {"129 clock entries",
         [](auto& e) {
             for (int i = 0; i < 128; ++i) e.vector_clock["d" + std::to_string(i)] = 1;
         },
         Kind::InvalidWorkspaceMetadata},
        {"no mutations", [](auto& e) { e.mutations.clear(); }, Kind::InvalidWorkspaceMetadata},
        {"512 mutations", [&](auto& e) { e.mutations = mutations(512); }, std::nullopt},
        {"513 mutations", [&](auto& e) { e.mutations = mutations(513); }, Kind::InvalidWorkspaceMetadata},
        {"bad time", [](auto& e) { e.created_at = "2026-03-01"; }, Kind::InvalidWorkspaceMetadata},
        {"upper-case operation id", [](auto& e) { e.operation_id = "2C1D0E9F-8A7B-4C6D-9E5F-4A3B2C1D0E9F"; },
         Kind::InvalidWorkspaceMetadata},
        {"clock key not an id", [](auto& e) { e.vector_clock["device"] = 1; }, Kind::InvalidWorkspaceMetadata},
        {"clock counter 2^63", [two63](auto& e) { e.vector_clock[std::string(kOther)] = two63; },
         Kind::InvalidWorkspaceMetadata},
        {"entity id of 128 bytes",
         [](auto& e) {
             e.mutations[1].entity_id = std::string(64, 'x') + std::string(32, '\xC3') + std::string(32, '\xA9');
         },
         std::nullopt},
        {"entity id of 129 bytes", [](auto& e) { e.mutations[1].entity_id = std::string(129, 'x'); },
         Kind::InvalidWorkspaceMetadata},
        {"entity kind of 65 bytes", [](auto& e) { e.mutations[1].entity_kind = std::string(65, 'k'); },
         Kind::InvalidWorkspaceMetadata},
        {"tombstone with payload", [](auto& e) { e.mutations[1].payload = payload("{}"); },
         Kind::InvalidWorkspaceMetadata},
        {"upsert without payload", [](auto& e) { e.mutations[0].payload.reset(); }, Kind::InvalidWorkspaceMetadata},
        {"upper-case digest",
         [](auto& e) {
             // Only the letters change, so the digest has the same value in another spelling and
             // is still refused. Resealing would restore the lower-case form and undo the case.
             for (char& c : e.integrity_sha256) c = static_cast<char>(std::toupper(c));
         },
         Kind::InvalidWorkspaceMetadata, false},
        {"changed after sealing", [](auto& e) { e.lamport_clock = 10; }, Kind::InvalidWorkspaceMetadata, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh envelope for each case, so changes don't add up.
        ws::ChangeEnvelope e = envelope();
        c.change(e);
        if (c.reseal) {
            // The digest may yield no value for a changed envelope; the old one then stays and
            // validation still has to give the expected answer.
            if (auto digest = envelope_integrity_digest(e))
                e.integrity_sha256 = util::hex_lower(util::ByteView(*digest));
        }
        auto checked = validate_change_envelope(e, kWorkspace);
        if (!c.expected) {
            EXPECT_TRUE(checked) << static_cast<int>(checked.error().kind());
        } else {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error().kind(), *c.expected);
        }
    }
}

TEST(EnvelopeIntegrityDigest, CoversEveryMemberButNotMemberOrder) {
    const ws::ChangeEnvelope base = envelope();
    const auto digest = [](const ws::ChangeEnvelope& e) { return *envelope_integrity_digest(e); };
    ws::ChangeEnvelope reordered = base;
    // The order of mutations is part of the content, so swapping two of them gives another digest.
    std::swap(reordered.mutations[0], reordered.mutations[1]);
    EXPECT_NE(digest(reordered), digest(base));
    ws::ChangeEnvelope members = base;
    // The same JSON object with its members in another order. Devices may write members in
    // different orders and must still agree on the digest.
    members.mutations[0].payload = payload(R"({"a":[true,null],"b":1})");
    EXPECT_EQ(digest(members), digest(base));
    ws::ChangeEnvelope sealed_differently = base;
    // The stored digest is left out of its own computation; otherwise sealing could never reach a
    // value that matches.
    sealed_differently.integrity_sha256 = "anything";
    EXPECT_EQ(digest(sealed_differently), digest(base));
    ws::ChangeEnvelope later = base;
    // A single millisecond is enough to change the digest.
    later.created_at = "2026-03-01T09:15:00.251Z";
    EXPECT_NE(digest(later), digest(base));
}

TEST(VectorClockDominates, NeedsMoreSomewhereAndLessNowhere) {
    const std::string x(kDevice), y(kOther);
    // A missing entry counts as zero: y is absent on the left and 0 on the right, so the two tie
    // there and x decides with 2 against 1.
    EXPECT_TRUE(vector_clock_dominates({{x, 2}}, {{x, 1}, {y, 0}}));
    // Ahead on x but behind on y, 0 against 1, so neither clock dominates and the changes are
    // concurrent.
    EXPECT_FALSE(vector_clock_dominates({{x, 2}}, {{y, 1}}));
    // Equal clocks don't dominate each other, and neither do two empty ones.
    EXPECT_FALSE(vector_clock_dominates({{x, 1}}, {{x, 1}}));
    EXPECT_FALSE(vector_clock_dominates({}, {}));
    EXPECT_TRUE(vector_clock_dominates({{y, 1}}, {}));
    EXPECT_FALSE(vector_clock_dominates({}, {{y, 1}}));
}

// The constructor takes device, clock, operation, but the comparison starts with the clock. This
// gives a total order, so devices that hold the same versions pick the same latest one.
TEST(EntityVersionKey, OrdersByClockThenDeviceThenOperation) {
    const EntityVersionKey base("b", 5, "m");
    // The lower clock sorts first although its device and operation are both later in the
    // alphabet.
    EXPECT_LT(EntityVersionKey("z", 4, "z"), base);
    EXPECT_LT(EntityVersionKey("a", 5, "z"), base);
    EXPECT_LT(EntityVersionKey("b", 5, "l"), base);
    // The device decides before the operation is looked at: "ab" sorts before "abc" even though
    // "m" comes after "a".
    EXPECT_LT(EntityVersionKey("ab", 5, "m"), EntityVersionKey("abc", 5, "a"));  // a prefix first
    // As a signed char, 0xC3 would be -61 and sort before "a", which is 97; unsigned it is 195 and
    // sorts after it. Platforms differ in the sign of char, so the order must not depend on it.
    EXPECT_LT(EntityVersionKey("a", 5, "m"), EntityVersionKey("\xC3", 5, "m"));  // bytes compare unsigned
    EXPECT_EQ(EntityVersionKey("b", 5, "m"), base);
    EXPECT_NE(EntityVersionKey("b", 5, "n"), base);
}

}  // namespace
}  // namespace vantarel::portable
