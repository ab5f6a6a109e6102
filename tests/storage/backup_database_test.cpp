// The automatic-backup database at start-up: made beside the local database, carried over once from
// the workspace folder, and moved aside (with a notice) whenever it cannot be used.

#include <gtest/gtest.h>

#include <algorithm>

#include "util/time.hpp"

#include "startup_test_support.hpp"
#include "storage/backups/backup_database.hpp"
#include "support/text_patterns.hpp"
#include "use_cases/storage_startup.hpp"

namespace vantarel::storage {
namespace {
namespace fs = std::filesystem;
using namespace testing;

// Gives each test its own temporary folder and layout. The path helpers compute their result from
// the layout at each call, so a test that replaces the layout moves all of them along with it.
class BackupDatabaseTest : public ::testing::Test {
protected:
    // One call stands for one start-up; a second call in the same test plays the next start of the
    // program on the files the first one left.
    Result<BackupDatabaseStartup> prepare() {
        return prepare_backup_database(layout.database_path, layout.metadata_root, layout.device_id);
    }
    fs::path backup_path() const { return layout.database_path.parent_path() / "vantarel-world-backups.sqlite3"; }
    // Built from kDeviceId while prepare passes layout.device_id. The two must name the same
    // device, or the legacy file would not be found.
    fs::path legacy_path() const {
        return layout.metadata_root / "backups" / std::string(kDeviceId) / "vantarel-world-backups.sqlite3";
    }
    // A complete backup database with one marker row, at `path`.
    static void make_backup_database(const fs::path& path, const std::string& marker) {
        // SQLite creates a missing file but not a missing folder, so the folder has to come first.
        fs::create_directories(path.parent_path());
        auto pool = open_pool(path, ConnectionProfile::backup());
        migrate(*pool, embedded_migrations());
        // The marker tells later which database a file came from. It is pasted into the SQL text,
        // so it must not contain a single quote.
        exec_ok(*pool, "CREATE TABLE marker (text TEXT); INSERT INTO marker VALUES ('" + marker + "');");
    }
    // Searches the folder because the moved files carry digits chosen at run time, so their full
    // names cannot be known beforehand. Directory order is unspecified, and callers must not rely
    // on the order of the result.
    std::vector<fs::path> moved_aside() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(backup_path().parent_path()))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(entry.path());
        return out;
    }

    // Must stay declared before the layout, whose initializer uses it; members are initialized in
    // the order of declaration.
    TempDir dir;
    WorkspaceLayout layout = layout_in(dir);
};

TEST_F(BackupDatabaseTest, NewBackupDatabaseGetsTheFullSchemaTheTableAndTheIndex) {
    auto prepared = prepare();
    ASSERT_TRUE(prepared) << prepared.error().log_text();
    EXPECT_EQ(prepared->path, backup_path());
    EXPECT_EQ(prepared->notice, std::nullopt);

    auto pool = open_pool(backup_path(), ConnectionProfile::backup());
    // The newest migration, to be raised with each one added. The "newer schema" case further down
    // inserts version 56 and must stay above this number.
    EXPECT_EQ(one(*pool, "SELECT max(version) FROM schema_migrations"), "55");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM sqlite_master WHERE name = 'rooms'"), "1");
    // Each column reads name:notnull:pk, so "id:1:1" is a NOT NULL primary key and
    // "created_at:1:0" is NOT NULL outside the key.
    EXPECT_EQ(one(*pool,
                  "SELECT group_concat(name || ':' || \"notnull\" || ':' || pk, ',') FROM "
                  "pragma_table_info('vantarel_world_backups')"),
              "id:1:1,source_room_id:1:0,source_name:1:0,snapshot_room_id:1:0,fingerprint:1:0,created_at:1:0");
    EXPECT_EQ(one(*pool,
                  "SELECT group_concat(name || ':' || desc, ',') FROM "
                  "pragma_index_xinfo('vantarel_world_backups_source_created_idx') WHERE key = 1"),
              "source_room_id:0,created_at:1");
    // The snapshot must name a world stored in the backup database itself.
    EXPECT_TRUE(exec(*pool, "INSERT INTO vantarel_world_backups VALUES ('b', 's', 'n', 'missing', zeroblob(32), 1)"));
}

