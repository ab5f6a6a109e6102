#pragma once
// The ordered schema migrations embedded in the program, the check that refuses a database written by
// a newer program, and the runner that brings a database up to date.
//
// A migration runs at most once per database, inside its own transaction together with its row in the
// bookkeeping table; the row keeps the SHA-384 of the exact SQL text, and every later start compares it
// with the embedded text, so a released migration can never change unnoticed.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

inline constexpr std::int64_t kHighestSupportedSchemaVersion = 55;
inline constexpr std::string_view kMigrationBookkeepingTable = "schema_migrations";

struct Migration {
    std::int64_t version;
    std::string description;
    std::string_view sql;
    util::Sha384Digest checksum;
};

// The embedded migrations, in ascending version order.
const std::vector<Migration>& embedded_migrations();

// Builds the records of a list of migration texts (the embedded list, or a shorter one in tests).
Migration make_migration(std::int64_t version, std::string description, std::string_view sql);

// How the version check found the database.
enum class SchemaVersionCheck { Supported, NewerThanProgram };

// Read-only: looks at the highest recorded version, never writes.
SqlResult<SchemaVersionCheck> inspect_schema_version(Connection& connection, std::int64_t highest_supported);
// Applies every migration not yet recorded, in order. Failures are the runner's: a partially applied,
// missing or modified migration, or a failing statement.
SqlResult<void> apply_migrations(Connection& connection, std::span<const Migration> migrations);

// On the pool, for the start-up: UnsupportedSchema, or Database when a query fails.
Result<void> check_schema_version(DatabasePool& pool);
// On the pool, for the start-up: Migration carrying the runner's failure.
Result<void> run_migrations(DatabasePool& pool, std::span<const Migration> migrations);
inline Result<void> run_migrations(DatabasePool& pool) { return run_migrations(pool, embedded_migrations()); }

namespace detail {
struct EmbeddedMigrationFile {
    std::int64_t version;
    std::string_view file_name;
    std::string_view description;
    std::string_view sql;
};
// Defined in the source generated from the migration files.
std::span<const EmbeddedMigrationFile> embedded_migration_files();
}  // namespace detail

}  // namespace vantarel::storage
