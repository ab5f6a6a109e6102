/*
 * Runs the storage transaction helpers against real SQLite files in temporary directories. The
 * first fixture opens its pool with no busy timeout, so a lock held by a second raw connection
 * shows at once and the retry schedule can be read from the delays handed to a callback. Its tests
 * follow a transaction from begin through run to commit, or to being dropped, and then count rows
 * through the pool to see what stayed. The rest check which result codes count as retryable, and
 * when a selection matches the rows of a room.
 */
#include "storage/database/database.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// A second process's hold on the file, through a connection of its own.
class OtherWriter {
public:
    explicit OtherWriter(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &db_);
        // IMMEDIATE takes the write lock here and not at a first write, so the file is already
        // busy for other writers when the constructor returns.
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    // Ends the hold while the connection stays open. A writer that is never finished keeps its
    // lock until the destructor closes the connection, which rolls its transaction back.
    void finish() {
        if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~OtherWriter() { sqlite3_close(db_); }

private:
    sqlite3* db_ = nullptr;
};

ConnectionProfile impatient() {
    auto profile = ConnectionProfile::local();
    // With no timeout a locked file is reported at once, so the waiting seen by these tests comes
    // from the begin helper's own delays.
    profile.busy_timeout = 0ms;
    return profile;
}

class StorageTransactions : public ::testing::Test {
protected:
    void SetUp() override {
        pool_ = testing::open_pool(dir_ / "db.sqlite3", impatient());
        // The parent and child tables exist for the failed commit test, which needs a foreign key
        // to break; t holds the rows that the tests count.
        testing::exec_ok(*pool_,
                         "CREATE TABLE t (v INTEGER); CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                         "CREATE TABLE child (p INTEGER REFERENCES parent (id))");
    }
    // Declared before the pool, so it is destroyed after it: the connections close before the
    // directory object goes.
    TempDir dir_;
    PoolHandle pool_;
    std::vector<std::chrono::milliseconds> waits_;
};

TEST_F(StorageTransactions, BusyDatabaseIsRetriedAfter40And120Milliseconds) {
    OtherWriter other(dir_ / "db.sqlite3");
    auto transaction = begin_storage_transaction(*pool_, "3d_object_mutation", "begin_move_or_rotate", "ref-1",
                                                 [&](std::chrono::milliseconds delay) {
                                                     waits_.push_back(delay);
                                                     // The lock is released during the second delay.
                                                     // Attempt one fails and asks for 40 ms, attempt two
                                                     // fails and asks for 120 ms, and attempt three finds
                                                     // the file free, so no third delay is recorded.
                                                     if (waits_.size() == 2) other.finish();
                                                 });
    ASSERT_TRUE(transaction) << transaction.error().debug_form();
    EXPECT_EQ(waits_, (std::vector<std::chrono::milliseconds>{40ms, 120ms}));
    ASSERT_TRUE(transaction->run([](Connection& c) { return c.execute("INSERT INTO t VALUES (1)"); }));
    ASSERT_TRUE(
        commit_storage_transaction(std::move(*transaction), "3d_object_mutation", "commit_move_or_rotate", "ref-1"));
    EXPECT_EQ(testing::one(*pool_, "SELECT count(*) FROM t"), "1");
}

TEST_F(StorageTransactions, DatabaseThatStaysBusyFailsAfterFourAttempts) {
    // This writer never finishes, so every attempt meets the lock. Four attempts have three delays
    // between them: 40, 120 and 280 ms.
    OtherWriter other(dir_ / "db.sqlite3");
    auto transaction = begin_storage_transaction(*pool_, "import", "begin_database_publication", "ref-2",
                                                 [&](std::chrono::milliseconds delay) { waits_.push_back(delay); });
    ASSERT_FALSE(transaction);
    EXPECT_EQ(waits_, (std::vector<std::chrono::milliseconds>{40ms, 120ms, 280ms}));
    ASSERT_EQ(transaction.error().kind(), ErrorKind::StorageDatabase);
    const StorageDatabaseError* cause = transaction.error().storage_database();
    ASSERT_NE(cause, nullptr);
    EXPECT_EQ(cause->operation, "import");
    EXPECT_EQ(cause->phase, "begin_database_publication");
    // 5 is SQLITE_BUSY, carried as decimal text. The error also repeats the operation, phase and
    // correlation id given to the begin call.
    EXPECT_EQ(cause->sqlite_code, std::optional<std::string>("5"));
    EXPECT_TRUE(cause->retryable);
    EXPECT_EQ(cause->correlation_id, "ref-2");
    // The connection was not kept while failing.
    EXPECT_EQ(testing::one(*pool_, "SELECT count(*) FROM t"), "0");
}

TEST_F(StorageTransactions, DroppedTransactionLeavesNothingBehind) {
    {
        // The inner scope ends the transaction's life without a commit. The count below must run
        // after that, when the insert has been rolled back.
        auto transaction = begin_storage_transaction(*pool_, "3d_object_mutation", "begin_move_or_rotate", "r");
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(transaction->run([](Connection& c) { return c.execute("INSERT INTO t VALUES (7)"); }));
    }
    EXPECT_EQ(testing::one(*pool_, "SELECT count(*) FROM t"), "0");
}

TEST_F(StorageTransactions, FailedCommitIsReportedAndRolledBack) {
    auto transaction = begin_storage_transaction(*pool_, "3d_object_mutation", "begin_appearance_or_scale", "r");
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(transaction->run([](Connection& c) {
        return c.execute("PRAGMA defer_foreign_keys = ON; INSERT INTO t VALUES (1); INSERT INTO child VALUES (99)");
    }));
    auto committed =
        commit_storage_transaction(std::move(*transaction), "3d_object_mutation", "commit_appearance_or_scale", "r");
    ASSERT_FALSE(committed);
    ASSERT_EQ(committed.error().kind(), ErrorKind::StorageDatabase);
    EXPECT_EQ(committed.error().storage_database()->phase, "commit_appearance_or_scale");
    // A broken constraint fails the same way on a second try, unlike a busy file.
    EXPECT_FALSE(committed.error().storage_database()->retryable);
    // The row in t breaks no rule by itself, yet it goes too, since the whole transaction is
    // rolled back.
    EXPECT_EQ(testing::one(*pool_, "SELECT count(*) FROM t"), "0");
    EXPECT_EQ(testing::one(*pool_, "SELECT count(*) FROM child"), "0");
}

TEST(BusyOrLockedCode, ReadsTheLowEightBitsOfASigned32BitCode) {
    // Extended codes carry the primary code in their low byte: 517 is 2 * 256 + 5 and 262 is 256 +
    // 6, so both match. 2147483653 is 2^31 + 5; its low byte is 5 as well, but it does not fit a
    // signed 32 bit number and is refused.
    const std::pair<const char*, bool> cases[] = {
        {"5", true},  {"6", true}, {"517", true},   {"261", true}, {"262", true}, {"+5", true},          {"19", false},
        {"0", false}, {"", false}, {"busy", false}, {"5 ", false}, {"-5", false}, {"2147483653", false},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(is_retryable_sqlite_code(std::string(code)), expected) << code;
}

class PlanClearSelection : public ::testing::Test {
protected:
    void SetUp() override {
        pool_ = testing::fresh_database(dir_);
        // The lights end with different revisions, 1 for l1 and 3 for l2, so a comparison of ids
        // alone cannot satisfy the tests.
        testing::exec_ok(*pool_,
                         "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at)"
                         " VALUES ('room', 'Room', 200, 200, 0, 0);"
                         "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES"
                         " ('l1', 'room', 1, 1, 0, 0), ('l2', 'room', 2, 2, 0, 0);"
                         "UPDATE plan_lights SET revision = 3 WHERE id = 'l2'");
    }
    // Runs the check in a transaction that is dropped on return, so nothing is committed. A begin
    // that fails is returned as the error.
    Result<void> check(const std::vector<PlanSelectionItem>& selection, const char* room = "room") {
        auto transaction = begin_storage_transaction(*pool_, "t", "t", "r");
        if (!transaction) return Unexpected(std::move(transaction).error());
        return verify_plan_clear_selection(*transaction, "SELECT id, revision FROM plan_lights WHERE room_id = ?", room,
                                           selection);
    }
    TempDir dir_;
    PoolHandle pool_;
};

TEST_F(PlanClearSelection, PassesOnlyForExactlyTheRoomsRows) {
    EXPECT_TRUE(check({{"l1", 1}, {"l2", 3}}));
    // The order of the selection does not matter. An empty one passes only where the room has no
    // rows, which is why the same empty list is refused below for a room with two lights.
    EXPECT_TRUE(check({{"l2", 3}, {"l1", 1}}));
    EXPECT_TRUE(check({}, "no-such-room"));
    const std::vector<std::vector<PlanSelectionItem>> refused = {
        {{"l1", 1}},                        // one light left out
        {{"l1", 1}, {"l2", 2}},             // a revision raised since
        {{"l1", 1}, {"l1", 1}},             // a repeated id, even with two rows
        {{"l1", 1}, {"l2", 3}, {"l3", 1}},  // a row that does not exist
        {},
    };
    for (const auto& selection : refused) {
        auto result = check(selection);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), ErrorKind::InvalidPlanClearSelection);
    }
}

}  // namespace
}  // namespace vantarel::storage