TEST_F(BackupDatabaseTest, LegacyDatabaseIsCarriedOverOnceAndItsNoticeRepeats) {
    make_backup_database(legacy_path(), "from the workspace");
    // Taken before the first start-up, so the comparison at the end covers both runs.
    const std::string legacy_bytes = read_text(legacy_path());

    auto first = prepare();
    ASSERT_TRUE(first) << first.error().log_text();
    EXPECT_EQ(first->path, backup_path());
    EXPECT_EQ(first->notice, std::string(kNoticeLegacyBackupCleanupRequired));
    {
        auto pool = open_pool(backup_path(), ConnectionProfile::backup());
        EXPECT_EQ(one(*pool, "SELECT text FROM marker"), "from the workspace");
        EXPECT_EQ(one(*pool, "SELECT count(*) FROM sqlite_master WHERE name = 'vantarel_world_backups'"), "1");
        // Makes the local copy differ from the legacy one. Had the second start-up copied again,
        // the marker would read "from the workspace" once more.
        exec_ok(*pool, "UPDATE marker SET text = 'local'");
    }
    // No temporary copy is left beside the target.
    for (const auto& entry : fs::directory_iterator(backup_path().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();

    auto second = prepare();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->notice, std::string(kNoticeLegacyBackupCleanupRequired));
    auto pool = open_pool(backup_path(), ConnectionProfile::backup());
    EXPECT_EQ(one(*pool, "SELECT text FROM marker"), "local") << "an existing backup database is never replaced";
    EXPECT_EQ(read_text(legacy_path()), legacy_bytes) << "the legacy files are left as they were";
}

TEST_F(BackupDatabaseTest, LegacyCompanionAloneStillGivesTheNoticeButNothingIsCarriedOver) {
    // Writes only the companion, with no main database beside it: the notice depends on any legacy
    // leftovers, the copying on the database itself.
    write_text(fs::path(legacy_path().string() + "-wal"), "");
    auto prepared = prepare();
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->path, backup_path());
    EXPECT_EQ(prepared->notice, std::string(kNoticeLegacyBackupCleanupRequired));
}

TEST_F(BackupDatabaseTest, UnusableBackupDatabaseIsMovedAsideAndStartUpGoesOn) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    // The first file is no database at all. The second is an intact one whose migration table
    // lists version 56, beyond the 55 this program knows, so it is refused for its schema and not
    // for damage.
    const std::vector<Case> cases = {
        {"random bytes", [](const fs::path& path) { write_text(path, std::string(8192, '\x5a')); }},
        {"newer schema",
         [](const fs::path& path) {
             make_backup_database(path, "newer");
             auto pool = open_pool(path, ConnectionProfile::backup());
             exec_ok(*pool,
                     "INSERT INTO schema_migrations (version, description, success, checksum, execution_time) "
                     "VALUES (56, 'later', 1, zeroblob(48), 0)");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir case_dir;
        // Every case gets a folder of its own, so moved_aside cannot pick up files of the case
        // before.
        layout = layout_in(case_dir);
        c.damage(backup_path());
        const std::string damaged = read_text(backup_path());
        LogWatch log;

        auto prepared = prepare();
        // Start-up itself succeeds; the lost backups show only as an absent path and a notice.
        ASSERT_TRUE(prepared);
        EXPECT_EQ(prepared->path, std::nullopt);
        EXPECT_EQ(prepared->notice, std::string(kNoticeAutomaticBackupsUnavailable));
        EXPECT_EQ(log.count("world_backup.startup"), 1u);
        EXPECT_EQ(log.count("world_backup.startup_preserved"), 1u);
        EXPECT_FALSE(fs::exists(backup_path()));
        const auto aside = moved_aside();
        ASSERT_FALSE(aside.empty());
        bool kept = false;
        for (const auto& file : aside) {
            EXPECT_TRUE(vantarel::testing::matches_pattern(
                file.filename().string(), R"(vantarel-world-backups\.sqlite3\.corrupt-[0-9]{13}(-wal|-shm)?)"))
                << file;
            // This narrower pattern leaves out the -wal and -shm companions, since only the main
            // file can equal the bytes read before the start-up.
            if (vantarel::testing::matches_pattern(file.filename().string(),
                                                   R"(vantarel-world-backups\.sqlite3\.corrupt-[0-9]+)"))
                kept = read_text(file) == damaged;
        }
        EXPECT_TRUE(kept) << "the damaged file is kept byte for byte for recovery";

        // The unusable file is out of the way by now, so this start-up finds nothing at the path
        // and reports no notice.
        auto next = prepare();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->path, backup_path()) << "the next start-up makes a fresh backup database";
        EXPECT_EQ(next->notice, std::nullopt);
    }
}

