// The ordered storage start-up over a real workspace folder and database: the first run's world, a
// second run that changes nothing, and the failures that stop it or that it absorbs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "storage/preferences/preferences.hpp"
#include "storage/startup_test_support.hpp"
#include "templates/default_template.hpp"
#include "use_cases/storage_startup.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {
namespace fs = std::filesystem;
using namespace testing;

// Every row of every table, each table's rows sorted, so two dumps compare equal exactly when the
// stored data is the same.
std::map<std::string, std::vector<std::string>> dump_tables(DatabasePool& pool) {
    std::map<std::string, std::vector<std::string>> dump;
    for (const auto& table : rows(pool, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        auto content = rows(pool, "SELECT * FROM \"" + table + "\"");
        std::sort(content.begin(), content.end());
        dump[table] = std::move(content);
    }
    return dump;
}

// Every path below the folder with its file content, links not followed.
std::map<std::string, std::string> dump_tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto relative = fs::relative(entry.path(), root).string();
        tree[relative] = entry.is_regular_file() ? read_text(entry.path()) : std::string("<folder>");
    }
    return tree;
}

class BootstrapTest : public ::testing::Test {
protected:
    Result<LocalState> start() {
        const bool existed = fs::is_regular_file(layout.database_path);
        return use_cases::run_storage_startup(layout, existed);
    }
    fs::path backup_path() const { return layout.database_path.parent_path() / "vantarel-world-backups.sqlite3"; }

    // A migrated database with no world yet, prepared by `prepare` before the start-up opens it.
    void prepare_database(const std::string& sql) {
        auto pool = open_pool(layout.database_path);
        migrate(*pool, embedded_migrations());
        exec_ok(*pool, sql);
        exec_ok(*pool, "PRAGMA wal_checkpoint(TRUNCATE)");
    }

    TempDir dir;
    WorkspaceLayout layout = layout_in(dir);
};

TEST_F(BootstrapTest, FirstStartCreatesTheDefaultWorldAndItsBookkeeping) {
    auto started = start();
    ASSERT_TRUE(started) << started.error().log_text();
    const LocalState& state = *started;
    auto& pool = *state.database;

    auto run_id = util::Uuid::parse_canonical(state.run_id);
    ASSERT_TRUE(run_id);
    EXPECT_EQ(state.run_id[14], '4');  // the version digit
    EXPECT_EQ(state.managed_root, fs::canonical(layout.managed_root));
    ASSERT_TRUE(state.workspace_layout);
    EXPECT_EQ(state.workspace_layout->device_id, layout.device_id);
    EXPECT_EQ(state.backup_database_path, backup_path());
    EXPECT_TRUE(fs::exists(backup_path()));
    EXPECT_EQ(state.startup_notice, std::nullopt);
    EXPECT_TRUE(state.write_gate);

    const std::string world = one(pool, "SELECT id FROM rooms");
    auto world_id = util::Uuid::parse_canonical(world);
    ASSERT_TRUE(world_id);
    EXPECT_EQ(world[14], '7');
    EXPECT_EQ(one(pool, "SELECT count(*) || '|' || name || '|' || grid_width || '|' || grid_depth FROM rooms"),
              "1|My room|200|200");
    EXPECT_EQ(one(pool, "SELECT count(*) FROM plan_segments WHERE room_id = '" + world + "'"), "119");
    EXPECT_EQ(one(pool, "SELECT count(*) FROM plan_lights WHERE room_id = '" + world + "'"), "1");
    EXPECT_EQ(one(pool, "SELECT count(*) FROM boxes WHERE room_id = '" + world + "'"), "2");

    // The template's settings, with the row's revision raised once.
    auto world_template = templates::load_default_world_template();
    ASSERT_TRUE(world_template);
    auto preferences = load_preferences(pool);
    ASSERT_TRUE(preferences) << preferences.error().log_text();
    EXPECT_EQ(static_cast<const records::PreferenceValues&>(*preferences),
              static_cast<const records::PreferenceValues&>(world_template->settings));
    {
        TempDir other;
        auto untouched = fresh_database(other);
        EXPECT_EQ(std::stoll(one(pool, "SELECT revision FROM app_preferences")),
                  std::stoll(one(*untouched, "SELECT revision FROM app_preferences")) + 1);
    }

    // The entries below the managed root, and the world's own content folder.
    const fs::path root = *state.managed_root;
    EXPECT_TRUE(fs::is_regular_file(root / "Getting started" / "Example note.md"));
    EXPECT_TRUE(fs::is_regular_file(root / "AI_WORLD_BUILD_GUIDE.md"));
    EXPECT_TRUE(fs::is_directory(root / "local-worlds" / (world + "-my-room")));

    EXPECT_EQ(one(pool, "SELECT home_room_id FROM managed_sync_config WHERE id = 1"), world);
    EXPECT_EQ(one(pool, "SELECT generation || '|' || baseline_complete FROM managed_sync_state WHERE id = 1"), "0|0");
    EXPECT_EQ(one(pool, "SELECT workspace_id || '|' || local_device_id FROM portable_workspace_identity"),
              std::string(kWorkspaceId) + "|" + std::string(kDeviceId));
    EXPECT_EQ(one(pool, "SELECT migration_key FROM local_startup_migrations"), "portable-logical-identities-v1");
}

