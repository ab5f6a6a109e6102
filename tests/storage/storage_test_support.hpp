#pragma once
// Shared helpers of the storage tests: a fresh temporary folder per test, opening a database through
// the pool, and running SQL on it without ceremony.

#include <gtest/gtest.h>
#include <stdlib.h>
#include "support/migrated_database.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"

namespace vantarel::storage::testing {

using TempDir = ::vantarel::testing::TempDir;

inline PoolHandle open_pool(const std::filesystem::path& file, ConnectionProfile profile = ConnectionProfile::local()) {
    auto pool = open_database_pool_raw(file, profile);
    if (!pool) ADD_FAILURE() << "open failed: " << pool.error().display();
    return pool ? *pool : nullptr;
}

// Runs a script; the failure's message, or nothing on success.
inline std::optional<std::string> exec(DatabasePool& pool, const std::string& sql) {
    auto done = pool.run([sql](Connection& c) { return c.execute(sql); });
    if (done) return std::nullopt;
    return done.error().message();
}

inline void exec_ok(DatabasePool& pool, const std::string& sql) {
    auto failure = exec(pool, sql);
    ASSERT_FALSE(failure.has_value()) << *failure << "\nin: " << sql;
}

// All rows of a query, each row's columns joined by '|', NULL written as "NULL".
inline std::vector<std::string> rows(DatabasePool& pool, const std::string& sql) {
    auto result = pool.run([sql](Connection& c) -> SqlResult<std::vector<std::string>> {
        auto statement = c.prepare(sql);
        if (!statement) return Unexpected(std::move(statement).error());
        std::vector<std::string> out;
        for (;;) {
            auto row = statement->step();
            if (!row) return Unexpected(std::move(row).error());
            if (!*row) return out;
            std::string line;
            for (int i = 0; i < statement->column_count(); ++i) {
                if (i) line += '|';
                line += statement->column_is_null(i) ? "NULL" : statement->column_text(i);
            }
            out.push_back(line);
        }
    });
    if (!result) ADD_FAILURE() << result.error().message() << "\nin: " << sql;
    return result ? *result : std::vector<std::string>{};
}

inline std::string one(DatabasePool& pool, const std::string& sql) {
    auto all = rows(pool, sql);
    return all.empty() ? std::string("<no row>") : all.front();
}

// The embedded migrations up to and including `last`.
inline std::span<const Migration> migrations_through(std::int64_t last) {
    const auto& all = embedded_migrations();
    std::size_t count = 0;
    while (count < all.size() && all[count].version <= last) ++count;
    return std::span<const Migration>(all.data(), count);
}

inline void migrate(DatabasePool& pool, std::span<const Migration> list) {
    auto applied = pool.run([list](Connection& c) { return apply_migrations(c, list); });
    ASSERT_TRUE(applied) << applied.error().message();
}

// A database through all migrations, copied from the one migrated file the test programs share.
inline PoolHandle fresh_database(const TempDir& dir, const std::string& name = "vantarel.sqlite3") {
    ::vantarel::testing::copy_migrated_database(dir / name);
    return open_pool(dir / name);
}

}  // namespace vantarel::storage::testing
