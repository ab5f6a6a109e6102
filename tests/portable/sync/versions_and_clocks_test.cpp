// Stored versions, tombstones, row deletion, device clocks, applied operations, the outbox recording rule
// and the apply bracket.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/parse.hpp"
#include "portable/sync/apply_transaction.hpp"
#include "portable/sync/device_clocks.hpp"
#include "portable/sync/entity_versions.hpp"
#include "portable/sync/outbox.hpp"
#include "sync_test_support.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;
using namespace testing;

// Every envelope built here names this one device, so a clock table that holds a single row after
// several calls shows that the row was updated in place.
constexpr const char* kPeer = "aaaaaaaa-0000-4000-8000-000000000001";
constexpr const char* kOperation = "00112233-4455-4677-8899-aabbccddeeff";
// Differs from kOperation only at the start, which lets a lookup keep the device and sequence and
// change nothing but the operation id.
constexpr const char* kOtherOperation = "99112233-4455-4677-8899-aabbccddeeff";

// Sequence and Lamport clock are separate arguments so that a test can raise one while lowering
// the other. The vector clock repeats the sequence under kPeer: envelope(2, 6) carries {kPeer: 2},
// which is the text the version row is later compared with.
ws::ChangeEnvelope envelope(std::uint64_t sequence, std::uint64_t lamport, const char* operation = kOperation) {
    ws::ChangeEnvelope e;
    e.device_id = kPeer;
    e.operation_id = operation;
    e.sequence = sequence;
    e.lamport_clock = lamport;
    e.vector_clock = {{kPeer, sequence}};
    return e;
}

// Fills the whole digest with one byte. Nothing is hashed; two letters merely give two digests
// that are sure to differ.
util::Sha256Digest hash_of(char c) {
    util::Sha256Digest h{};
    h.fill(static_cast<std::uint8_t>(c));
    return h;
}

class VersionsAndClocks : public ::testing::Test {
protected:
    TempDir dir;
    storage::PoolHandle pool = fresh_pool(dir, "local.sqlite3", true);

    // The functions under test take an open connection and leave the transaction to their caller.
    // Each call of this helper is a transaction of its own, so the queries that follow it see
    // committed rows.
    template <class F>
    auto in_transaction(F&& body) {
        return storage::run_in_immediate_transaction(*pool, std::forward<F>(body));
    }
};

TEST_F(VersionsAndClocks, VersionsTombstonesAndRevival) {
    // The members are given out of order and with extra spaces on purpose: stored as received,
    // this text could not match the expected row below.
    const ws::EntityMutation upsert{ws::MutationKind::Upsert, "light", "L",
                                    json::Tree(*json::parse(R"({ "z": 1, "id": "L" })"))};
    const ws::EntityMutation tombstone{ws::MutationKind::Tombstone, "light", "L", std::nullopt};
    ASSERT_TRUE(
        in_transaction([&](storage::Connection& c) { return store_entity_version(c, envelope(1, 5), upsert); }));
    // Canonical text whatever the member order or white space; the digest is the SHA-256 of that text.
    EXPECT_EQ(rows(*pool, "SELECT payload_json, lower(hex(payload_hash)) FROM portable_entity_versions"),
              std::vector<std::string>{
                  R"({"id":"L","z":1}|2fd571f8ccb49928cd629b9b72947b2f45a82ace2bdf08aa7d0d36d066c72a8e)"});
    ASSERT_TRUE(
        in_transaction([&](storage::Connection& c) { return store_entity_version(c, envelope(2, 6), tombstone); }));
    // The query has no WHERE clause and still expects one row, so the tombstone must replace the
    // version of the same kind and id. quote() turns SQL NULL into the text NULL, which tells a
    // missing payload from an empty string.
    EXPECT_EQ(
        rows(*pool,
             "SELECT tombstone, quote(payload_json), lamport_clock, vector_clock_json FROM portable_entity_versions"),
        std::vector<std::string>{std::string("1|NULL|6|{\"") + kPeer + "\":2}"});
    // A deletion is kept in two places, the version row and a row in portable_tombstones, and both
    // carry the Lamport clock of the deleting envelope, here 6.
    EXPECT_EQ(one(*pool, "SELECT lamport_clock FROM portable_tombstones WHERE entity_id = 'L'"), "6");
    // An older version over a newer one is stored as given: ordering is the merge's business.
    ASSERT_TRUE(
        in_transaction([&](storage::Connection& c) { return store_entity_version(c, envelope(1, 5), upsert); }));
    // Storing an upsert also drops the tombstone row. If it stayed behind, the two tables would
    // disagree on whether the entity is alive.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_tombstones"), "0");
    EXPECT_EQ(one(*pool, "SELECT lamport_clock FROM portable_entity_versions"), "5");
    // SQLite integers are signed 64-bit, with 9223372036854775807 as the largest. 1 << 63 is one
    // more than that, so the clock has to be refused; stored by a plain cast it would turn
    // negative and sort below every real clock.
    auto too_large = in_transaction(
        [&](storage::Connection& c) { return store_entity_version(c, envelope(1, 1ull << 63), upsert); });
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().kind(), ErrorKind::PortableWorkspaceLimitExceeded);
}

