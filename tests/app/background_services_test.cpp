// The work the started program gives its background tasks, on a started workspace: the backup task's
// snapshot stores a backup of the active world, and only when the world changed.

#include <gtest/gtest.h>

#include <string>

#include "app/background_services.hpp"
#include "storage/startup_test_support.hpp"
#include "storage/world_backup/backup_attachment.hpp"

namespace vantarel::app {
namespace {
using namespace storage::testing;

TEST(BackgroundServices, TheBackupTaskSnapshotStoresTheActiveWorldOncePerChange) {
    startup_log();
    TempDir dir;
    const storage::WorkspaceLayout layout = layout_in(dir);
    place_migrated_databases(layout);
    auto started = storage::run_storage_startup(layout, false);
    ASSERT_TRUE(started) << started.error().log_text();
    ASSERT_TRUE(started->backup_database_path);
    const auto services = startup_background_services();

    const auto pass = [&] {
        auto lease = started->database->acquire().get();
        ASSERT_TRUE(lease);
        ASSERT_TRUE(storage::attach_backup_database(*lease, *started->backup_database_path));
        auto done = services.backup.world_backup_snapshot(*lease);
        EXPECT_TRUE(done) << done.error().log_text();
        ASSERT_TRUE(storage::detach_backup_database(*lease));
    };
    const auto backups = [&] {
        storage::DatabasePool& pool = *started->database;
        exec_ok(pool, "ATTACH DATABASE '" + started->backup_database_path->string() + "' AS vantarel_backups");
        const std::string n = one(pool, "SELECT COUNT(*) || ' ' || group_concat(source_name) FROM "
                                        "vantarel_backups.vantarel_world_backups");
        exec_ok(pool, "DETACH DATABASE vantarel_backups");
        return n;
    };
    pass();
    EXPECT_EQ(backups(), "1 My room");
    pass();
    EXPECT_EQ(backups(), "1 My room");
    exec_ok(*started->database, "UPDATE rooms SET revision = revision + 1");
    pass();
    EXPECT_EQ(backups(), "2 My room,My room");
}

}  // namespace
}  // namespace vantarel::app
