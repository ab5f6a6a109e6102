// The one-connection pool: its settings, first-come-first-served waiting with the acquire time-out,
// and what happens to a transaction its holder leaves open.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {
using namespace testing;

TEST(DatabasePool, AppliesTheConnectionSettings) {
    TempDir dir;
    auto pool = open_pool(dir / "new.sqlite3");
    ASSERT_TRUE(pool);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new.sqlite3"));
    EXPECT_EQ(one(*pool, "SELECT * FROM pragma_foreign_keys, pragma_journal_mode, pragma_synchronous, "
                         "pragma_recursive_triggers, pragma_trusted_schema, pragma_busy_timeout"),
              "1|wal|2|0|0|1000");
    auto backup = open_pool(dir / "backup.sqlite3", ConnectionProfile::backup());
    EXPECT_EQ(one(*backup, "SELECT * FROM pragma_synchronous, pragma_busy_timeout"), "1|5000");
}

TEST(DatabasePool, AFolderCannotBeOpened) {
    TempDir dir;
    std::filesystem::create_directory(dir / "db.sqlite3");
    auto pool = open_database_pool(dir / "db.sqlite3", ConnectionProfile::local());
    ASSERT_FALSE(pool);
    EXPECT_EQ(pool.error().kind(), ErrorKind::Database);
}

TEST(DatabasePool, WaitersAreServedInArrivalOrderAndTimeOut) {
    TempDir dir;
    ConnectionProfile profile = ConnectionProfile::local();
    profile.acquire_timeout = std::chrono::milliseconds(300);
    auto pool = open_pool(dir / "db.sqlite3", profile);
    auto held = pool->acquire().get();
    ASSERT_TRUE(held);

    std::vector<int> order;
    std::mutex order_mutex;
    auto first = pool->acquire();
    auto second = pool->acquire();
    // The holder keeps the connection past the limit: both waiters time out.
    EXPECT_EQ(first.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    auto late = first.get();
    ASSERT_FALSE(late);
    EXPECT_TRUE(late.error().is_pool_timeout());
    EXPECT_FALSE(second.get());
    held->release();

    profile.acquire_timeout = std::chrono::seconds(5);
    auto patient = open_pool(dir / "other.sqlite3", profile);
    auto lease = patient->acquire().get();
    std::vector<std::promise<SqlResult<void>>> answers(5);
    std::vector<std::future<SqlResult<void>>> runs;
    for (int i = 0; i < 5; ++i) {
        runs.push_back(answers[i].get_future());
        patient->run_async(
            [&, i](Connection&) -> SqlResult<void> {
                std::lock_guard lock(order_mutex);
                order.push_back(i);
                return {};
            },
            [&answers, i](SqlResult<void> result) { answers[i].set_value(std::move(result)); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(order.empty());  // all wait for the holder
    lease->release();
    for (auto& run : runs) EXPECT_TRUE(run.get());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(DatabasePool, ReleasingMidTransactionRollsBack) {
    TempDir dir;
    auto pool = fresh_database(dir);
    {
        auto lease = pool->acquire().get();
        ASSERT_TRUE(lease);
        auto began = lease->execute([](Connection& c) {
                              return c.execute("BEGIN IMMEDIATE; UPDATE app_preferences SET walk_speed = 9.5;");
                          });
        ASSERT_TRUE(began);
    }
    EXPECT_EQ(one(*pool, "SELECT walk_speed FROM app_preferences"), "8.5");
    EXPECT_EQ(exec(*pool, "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, "
                          "updated_at) VALUES ('b', 'missing', 'missing', '#000000', 0, 0, 1, 1)"),
              std::optional<std::string>("FOREIGN KEY constraint failed"));
}

TEST(DatabasePool, CallbacksReportWithoutBlockingTheCaller) {
    TempDir dir;
    auto pool = open_pool(dir / "db.sqlite3");
    std::promise<std::int64_t> answer;
    pool->run_async([](Connection& c) { return c.query_int64("SELECT 6 * 7"); },
                    [&](SqlResult<std::optional<std::int64_t>> result) { answer.set_value(result ? **result : -1); });
    EXPECT_EQ(answer.get_future().get(), 42);
}

}  // namespace
}  // namespace vantarel::storage
