// The one-connection pool: its settings, first-come-first-served waiting with the acquire time-out,
// and what happens to a transaction its holder leaves open.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {
using namespace testing;

TEST(DatabasePool, AppliesTheConnectionSettings) {
    TempDir dir;
    auto pool = open_pool(dir / "new.sqlite3");
    ASSERT_TRUE(pool);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new.sqlite3"));
    EXPECT_EQ(one(*pool,
                  "SELECT * FROM pragma_foreign_keys, pragma_journal_mode, pragma_synchronous, "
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

    auto first = pool->acquire();
    auto second = pool->acquire();
    // The holder keeps the connection past the limit: both waiters time out.
    EXPECT_EQ(first.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    auto late = first.get();
    ASSERT_FALSE(late);
    EXPECT_TRUE(late.error().is_pool_timeout());
    EXPECT_FALSE(second.get());
    held->release();

    // Five callers queue behind a holder and get the connection in the order they asked for it: were a
    // later one served first, it would keep the connection and the earlier one would time out.
    profile.acquire_timeout = std::chrono::seconds(5);
    auto patient = open_pool(dir / "other.sqlite3", profile);
    auto lease = patient->acquire().get();
    ASSERT_TRUE(lease);
    std::vector<std::future<SqlResult<Lease>>> waiting;
    for (int i = 0; i < 5; ++i) waiting.push_back(patient->acquire());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (auto& waiter : waiting) EXPECT_EQ(waiter.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    lease->release();
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        SCOPED_TRACE(i);
        auto next = waiting[i].get();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->execute([](Connection& c) { return c.query_int64("SELECT 6 * 7"); }).value(), 42);
        next->release();
    }
}

TEST(DatabasePool, ReleasingMidTransactionRollsBack) {
    TempDir dir;
    auto pool = fresh_database(dir);
    {
        auto lease = pool->acquire().get();
        ASSERT_TRUE(lease);
        auto began = lease->execute(
            [](Connection& c) { return c.execute("BEGIN IMMEDIATE; UPDATE app_preferences SET walk_speed = 9.5;"); });
        ASSERT_TRUE(began);
    }
    EXPECT_EQ(one(*pool, "SELECT walk_speed FROM app_preferences"), "8.5");
    EXPECT_EQ(exec(*pool,
                   "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, "
                   "updated_at) VALUES ('b', 'missing', 'missing', '#000000', 0, 0, 1, 1)"),
              std::optional<std::string>("FOREIGN KEY constraint failed"));
}

// Work beside the writer waits for no lease; its transaction reads one committed state from start to end
// (never the writer's open transaction, nor what the writer commits meanwhile); it cannot write the
// database, only a database it attached.
TEST(DatabasePool, WorkBesideTheWriterSeesOneCommittedStateAndWritesOnlyWhatItAttached) {
    TempDir dir;
    auto pool = fresh_database(dir);
    auto lease = pool->acquire().get();
    ASSERT_TRUE(lease);
    ASSERT_TRUE(lease->execute(
        [](Connection& c) { return c.execute("BEGIN IMMEDIATE; UPDATE app_preferences SET walk_speed = 9.5;"); }));
    const auto walk_speed = [](Connection& c) {
        auto speed = c.prepare("SELECT walk_speed FROM main.app_preferences");
        return speed && *speed->step() ? std::to_string(speed->column_double(0)) : std::string("<none>");
    };

    std::vector<std::string> seen;
    std::optional<SqlFailure> write_main;  // the failure of writing the database itself
    auto ran = pool->run_beside_writer([&](Connection& c) {
        ASSERT_TRUE(c.execute("ATTACH DATABASE '" + (dir / "side.sqlite3").string() + "' AS side"));
        ASSERT_TRUE(c.execute("BEGIN"));
        seen.push_back(walk_speed(c));
        // The writer commits halfway through.
        ASSERT_TRUE(lease->execute([](Connection& w) { return w.execute("COMMIT"); }));
        seen.push_back(walk_speed(c));
        if (auto failed = c.execute("UPDATE main.app_preferences SET walk_speed = 1.5"); !failed)
            write_main = failed.error();
        ASSERT_TRUE(c.execute("CREATE TABLE side.copy AS SELECT walk_speed FROM main.app_preferences; COMMIT"));
        ASSERT_TRUE(c.execute("DETACH DATABASE side"));
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(8.5), std::to_string(8.5)}));
    ASSERT_TRUE(write_main.has_value());
    ASSERT_TRUE(write_main->result_code().has_value());
    EXPECT_EQ(std::stoi(*write_main->result_code()) & 0xFF, SQLITE_READONLY);
    lease->release();
    EXPECT_EQ(one(*pool, "SELECT walk_speed FROM app_preferences"), "9.5");
    auto copied = open_pool(dir / "side.sqlite3");
    ASSERT_TRUE(copied);
    EXPECT_EQ(one(*copied, "SELECT walk_speed FROM copy"), "8.5");
}

// The pool's connection keeps compiled statements for their text. A kept statement must come back as
// if new: no row of its last use, no binding of it, and a second use of one text while the first is
// still stepping must not disturb it.
TEST(DatabasePool, KeptStatementsComeBackAsNew) {
    TempDir dir;
    auto pool = open_pool(dir / "db.sqlite3");
    ASSERT_TRUE(pool->run([](Connection& c) { return c.execute("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)"); }));
    constexpr std::string_view kInsert = "INSERT INTO t (k, v) VALUES (?, ?)";
    constexpr std::string_view kRows = "SELECT k, v FROM t WHERE k >= ? ORDER BY k";
    auto filled = pool->run([&](Connection& c) -> SqlResult<void> {
        for (int k = 1; k <= 3; ++k) {
            auto insert = c.prepare(kInsert);
            if (!insert) return Unexpected(std::move(insert).error());
            insert->bind(1, k);
            if (k != 2) insert->bind(2, "v" + std::to_string(k));  // the second row's value stays unbound
            if (auto done = insert->run(); !done) return done;
        }
        return {};
    });
    ASSERT_TRUE(filled);
    // A binding of an earlier use never reaches a later one: the second row's value is NULL.
    EXPECT_EQ(one(*pool, "SELECT group_concat(k || '=' || coalesce(v, 'null'), ',') FROM t"), "1=v1,2=null,3=v3");

    auto nested = pool->run([&](Connection& c) -> SqlResult<std::string> {
        std::string seen;
        auto outer = c.prepare(kRows);
        if (!outer) return Unexpected(std::move(outer).error());
        outer->bind(1, 1);
        for (;;) {
            auto row = outer->step();
            if (!row) return Unexpected(std::move(row).error());
            if (!*row) break;
            seen += std::to_string(outer->column_int64(0)) + ":";
            // The same text while the outer statement is between rows: a statement of its own.
            auto inner = c.prepare(kRows);
            if (!inner) return Unexpected(std::move(inner).error());
            inner->bind(1, outer->column_int64(0) + 1);
            for (;;) {
                auto next = inner->step();
                if (!next) return Unexpected(std::move(next).error());
                if (!*next) break;
                seen += std::to_string(inner->column_int64(0));
            }
            seen += " ";
        }
        // Taken again after both went back: it starts from the first row, not where it stopped.
        auto again = c.prepare(kRows);
        if (!again) return Unexpected(std::move(again).error());
        again->bind(1, 0);
        auto first = again->step();
        if (!first) return Unexpected(std::move(first).error());
        seen += *first ? std::to_string(again->column_int64(0)) : "none";
        return seen;
    });
    ASSERT_TRUE(nested);
    EXPECT_EQ(*nested, "1:23 2:3 3: 1");

    // Many distinct texts: the cache stays bounded and every one still answers.
    auto many = pool->run([&](Connection& c) -> SqlResult<std::int64_t> {
        std::int64_t sum = 0;
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 300; ++i) {
                auto value = c.query_int64("SELECT " + std::to_string(i) + " + count(*) FROM t");
                if (!value) return Unexpected(std::move(value).error());
                sum += value->value_or(0);
            }
        return sum;
    });
    ASSERT_TRUE(many);
    EXPECT_EQ(*many, 2 * (299 * 300 / 2 + 300 * 3));

    // A kept statement whose table went away fails as a fresh one would, and one made again works.
    auto dropped = pool->run([&](Connection& c) -> SqlResult<std::string> {
        if (auto gone = c.execute("DROP TABLE t; CREATE TABLE t (k INTEGER PRIMARY KEY, w TEXT)"); !gone)
            return Unexpected(std::move(gone).error());
        auto stale = c.prepare(kRows);
        if (stale) return std::string("prepared against a missing column");
        auto insert = c.prepare("INSERT INTO t (k, w) VALUES (?, ?)");
        if (!insert) return Unexpected(std::move(insert).error());
        insert->bind(1, 7).bind(2, "w7");
        if (auto done = insert->run(); !done) return Unexpected(std::move(done).error());
        return std::string("ok");
    });
    ASSERT_TRUE(dropped);
    EXPECT_EQ(*dropped, "ok");
    EXPECT_EQ(one(*pool, "SELECT k || w FROM t"), "7w7");
}

}  // namespace
}  // namespace vantarel::storage