TEST_F(BackupDatabaseTest, DamagedLegacyDatabaseIsRefusedAfterTheCarryOver) {
    // The 15 characters and the zero byte form the 16-byte header of a SQLite file, but what
    // follows is no valid database. The zero is added separately because a plain literal would be
    // cut off there.
    write_text(legacy_path(), "SQLite format 3" + std::string(1, '\0') + std::string(4096, '\x01'));
    const std::string legacy_bytes = read_text(legacy_path());
    LogWatch log;
    auto prepared = prepare();
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->path, std::nullopt);
    EXPECT_EQ(prepared->notice, std::string(kNoticeAutomaticBackupsUnavailable));
    // Logged as a start-up failure: the copy was made, and the copy is what could not be used.
    EXPECT_EQ(log.count("world_backup.startup"), 1u);
    EXPECT_EQ(read_text(legacy_path()), legacy_bytes);
}

TEST_F(BackupDatabaseTest, FailedCarryOverLeavesBackupsUnavailable) {
    make_backup_database(legacy_path(), "legacy");
    // The local data folder cannot be made: a file stands where it belongs.
    write_text(dir / "blocked", "");
    // Only the local path changes. The legacy database stays under the metadata root, so there is
    // something to carry over and the copying is the step that fails.
    layout.database_path = dir / "blocked" / "data" / "vantarel.sqlite3";
    LogWatch log;
    auto prepared = prepare();
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->path, std::nullopt);
    EXPECT_EQ(prepared->notice, std::string(kNoticeAutomaticBackupsUnavailable));
    EXPECT_EQ(log.count("world_backup.legacy_migration"), 1u);
    // The run ends at the failed copy, before any backup database is opened, so the start-up entry
    // is absent.
    EXPECT_EQ(log.count("world_backup.startup"), 0u);
}

TEST_F(BackupDatabaseTest, PathsThatCannotBeFormedAreFatal) {
    struct Case {
        const char* name;
        fs::path database;
        std::string device;
    };
    // The last identifier would climb out of the backups folder if it were joined into a path, so
    // it has to be rejected before that.
    const std::vector<Case> cases = {
        {"database path without a file name", dir.path() / "data" / "", std::string(kDeviceId)},
        {"stem that is not UTF-8", dir.path() / "data" / "\xff\xfe.sqlite3", std::string(kDeviceId)},
        {"device identifier that is no UUID", layout.database_path, "../../elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto prepared = prepare_backup_database(c.database, layout.metadata_root, c.device);
        // An error result, unlike the cases above, where an unusable database still gave a success
        // without a path.
        ASSERT_FALSE(prepared);
        EXPECT_EQ(prepared.error().kind(), ErrorKind::CorruptPath);
    }
    // The check comes before any writing, so not even a folder is left behind.
    EXPECT_FALSE(fs::exists(layout.metadata_root / "backups"));
}

}  // namespace
}  // namespace vantarel::storage