TEST_F(VersionsAndClocks, DeletingAnEntityTakesItsLinksIdentityAndBinding) {
    // The identity row is filed under 'storage_container' while the deletion below asks for
    // 'cabinet', so the delete has to translate the kind to find it.
    exec_ok(*pool,
            std::string("INSERT INTO world_standard_identities VALUES ('") + kRoom + "', 'storage_container', '" +
                kCabinet +
                "', 'abababab-abab-4bab-8bab-abababababab'); INSERT INTO portable_source_bindings (portable_source_id, "
                "platform, locator_native, locator_hash, updated_at) VALUES ('" +
                kSource + "', 'linux', X'2f', zeroblob(32), 1)");
    const auto remove = [&](std::string kind, std::string id) {
        return storage::run_in_immediate_transaction(
            *pool, [&](storage::Connection& c) { return delete_portable_entity_rows(c, kind, id); });
    };
    ASSERT_TRUE(remove("cabinet", kCabinet));
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM cabinets"), "0");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM world_standard_identities WHERE entity_kind = 'storage_container'"),
              "0");
    // Both kinds are accepted and the calls succeed, but the single row behind each of them stays.
    // A caller can't take success to mean that a row is gone.
    ASSERT_TRUE(remove("preferences", "1"));
    ASSERT_TRUE(remove("incoming", "1"));
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM app_preferences"), "1");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM managed_sync_config"), "1");
    // Posters and boxes are emptied before the source is deleted. The binding inserted at the top
    // is left in place, because its removal along with the source is what gets checked.
    exec_ok(*pool, "DELETE FROM source_wall_posters; DELETE FROM boxes");
    ASSERT_TRUE(remove("source", kSource));
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_source_bindings"), "0");
    // The kind is valid, so the id alone causes each refusal: 129 characters, empty, a tab, and
    // U+0085. The last is a control character that UTF-8 writes as the bytes C2 85, so a test for
    // bytes below 0x20 would let it through.
    for (const std::string& id :
         {std::string(129, 'x'), std::string(), std::string("a\tb"), std::string("a\xc2\x85")}) {
        auto refused = remove("light", id);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
    }
    // Here the id is a real one and the plural kind is the only thing wrong.
    auto unknown = remove("lights", kLight);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
}