TEST_F(BootstrapTest, SecondStartChangesNothing) {
    std::map<std::string, std::vector<std::string>> first_tables;
    std::map<std::string, std::string> first_tree;
    std::string first_run;
    {
        auto first = start();
        ASSERT_TRUE(first) << first.error().log_text();
        first_tables = dump_tables(*first->database);
        first_run = first->run_id;
    }
    first_tree = dump_tree(layout.managed_root);

    auto second = start();
    ASSERT_TRUE(second) << second.error().log_text();
    EXPECT_NE(second->run_id, first_run);
    EXPECT_EQ(second->startup_notice, std::nullopt);
    const auto second_tables = dump_tables(*second->database);
    for (const auto& [table, content] : first_tables) EXPECT_EQ(second_tables.at(table), content) << table;
    EXPECT_EQ(second_tables.size(), first_tables.size());
    EXPECT_EQ(dump_tree(layout.managed_root), first_tree);
}

// A run that ended in the middle of a copy, an archive or an extraction left its operation folder in
// staging; the next start removes those folders and nothing else.
TEST_F(BootstrapTest, StartUpRemovesOperationFoldersACrashLeftInStaging) {
    const fs::path staging = layout.managed_root / ".vantarel" / "staging";
    write_text(staging / "op-00112233aabbccdd" / "staged-copy" / "deep" / "half.bin", "half");
    write_text(staging / "op-44556677eeff0011" / "archive.zip", "PK");
    write_text(staging / "notes-of-someone-else.txt", "kept");
    write_text(layout.managed_root / "op-top-level" / "kept.txt", "kept");
    auto started = start();
    ASSERT_TRUE(started) << started.error().log_text();
    EXPECT_EQ(dump_tree(staging), (std::map<std::string, std::string>{{"notes-of-someone-else.txt", "kept"}}));
    EXPECT_EQ(read_text(layout.managed_root / "op-top-level" / "kept.txt"), "kept");
}

// A link in place of the staging folder is never followed, and the start goes on.
TEST_F(BootstrapTest, AStagingFolderThatIsALinkIsLeftAlone) {
    write_text(dir / "elsewhere" / "op-1" / "precious.txt", "precious");
    fs::create_directories(layout.managed_root / ".vantarel");
    fs::create_directory_symlink(dir / "elsewhere", layout.managed_root / ".vantarel" / "staging");
    auto started = start();
    ASSERT_TRUE(started) << started.error().log_text();
    EXPECT_EQ(read_text(dir / "elsewhere" / "op-1" / "precious.txt"), "precious");
}

TEST_F(BootstrapTest, NewerSchemaIsRefusedWithoutTouchingTheFile) {
    prepare_database(
        "INSERT INTO schema_migrations (version, description, success, checksum, execution_time) "
        "VALUES (56, 'later', 1, zeroblob(48), 0)");
    const std::string before = read_text(layout.database_path);

    auto started = start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind(), ErrorKind::UnsupportedSchema);
    EXPECT_EQ(read_text(layout.database_path), before);
    EXPECT_FALSE(fs::exists(backup_path())) << "nothing after the version check runs";
}

TEST_F(BootstrapTest, FailedSeedingLeavesNoHalfWrittenWorld) {
    prepare_database(
        "CREATE TRIGGER refuse_settings BEFORE UPDATE ON app_preferences BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto started = start();
    ASSERT_FALSE(started);
    auto pool = open_pool(layout.database_path);
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM rooms"), "0");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM plan_segments"), "0");
    EXPECT_FALSE(fs::exists(layout.managed_root / "Getting started"));
}

TEST_F(BootstrapTest, DamagedBackupDatabaseLeavesANoticeAndTheStartUpCompletes) {
    write_text(backup_path(), std::string(4096, '\x42'));
    auto started = start();
    ASSERT_TRUE(started) << started.error().log_text();
    EXPECT_EQ(started->backup_database_path, std::nullopt);
    EXPECT_EQ(started->startup_notice, std::string(kNoticeAutomaticBackupsUnavailable));
    EXPECT_EQ(one(*started->database, "SELECT count(*) FROM rooms"), "1");
}

TEST_F(BootstrapTest, ImportInterruptedByACrashIsRecoveredAtTheNextStart) {
    const std::string device(kDeviceId);
    const fs::path staged = layout.managed_root / (".vantarel-import-" + device + "-7f.partial");
    const fs::path published = layout.managed_root / ("Imported world - Garden - " + device + " - 0123abcd");
    write_text(staged / "world.json", "{}");
    write_text(published / "notes.txt", "the user's");
    auto started = start();
    ASSERT_TRUE(started) << started.error().log_text();
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_EQ(read_text(published / "notes.txt"), "the user's");
}

TEST_F(BootstrapTest, WorldFolderThatCannotBeMadeStopsTheStartUpAtTheEnd) {
    write_text(layout.managed_root / "local-worlds", "a file where the folder belongs");
    auto started = start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind(), ErrorKind::ManagedLinkBlocked);
    auto pool = open_pool(layout.database_path);
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM rooms"), "1") << "work committed before stays";
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_identity"), "1");
}

TEST_F(BootstrapTest, ManagedRootThatIsALinkIsRefusedFirst) {
    fs::remove(layout.managed_root);
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", layout.managed_root);
    auto started = start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind(), ErrorKind::ManagedLinkBlocked);
    EXPECT_FALSE(fs::exists(layout.database_path));
}

TEST_F(BootstrapTest, MissingManagedRootIsCreated) {
    fs::remove(layout.managed_root);
    auto started = start();
    ASSERT_TRUE(started) << started.error().log_text();
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(layout.managed_root)));
}

}  // namespace
}  // namespace vantarel::storage
