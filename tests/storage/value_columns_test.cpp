/*
 * Checks the wall-clock stamp and the strict 32-bit integer column reader. The reader runs on
 * literals selected from a temporary SQLite database, so the type SQLite gives a literal decides
 * whether it is accepted.
 */
#include "storage/database/database.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using testing::TempDir;

TEST(Stamps, AreMillisecondsOfTheWallClock) {
    const auto before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const auto stamp = now_unix_millis();
    EXPECT_GE(stamp, before);
    EXPECT_LT(stamp - before, 60'000);
}

TEST(I32Column, RefusesValuesOutside32BitsAndNonIntegers) {
    TempDir dir;
    auto pool = testing::open_pool(dir / "columns.sqlite3");
    auto read = [&](const std::string& sql) {
        // The outer result carries prepare and step failures. The trailing value() strips it, so
        // callers see just what read_i32_column decided.
        return pool
            ->run([sql](Connection& c) -> SqlResult<Result<std::int32_t>> {
                auto s = c.prepare(sql);
                if (!s) return Unexpected(std::move(s).error());
                auto row = s->step();
                if (!row) return Unexpected(std::move(row).error());
                return read_i32_column(*s, "v");
            })
            .value();
    };
    EXPECT_EQ(read("SELECT -2147483648 AS v").value(), -2147483648);
    EXPECT_EQ(read("SELECT 2147483647 AS v").value(), 2147483647);
    // One above the maximum is still an SQLite integer, so it is reported as CorruptData, not as
    // the Database kind used for a wrong type.
    auto too_big = read("SELECT 2147483648 AS v");
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error().kind(), ErrorKind::CorruptData);
    // 2.0 is REAL and '12' is TEXT, so neither is converted to an integer. The last query has no
    // column named v.
    for (const char* sql : {"SELECT NULL AS v", "SELECT 1.5 AS v", "SELECT 2.0 AS v", "SELECT 'x' AS v",
                            "SELECT '12' AS v", "SELECT 1 AS w"}) {
        auto refused = read(sql);
        ASSERT_FALSE(refused) << sql;
        EXPECT_EQ(refused.error().kind(), ErrorKind::Database) << sql;
    }
}

}  // namespace
}  // namespace vantarel::storage