TEST_F(VersionsAndClocks, ClocksOnlyRiseAndAppliedOperationsAreKeyedTwice) {
    // A database that has seen no device gives an empty clock, not an error.
    EXPECT_TRUE(on(*pool, [](storage::Connection& c) { return load_device_clocks(c); })->empty());
    ASSERT_TRUE(in_transaction([&](storage::Connection& c) { return advance_device_clock(c, envelope(5, 10)); }));
    ASSERT_TRUE(in_transaction([&](storage::Connection& c) { return advance_device_clock(c, envelope(3, 12)); }));
    // Each column keeps its own maximum. After (5, 10) and then (3, 12) the row reads 5 and 12, a
    // pair that no single envelope carried.
    EXPECT_EQ(rows(*pool, "SELECT highest_sequence, highest_lamport FROM portable_device_clocks"),
              std::vector<std::string>{"5|12"});
    EXPECT_EQ(one(*pool, "SELECT lamport_clock FROM portable_sync_status"), "12");
    // The reverse case: the sequence rises to 7 while the lower Lamport clock of 2 must pull back
    // neither the device row nor the workspace-wide clock from 12.
    ASSERT_TRUE(in_transaction([&](storage::Connection& c) { return advance_device_clock(c, envelope(7, 2)); }));
    EXPECT_EQ(rows(*pool, "SELECT highest_sequence, highest_lamport FROM portable_device_clocks"),
              std::vector<std::string>{"7|12"});
    EXPECT_EQ(one(*pool, "SELECT lamport_clock FROM portable_sync_status"), "12");
    // The loaded clock maps a device to its highest sequence, 7, and not to its Lamport value of
    // 12.
    EXPECT_EQ(*on(*pool, [](storage::Connection& c) { return load_device_clocks(c); }), (ws::VectorClock{{kPeer, 7}}));

    const ws::ChangeEnvelope applied = envelope(7, 2);
    // Recording the same operation with the same hash again succeeds and adds no row, so a
    // repeated apply does no harm.
    for (int twice = 0; twice < 2; ++twice)
        ASSERT_TRUE(
            in_transaction([&](storage::Connection& c) { return record_applied_operation(c, applied, hash_of('a')); }));
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_applied_operations"), "1");
    // Looks up by operation id and has three outcomes: true for a match, false for an unknown id,
    // and an error when the id is known with other details.
    const auto found = [&](const ws::ChangeEnvelope& e, char h) {
        return on(*pool, [&](storage::Connection& c) { return find_applied_operation(c, e, hash_of(h)); });
    };
    // Looks up by device and sequence instead. True means that the number is already taken by
    // something else, either another operation or another hash.
    const auto slot = [&](const ws::ChangeEnvelope& e, char h) {
        return on(*pool, [&](storage::Connection& c) { return find_applied_sequence(c, e, hash_of(h)); });
    };
    EXPECT_TRUE(*found(applied, 'a'));
    EXPECT_FALSE(*found(envelope(8, 2, kOtherOperation), 'a'));
    // A known operation id that returns with another hash, or at sequence 8 instead of 7, is a
    // conflict. Answering false would let the caller treat it as new.
    for (const auto& conflicting : {found(applied, 'b'), found(envelope(8, 2), 'a')}) {
        ASSERT_FALSE(conflicting);
        EXPECT_EQ(conflicting.error().kind(), ErrorKind::PortableWorkspaceSequenceConflict);
    }
    // Sequence 7 holds kOperation with hash 'a'. Asking with exactly that gives false, a change of
    // hash or operation gives true, and the unused sequence 9 gives false.
    EXPECT_FALSE(*slot(applied, 'a'));
    EXPECT_TRUE(*slot(applied, 'b'));
    EXPECT_TRUE(*slot(envelope(7, 2, kOtherOperation), 'a'));
    EXPECT_FALSE(*slot(envelope(9, 2), 'a'));
}

TEST_F(VersionsAndClocks, TheRecordingRuleAndTheBracket) {
    // The outbox is emptied first, so that whatever rows are found later come from this test.
    exec_ok(*pool, "DELETE FROM portable_workspace_outbox");
    // Inside the bracket the triggers are silent; a caller failing there leaves nothing behind.
    auto failed = in_portable_apply_transaction(*pool, [&](storage::Connection& c) -> Result<void> {
        VANTAREL_TRY(
            storage::sql(c.execute(std::string("UPDATE plan_lights SET grid_x = 40 WHERE id = '") + kLight + "'")));
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    });
    ASSERT_FALSE(failed);
    // The update itself succeeded, so the old value 5 shows that the error returned by the
    // callback rolled it back.
    EXPECT_EQ(one(*pool, std::string("SELECT grid_x FROM plan_lights WHERE id = '") + kLight + "'"), "5");
    // The switch must be back at 0 after a failure too; left on, it would keep later local edits
    // out of the outbox.
    EXPECT_EQ(one(*pool, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");
    ASSERT_TRUE(in_portable_apply_transaction(*pool, [&](storage::Connection& c) -> Result<void> {
        VANTAREL_TRY(
            storage::sql(c.execute(std::string("UPDATE plan_lights SET grid_x = 41 WHERE id = '") + kLight + "'")));
        // The explicit recording writes whatever the switch says.
        VANTAREL_TRY(enqueue_outbox_entry(c, "source", "S-old", true, 7));
        // The second call for the same kind and id folds into the first row: the tombstone flag
        // becomes 0, the generation goes from 1 to 2, created_at stays 7 and updated_at moves to
        // 9.
        return enqueue_outbox_entry(c, "source", "S-old", false, 9);
    }));
    EXPECT_EQ(one(*pool, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");
    // This being the only row also proves that the bracketed edit of the light was not recorded.
    EXPECT_EQ(
        rows(
            *pool,
            "SELECT entity_kind, entity_id, tombstone, generation, created_at, updated_at FROM portable_workspace_outbox"),
        std::vector<std::string>{"source|S-old|0|2|7|9"});
    // The open-item limit travels with the preferences but changing only it records nothing.
    exec_ok(*pool, "UPDATE app_preferences SET max_open_workspace_items = 16");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox WHERE entity_kind = 'preferences'"), "0");
    // Outside it, an edit is recorded as the triggers do.
    exec_ok(*pool, std::string("UPDATE plan_lights SET grid_x = 42 WHERE id = '") + kLight + "'");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox WHERE entity_kind = 'light'"), "1");
}

}  // namespace
}  // namespace vantarel::portable::sync
