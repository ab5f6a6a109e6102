// get_bootstrap through the dispatcher: the world state, and the world-load gate that opens once the
// first accepted call has done its work, whether it succeeded or not.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "json/writer.hpp"
#include "startup_test_fixture.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "storage/worlds/worlds.hpp"

namespace vantarel::testing {
namespace {

using storage::testing::LogWatch;

class WorldStateDeliveryTest : public StartupCommandTest {
protected:
    // Also fails the test when the call is rejected, so callers may take the text for a delivered
    // world state.
    std::string state_text() { return answer_text("get_bootstrap"); }
    // Salt and hash are set together because a salt alone counts as a row that cannot be decoded.
    // There is no WHERE clause: every world in the table is locked.
    void lock_active_world() { exec("UPDATE rooms SET password_salt = x'01', password_hash = x'02'"); }
};

TEST_F(WorldStateDeliveryTest, DeliversEveryWorldAndTheActiveViewAndOpensTheGate) {
    const std::string id = world_id();
    // Without a closed gate at the start, finding it open later would prove nothing about the
    // call.
    ASSERT_FALSE(states.world_load->delivered());
    LogWatch log;
    const std::string text = state_text();
    // The expected parts are loaded from storage and written by the same JSON writer, so the test
    // pins how the answer is put together rather than the content of each part.
    const std::string view = json::to_compact(
        *storage::load_world_view(db(), id, storage::ManagedSyncSettingsReader(&storage::load_managed_sync_config)));
    const std::string head = "{\"rooms\":[";
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    // Everything after the room list is compared as one piece, which fixes the order of the keys
    // and leaves no room for an additional one among them.
    const std::string tail =
        ",\"preferences\":" + json::to_compact(*storage::load_preferences(db())) + ",\"activeRoomId\":\"" + id +
        "\",\"bootstrap\":" + view + ",\"managedSync\":" + json::to_compact(*storage::load_managed_sync_config(db())) +
        ",\"workspace\":" + json::to_compact(*storage::read_portable_sync_status(db(), *state->workspace_layout)) + "}";
    // A shorter text would make the unsigned subtraction below wrap around and substr throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    EXPECT_TRUE(states.world_load->delivered());
    EXPECT_EQ(states.world_load->last_world(), id);
    const auto ready = log.with_context("application_start.bootstrap_ready");
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_NE(ready[0].line.find(
                  "The confirmed world state is ready for the interface; deferred startup maintenance may begin."),
              std::string::npos);
    const auto document = parsed(text);
    // The count comes from the delivered answer itself, so the log record is held against what the
    // interface really received.
    const auto& boxes = *document.root().find("bootstrap")->find("boxes");
    // The separators on both sides pin the whole number: with one box, a logged count of 12 would
    // not match.
    EXPECT_NE(ready[0].line.find("; boxes=" + std::to_string(boxes.size()) + "; segments="), std::string::npos)
        << ready[0].line;
}

TEST_F(WorldStateDeliveryTest, LockedActiveWorldGivesNullViewAndZeroCounts) {
    lock_active_world();
    LogWatch log;
    const auto delivered = ok("get_bootstrap");
    // The key must be present with the value null; a missing key would be a different answer, and
    // would also leave the next line without a value to read.
    ASSERT_TRUE(delivered.root().find("bootstrap"));
    EXPECT_TRUE(delivered.root().find("bootstrap")->is_null());
    EXPECT_EQ(delivered.root().find("activeRoomId")->as_string(), world_id());
    const auto ready = log.with_context("application_start.bootstrap_ready");
    ASSERT_EQ(ready.size(), 1u);
    // With no view to count, the record is still written, with zeros.
    EXPECT_NE(ready[0].line.find("; boxes=0; segments=0; cabinets=0"), std::string::npos) << ready[0].line;
}

TEST_F(WorldStateDeliveryTest, OptionalRecordsAreLeftOutWhenAbsent) {
    // Both parts are taken from the running state before the call. Their keys must then vanish
    // from the answer altogether instead of turning null, while the view of the active world is
    // still delivered as an object.
    state->managed_root.reset();
    state->workspace_layout.reset();
    const std::string text = state_text();
    EXPECT_EQ(text.find("\"managedSync\""), std::string::npos);
    EXPECT_EQ(text.find("\"workspace\""), std::string::npos);
    EXPECT_EQ(text.find("\"backupWarning\""), std::string::npos);
    EXPECT_NE(text.find("\"bootstrap\":{"), std::string::npos);
}

struct FailureCase {
    const char* name;
    const char* damage;  // SQL; "{room}" stands for the active world
    // Null when only the code "database" is expected and the message is left open. Being an
    // address, it can be stored before the string it points to has been initialised.
    const std::string* record;
};

class WorldStateFailureTest : public WorldStateDeliveryTest, public ::testing::WithParamInterface<FailureCase> {};

// Each failure is answered with its record and logged, and opens the gate all the same.
TEST_P(WorldStateFailureTest, IsAnsweredLoggedAndStillOpensTheGate) {
    std::string damage = GetParam().damage;
    // The loop ends because a world id does not contain the marker. The id is filled in before the
    // damage runs, while the world still exists.
    for (std::size_t at; (at = damage.find("{room}")) != std::string::npos;) damage.replace(at, 6, world_id());
    exec(damage);
    LogWatch log;
    const std::string refused = refusal("get_bootstrap");
    if (GetParam().record) {
        EXPECT_EQ(refused, *GetParam().record);
    } else {
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(refused.rfind("{\"code\":\"database\"", 0), 0u) << refused;
    }
    EXPECT_EQ(log.count("application_start.bootstrap"), 1u);
    EXPECT_EQ(log.count("application_start.bootstrap_ready"), 0u);
    EXPECT_TRUE(states.world_load->delivered());
    // The gate is open but names no world, which is how a failed load differs from a delivered
    // one.
    EXPECT_FALSE(states.world_load->last_world());
}

const std::string kWorldLoadTooLarge = error_record(
    "unsupported", "This world is too large to load safely. Choose another world or restore a smaller backup.", false);

// NoWorld switches foreign keys off so that rows pointing at the world cannot interfere with its
// deletion. TooManyElements counts from 1 and adds rows while i is below 100001, which gives
// 100,001 floor lines in the active world. FailedStatement drops a table that the world state
// reads, so the SQL itself fails. The names become parts of test names and must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Damage, WorldStateFailureTest,
    ::testing::Values(
        FailureCase{"NoWorld", "PRAGMA foreign_keys = OFF; DELETE FROM rooms; PRAGMA foreign_keys = ON;",
                    &kCorruptData},
        // Salt without hash: the full decoding refuses what the start-up index only lists as damaged.
        FailureCase{"UndecodableRow",
                    "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at, "
                    "password_salt) VALUES ('0190a1b2-0000-7000-8000-00000000000a', 'Broken', 9, 20, 20, 0, 0, x'01')",
                    &kCorruptData},
        FailureCase{"TooManyElements",
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100001) "
                    "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, "
                    "created_at, updated_at) SELECT 'line-' || i, '{room}', 0, 0, 1, 0, '#FFFFFF', 0, 0 FROM n",
                    &kWorldLoadTooLarge},
        FailureCase{"FailedStatement", "DROP TABLE portable_sync_status", nullptr}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(WorldStateDeliveryTest, RefusedCallLeavesTheGateClosedAndTheNextAcceptedOneOpensIt) {
    {
        // Held until the inner block ends. The calls after the block need it released, or they
        // would be refused as busy too.
        auto hold = states.local_access->exclusive();
        EXPECT_EQ(refusal("get_bootstrap"), kMaintenanceBusy);
    }
    // A refused call never got to its work, unlike the failures above, which open the gate.
    EXPECT_FALSE(states.world_load->delivered());
    ok("get_bootstrap");
    EXPECT_TRUE(states.world_load->delivered());
    // Later calls leave it open.
    ok("get_bootstrap");
    EXPECT_TRUE(states.world_load->delivered());
}

TEST_F(WorldStateDeliveryTest, UndecodableRowFailsHereButIsOnlyDamagedInTheIndex) {
    exec(
        "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at, password_salt) "
        "VALUES ('0190a1b2-0000-7000-8000-00000000000a', 'Broken', 9, 20, 20, 0, 0, x'01')");
    EXPECT_EQ(refusal("get_bootstrap"), kCorruptData);
    const auto index = ok("get_startup_index");
    // The fixture's own world and the broken one: the index lists both where get_bootstrap gives
    // up.
    EXPECT_EQ(index.root().find("worlds")->size(), 2u);
}

// Another caller makes worlds (each the active one, with a box) and deletes their boxes and themselves
// while the world state and the world list are read again and again: every answer is one state of the
// database, so none fails because a world or box it had listed went meanwhile, and the list always holds
// the world it names as the last opened.
TEST_F(WorldStateDeliveryTest, ReadsWhileOthersDeleteWorldsAndBoxesNeverMissAnObject) {
    const std::filesystem::path folder = outside();
    // Both threads use these two values, hence the atomics: the main thread ends the writer with
    // one, and the writer reports its finished rounds with the other.
    std::atomic<bool> reading{true};
    std::atomic<int> deleted{0};
    std::thread other([&] {
        for (int i = 0; reading; ++i) {
            // 36 characters and the terminating zero: the fixed part has 24 and the counter is
            // padded to 12, so round 7 ends in 000000000007 and no id repeats.
            char id[37];
            std::snprintf(id, sizeof id, "7a7a7a7a-0000-4000-8000-%012d", i);
            add_world(id, 0);
            // The world becomes the active one before it gets its box, so a reader can meet it at
            // every stage: without a box, with one, and just before it goes.
            exec(std::string("UPDATE app_preferences SET active_room_id = '") + id + "' WHERE id = 1");
            const std::string box = box_for(folder, false, false, id);
            exec("DELETE FROM boxes WHERE id = '" + box + "'");
            exec(std::string("DELETE FROM rooms WHERE id = '") + id + "'");
            ++deleted;
        }
    });
    int refused = 0;
    // Stops at the first failure, so that one broken read does not fill the output with up to 200
    // messages.
    for (int i = 0; i < 200 && refused == 0; ++i) {
        auto reply = call("get_bootstrap");
        if (!reply.resolved) {
            ++refused;
            // Failures in this loop are recorded without leaving the function. Returning early
            // would destroy a thread that has not been joined, which ends the whole process.
            ADD_FAILURE() << "read " << i << " failed: " << reply.json;
        }
        const auto index = ok("get_startup_index");
        // A view into `index`, valid until the end of this round.
        const std::string_view last = index.root().find("lastOpenedWorldId")->as_string();
        bool listed = false;
        for (const auto& world : index.root().find("worlds")->as_array())
            listed = listed || world.find("id")->as_string() == last;
        // An empty id means that no last opened world is named, which is a consistent answer as
        // well.
        if (!listed && !last.empty()) {
            ++refused;
            ADD_FAILURE() << "list " << i << " lacks its last opened world " << last;
        }
    }
    // The writer must be stopped and joined before the function ends, because it uses the local
    // variables by reference.
    reading = false;
    other.join();
    // Zero would mean that the writer never completed a round and the reads had no competition.
    EXPECT_GT(deleted.load(), 0);
}

}  // namespace
}  // namespace vantarel::testing
