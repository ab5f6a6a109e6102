#pragma once
// A database brought through every embedded migration by the program's own runner, made once and copied
// wherever a test needs a fresh database. Migrating costs far more than any single test, and each test runs
// in a process of its own, so the migrated file is kept in the build tree under a name drawn from every
// migration's version and checksum: it is made again exactly when a migration changes. A copy meets the
// same start-up checks as any existing database (its version is checked and its recorded checksums compared
// with the embedded migrations), so what the tests start on is what the program would accept.
//
// Tests of the migrations themselves and of a first start keep migrating their own databases.

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "support/temp_dir.hpp"
#include "support/test_paths.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"

namespace vantarel::testing {

namespace detail {

inline std::filesystem::path migrated_database_cache_dir() { return test_paths::test_cache_dir(); }

// Names the migration list: any change to a migration's text or the list's order gives another name.
inline std::string migration_list_key() {
    std::string listed;
    for (const auto& migration : storage::embedded_migrations()) {
        listed += std::to_string(migration.version);
        listed += ':';
        listed += util::hex_lower(migration.checksum);
        listed += '\n';
    }
    return util::hex_lower(util::sha256(std::string_view(listed))).substr(0, 32);
}

// Migrates a database at `file` and closes it, leaving one self-contained file (the log checkpointed).
inline void migrate_into(const std::filesystem::path& file) {
    {
        auto pool = storage::open_database_pool(file, storage::ConnectionProfile::local());
        if (!pool) throw std::runtime_error("opening the template database failed: " + pool.error().log_text());
        if (auto migrated = storage::run_migrations(**pool); !migrated)
            throw std::runtime_error("migrating the template database failed: " + migrated.error().log_text());
        auto checkpoint =
            (*pool)->run([](storage::Connection& c) { return c.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
        if (!checkpoint) throw std::runtime_error("checkpointing the template database failed");
    }
    std::error_code ignored;
    std::filesystem::remove(file.string() + "-wal", ignored);
    std::filesystem::remove(file.string() + "-shm", ignored);
}

}  // namespace detail

// The migrated file, made on first use. Concurrent test processes may each make it; each writes its own
// sibling and renames it into place, so a reader only ever sees a whole file.
inline const std::filesystem::path& migrated_database_template() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path dir = detail::migrated_database_cache_dir();
        const std::filesystem::path target = dir / ("migrated-" + detail::migration_list_key() + ".sqlite3");
        std::error_code error;
        if (std::filesystem::is_regular_file(target, error)) return target;
        std::filesystem::create_directories(dir);
        TempDir work;
        detail::migrate_into(work / "template.sqlite3");
        const std::filesystem::path sibling = target.string() + ".tmp-" + std::to_string(::getpid());
        std::filesystem::copy_file(work / "template.sqlite3", sibling,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(sibling, target);
        return target;
    }();
    return file;
}

// A fresh migrated database at `target` (its folder made when missing); `target` must not exist yet.
inline void copy_migrated_database(const std::filesystem::path& target) {
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(migrated_database_template(), target);
}

}  // namespace vantarel::testing
