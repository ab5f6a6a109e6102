// The version check and the migration runner: refusals leave the file untouched, applied texts are
// compared by checksum, interrupted migrations are retried, and the data-moving migrations move data
// from a database stopped just before them.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {
using namespace testing;

// Reads the file in binary mode, so the string holds its exact bytes and two snapshots can be
// compared with ==. A file that can't be opened gives an empty string, not an error.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Applies migrations 1..before-1, runs the old-shape setup, then applies the rest.
PoolHandle stopped_before(const TempDir& dir, std::int64_t before, const std::string& setup) {
    // Each call uses the fixed name old.sqlite3, so a test that needs two databases must pass two
    // different directories.
    auto pool = open_pool(dir / "old.sqlite3");
    migrate(*pool, migrations_through(before - 1));
    // The setup runs against the schema as it stood at version before-1. Its column lists, and
    // above all its INSERTs without one, must match that old shape and not the current one.
    exec_ok(*pool, setup);
    // The full list is passed again, including the migrations that have already run. Those are
    // recognised by their rows in schema_migrations, so work resumes at version `before` and meets
    // the rows the setup just wrote.
    migrate(*pool, embedded_migrations());
    return pool;
}

TEST(VersionCheck, NewEmptyAndCurrentDatabasesPass) {
    TempDir dir;
    auto pool = open_pool(dir / "new.sqlite3");
    // The database has no tables at all here, so the check must accept a missing schema_migrations
    // table as well as an old version.
    EXPECT_TRUE(check_schema_version(*pool));
    // Next comes the table without rows, where max(version) would be NULL. The check must pass
    // this state too, and the runner must then accept the existing table and start from migration
    // 1.
    exec_ok(*pool,
            "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, description TEXT NOT NULL, "
            "installed_on INTEGER NOT NULL DEFAULT 0, success INTEGER NOT NULL, checksum BLOB NOT NULL, "
            "execution_time INTEGER NOT NULL)");
    EXPECT_TRUE(check_schema_version(*pool));
    EXPECT_TRUE(run_migrations(*pool));
    // Version is the primary key, so 55 rows between 1 and 55 also prove that there are no gaps. A
    // min(success) of 1 means that no row is marked as failed.
    EXPECT_EQ(one(*pool, "SELECT count(*), min(version), max(version), min(success) FROM schema_migrations"),
              "55|1|55|1");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM schema_migrations WHERE execution_time < 0 OR length(checksum) <> 48"),
              "0");
    // Nothing left to run: a second pass changes nothing.
    const auto before = rows(*pool, "SELECT version, installed_on, execution_time FROM schema_migrations");
    // The snapshot includes installed_on and execution_time, so a migration that was applied again
    // or a row that was rewritten would show up even if the set of versions stayed the same.
    EXPECT_TRUE(check_schema_version(*pool));
    EXPECT_TRUE(run_migrations(*pool));
    EXPECT_EQ(rows(*pool, "SELECT version, installed_on, execution_time FROM schema_migrations"), before);
}

TEST(VersionCheck, NewerDatabaseIsRefusedAndLeftAsItWas) {
    TempDir dir;
    {
        // The inner scope closes this pool before the file is read, so the bytes taken below are
        // those of a database with no open connection from this test.
        auto pool = fresh_database(dir);
        // Version 56 is one past the newest embedded migration, 55. In WAL mode a committed row
        // may still sit in the log beside the database, so the TRUNCATE checkpoint moves it into
        // the main file, the only one that is compared.
        exec_ok(*pool,
                "INSERT INTO schema_migrations (version, description, success, checksum, execution_time) "
                "VALUES (56, 'from the future', 1, zeroblob(48), 1); PRAGMA wal_checkpoint(TRUNCATE);");
    }
    const std::string before = file_bytes(dir / "vantarel.sqlite3");
    auto pool = open_pool(dir / "vantarel.sqlite3");
    auto checked = check_schema_version(*pool);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().kind(), ErrorKind::UnsupportedSchema);
    EXPECT_EQ(checked.error().log_text(), "the database schema is newer than this application supports");
    // The pool is closed before the second read. SQLite checkpoints the log when the last
    // connection closes, so a write made by the check would reach the main file and change its
    // bytes.
    pool.reset();
    EXPECT_EQ(file_bytes(dir / "vantarel.sqlite3"), before);
}

TEST(MigrationRunner, RefusesModifiedMissingAndPartialMigrations) {
    // Each case damages a fully migrated database in one way. The missing case also deletes row
    // 55, which leaves one migration pending: if the runner started work before validating, that
    // row would come back and the comparison would fail. The partial case marks both 30 and 31,
    // and the error must name the lower one.
    const struct {
        const char* name;
        std::string tamper;
        // Only the beginning of the message is matched, because it is tested with starts_with. Any
        // text that follows it is left open.
        std::string failure;
    } cases[] = {
        {"modified", "UPDATE schema_migrations SET checksum = zeroblob(48) WHERE version = 17",
         "migration 17 was previously applied but has been modified"},
        {"missing",
         "DELETE FROM schema_migrations WHERE version = 55; "
         "INSERT INTO schema_migrations (version, description, success, checksum, execution_time) "
         "VALUES (0, 'unknown', 1, zeroblob(48), 1)",
         "migration 0 was previously applied but is missing in the resolved migrations"},
        {"partial", "UPDATE schema_migrations SET success = 0 WHERE version IN (30, 31)",
         "migration 30 is partially applied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is created inside the loop, so damage from one case cannot carry over into
        // the next.
        TempDir dir;
        auto pool = fresh_database(dir);
        exec_ok(*pool, c.tamper);
        // Taken after the tampering, this snapshot joins every schema statement with each version
        // and its checksum. The refusal must leave both as they are, so the runner may not repair
        // the history or create objects before it fails.
        const auto schema =
            rows(*pool, "SELECT sql FROM sqlite_master UNION ALL SELECT version || checksum FROM schema_migrations");
        auto run = run_migrations(*pool);
        ASSERT_FALSE(run);
        EXPECT_EQ(run.error().kind(), ErrorKind::Migration);
        // This has to be an ASSERT, because the pointer is dereferenced in the lines below.
        ASSERT_NE(run.error().sql_failure(), nullptr);
        EXPECT_TRUE(run.error().sql_failure()->message().starts_with(c.failure))
            << run.error().sql_failure()->message();
        EXPECT_EQ(
            rows(*pool, "SELECT sql FROM sqlite_master UNION ALL SELECT version || checksum FROM schema_migrations"),
            schema);
    }
}

TEST(MigrationRunner, FailingMigrationRollsBackAndIsRetried) {
    TempDir dir;
    auto pool = open_pool(dir / "db.sqlite3");
    migrate(*pool, migrations_through(2));
    // The begin of one call is paired with the end of another, so both calls must return views
    // over the same storage.
    std::vector<Migration> list(migrations_through(2).begin(), migrations_through(2).end());
    // The first statement is valid and the second names a table that does not exist, so the
    // failure comes after part of the migration has already run.
    list.push_back(make_migration(3, "broken", "UPDATE boxes SET color = '#000000'; SELECT * FROM no_such_table;"));
    auto failed = run_migrations(*pool, list);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), ErrorKind::Migration);
    // No row for version 3 may remain, not even one marked as failed, since such a row would block
    // the next run as partially applied.
    EXPECT_EQ(one(*pool, "SELECT max(version) FROM schema_migrations"), "2");
    // This run uses the embedded list, whose migration 3 has a different text from the broken one.
    // It can succeed only if the failed attempt left no checksum behind to be compared.
    EXPECT_TRUE(run_migrations(*pool));
    EXPECT_EQ(one(*pool, "SELECT max(version) FROM schema_migrations"), "55");
}

// A process that dies in the middle of a migration leaves a hot write-ahead log with an uncommitted
// transaction; the next open rolls it back and the runner applies the migration from the start.
TEST(MigrationRunner, CrashDuringAMigrationIsFinishedAtTheNextStart) {
    TempDir dir;
    const auto file = dir / "db.sqlite3";
    {
        auto pool = open_pool(file);
        // The room is written at version 38, before the crash, so it can later prove that
        // committed data survived and was picked up by migration 39.
        migrate(*pool, migrations_through(38));
        exec_ok(
            *pool,
            "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('r', 'R', 9, 9, 1, 1)");
    }
    // The list is indexed from zero, so [38] is migration 39, the first one not yet applied. Its
    // opening 2000 characters stand for the part that ran before the process died.
    const std::string half = std::string(embedded_migrations()[38].sql.substr(0, 2000));
    // The pool above is already closed at this point. An SQLite connection must not be carried
    // across fork, so the child opens its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // BEGIN IMMEDIATE takes the write lock at once and keeps the statements that follow in one
        // open transaction. Without it each statement would commit by itself, and the half
        // migration would become permanent.
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        // Cuts the text back to its last semicolon, so it does not break off in the middle of a
        // word or clause. If there were no semicolon, rfind would return npos, and npos + 1 wraps
        // to 0, giving an empty string.
        const std::string cut = half.substr(0, half.rfind(';') + 1);
        sqlite3_exec(db, cut.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA cache_spill = 1; PRAGMA cache_size = 1;", nullptr, nullptr, nullptr);
        _exit(0);  // no commit, no close
    }
    int status = 0;
    // The parent waits until the child is gone, and with it the child's file locks, before it
    // opens the same database again.
    waitpid(child, &status, 0);
    auto pool = open_pool(file);
    // These two checks come before the runner is called, so they show that opening the file was
    // enough to discard the half migration: the version is still 38 and the table is absent.
    EXPECT_EQ(one(*pool, "SELECT max(version) FROM schema_migrations"), "38");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM sqlite_master WHERE name = 'portable_workspace_identity'"), "0");
    ASSERT_TRUE(check_schema_version(*pool));
    ASSERT_TRUE(run_migrations(*pool));
    EXPECT_EQ(one(*pool, "SELECT max(version) FROM schema_migrations"), "55");
    // The result is ordered by outbox id, so this also fixes the order of publishing: the
    // preferences row first, then the room that was stored before the crash.
    EXPECT_EQ(rows(*pool, "SELECT entity_kind, entity_id FROM portable_workspace_outbox ORDER BY id"),
              (std::vector<std::string>{"preferences|1", "room|r"}));
}

TEST(DataMigrations, SpatialBoxesAndFolderYellow) {
    TempDir dir;
    // The INSERTs into rooms and boxes name no columns, so they fit only the table shapes left by
    // migration 1. The two folder sources get different locator hashes, one all zero and one
    // random.
    auto pool = stopped_before(
        dir, 2,
        "INSERT INTO rooms VALUES ('r', 'R', 0, 12, 12, 1, 1, 1);"
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, updated_at) "
        "VALUES ('f', 'linux', x'00', zeroblob(32), 'f', 1, 1), ('g', 'linux', x'01', randomblob(32), 'g', 1, 1);"
        "INSERT INTO boxes VALUES ('b', 'r', 'f', NULL, '#5B8DEF', 0, 0, 1, 1, 1), ('c', 'r', 'g', NULL, '#123456', 1, 0, 1, 1, 1);");
    // Migration 2 sets 30 x 30, 4 then 80 x 80, 7 at least 400, 11 down to 200.
    EXPECT_EQ(one(*pool, "SELECT grid_width, grid_depth, revision FROM rooms"), "200|200|3");
    // +25 (4), +160 (7), -100 (11).
    EXPECT_EQ(rows(*pool, "SELECT id, size_preset, grid_x, grid_y, grid_z, color, revision FROM boxes ORDER BY id"),
              (std::vector<std::string>{"b|normal|85|0|85|#E6B84A|3", "c|normal|86|0|85|#123456|2"}));
}

TEST(DataMigrations, EditableFloorPlanSeedsAWalledSquareAndWideDoors) {
    TempDir dir;
    auto pool = open_pool(dir / "db.sqlite3");
    migrate(*pool, migrations_through(3));
    exec_ok(
        *pool,
        "INSERT INTO rooms VALUES ('r', 'R', 0, 30, 30, 1, 1, 1);"
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, updated_at) "
        "VALUES ('f', 'linux', x'00', zeroblob(32), 'f', 1, 1), ('g', 'linux', x'01', randomblob(32), 'g', 1, 1);"
        // Neighbours whose shifted cells meet the other's old one.
        "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) "
        "VALUES ('b', 'r', 'f', '#E6B84A', 0, 0, 1, 1), ('c', 'r', 'g', '#E6B84A', 25, 25, 1, 1);");
    // The shift adds 25 to both axes. Box b moves to 25,25, the cell c holds until it moves to
    // 50,50 in the same migration, so the update must cope with that overlap.
    migrate(*pool, migrations_through(4));
    EXPECT_EQ(rows(*pool, "SELECT id, grid_x, grid_z FROM boxes ORDER BY id"),
              (std::vector<std::string>{"b|25|25", "c|50|50"}));
    // A 30 x 30 room gets four sides of 30 one-cell segments, 120 in total, and one of them is the
    // door.
    EXPECT_EQ(one(*pool, "SELECT count(*), sum(kind = 'door') FROM plan_segments"), "120|1");
    // Segment ids end in their index along the side, counted from 0. With the room's corner
    // shifted to 25, north segment 14 lies at x = 25 + 14 = 39. East segment 29 lies at x = 25 +
    // 30 = 55 and z = 25 + 29 = 54, and the light sits in the middle at 25 + 15 = 40.
    EXPECT_EQ(one(*pool, "SELECT id, grid_x, grid_z, orientation FROM plan_segments WHERE kind = 'door'"),
              "r:north:14|39|25|horizontal");
    EXPECT_EQ(one(*pool, "SELECT id, grid_x, grid_z FROM plan_segments WHERE id = 'r:east:29'"), "r:east:29|55|54");
    EXPECT_EQ(one(*pool, "SELECT id, grid_x, grid_z FROM plan_lights"), "r:central-light|40|40");
    // A second door with no wall after it takes the one before it and moves there.
    exec_ok(*pool,
            "DELETE FROM plan_segments WHERE id = 'r:south:11';"
            "UPDATE plan_segments SET kind = 'door' WHERE id = 'r:south:10'");
    migrate(*pool, migrations_through(5));
    // Both doors now span two cells. The north door stays at 39 and absorbs segment 15, while the
    // south door moves from 35 to 34 and absorbs segment 9, which is why those two walls must be
    // gone below.
    EXPECT_EQ(
        rows(*pool,
             "SELECT id, grid_x, grid_z, span, revision, color FROM plan_segments WHERE kind = 'door' ORDER BY id"),
        (std::vector<std::string>{"r:north:14|39|25|2|2|#98A497", "r:south:10|34|55|2|2|#98A497"}));
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM plan_segments WHERE id IN ('r:north:15', 'r:south:9')"), "0");
    EXPECT_EQ(one(*pool, "SELECT color FROM plan_segments WHERE id = 'r:west:3'"), "#A89491");
}

TEST(DataMigrations, ResizeToTwoHundredDropsWhatFallsOutside) {
    TempDir dir;
    auto pool = stopped_before(
        dir, 11,
        "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('r', 'R', 400, 400, 1, 1);"
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, updated_at) VALUES "
        "('keep', 'r', 150, 150, 'horizontal', 'wall', 2, 1, 1), ('edge', 'r', 299, 120, 'horizontal', 'wall', 1, 1, 1),"
        "('out', 'r', 299, 120, 'vertical', 'wall', 1, 1, 1), ('wide', 'r', 299, 130, 'horizontal', 'wall', 2, 1, 1);"
        "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('in', 'r', 100, 100, 1, 1), ('gone', 'r', 50, 100, 1, 1);"
        "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, created_at, updated_at) VALUES "
        "('clip', 'r', 90, 150, 150, 150, '#000000', 1, 1), ('point', 'r', 10, 20, 40, 20, '#000000', 1, 1);");
    // Going from 400 to 200 cells takes 100 off each coordinate. Segment edge starts at 299 - 100
    // = 199 and ends exactly at the border of 200, so it stays. Segment wide starts at the same x
    // but spans two cells and would end at 201, so it is dropped. The vertical one runs along z
    // and does not cross that border.
    EXPECT_EQ(rows(*pool, "SELECT id, grid_x, grid_z FROM plan_segments ORDER BY id"),
              (std::vector<std::string>{"edge|199|20", "keep|50|50", "out|199|20"}));
    // Light in moves from 100 to 0 and is still inside. Light gone would land at -50 and is
    // removed, not clamped to the edge.
    EXPECT_EQ(rows(*pool, "SELECT id, grid_x FROM plan_lights"), std::vector<std::string>{"in|0"});
    // Lines are clipped instead: clip runs from -10 to 50 after the shift and becomes 0 to 50.
    // Line point would run from -90 to -60, so clipping leaves no length and the row is dropped.
    EXPECT_EQ(rows(*pool, "SELECT id, start_grid_x, end_grid_x FROM floor_lines"),
              std::vector<std::string>{"clip|0|50"});
}

TEST(DataMigrations, FramelessMediaAndPortableEnqueue) {
    TempDir dir;
    auto pool = stopped_before(
        dir, 30,
        "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('r', 'R', 200, 200, 1, 1);"
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) VALUES ('s', 'r', 1, 1, 'horizontal', 'wall', 1, 1);"
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, updated_at, source_kind) VALUES "
        "('doc', 'linux', x'00', zeroblob(32), 'Notes.MD', 1, 1, 'file'), ('dir', 'linux', x'01', randomblob(32), 'photos.pdf', 1, 1, 'directory');"
        "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, color, size_preset, last_grid_x, last_grid_y, last_grid_z, box_revision, created_at, updated_at) VALUES "
        "('p1', 's', 'negative', 'b1', 'doc', '#E6B84A', 'normal', 1, 0, 1, 1, 1, 1), ('p2', 's', 'positive', 'b2', 'dir', '#E6B84A', 'normal', 1, 0, 1, 1, 1, 1);");
    // The file Notes.MD loses its frame and is shown whole, so its extension is matched in spite
    // of the capitals. The source photos.pdf is a directory, so its extension does not count and
    // its poster keeps the old values and revision 1.
    EXPECT_EQ(rows(*pool, "SELECT id, frame, image_fit, revision FROM source_wall_posters ORDER BY id"),
              (std::vector<std::string>{"p1|none|contain|2", "p2|slim|cover|1"}));
    // Migration 39 published every portable row that existed.
    EXPECT_EQ(
        rows(*pool,
             "SELECT entity_kind || ':' || entity_id FROM portable_workspace_outbox ORDER BY entity_kind, entity_id"),
        (std::vector<std::string>{"preferences:1", "room:r", "segment:s", "source:dir", "source:doc",
                                  "source_wall_poster:p1", "source_wall_poster:p2"}));
}

TEST(DataMigrations, AutomaticConflictResolution) {
    TempDir dir;
    // This is an SQL expression to be pasted into the statements, not the value itself. SQLite
    // repeats the character as often as the precision says, giving a string of 36 x's.
    const std::string id = "printf('%.36c', 'x')";
    auto pool = stopped_before(
        dir, 44,
        "INSERT INTO portable_box_placement_intents VALUES ('pending', 'r', 'f', 'explicit', 'normal', 0, 0, 0, 0, 0, " +
            id + ", " + id +
            ", '{}', '{}', 0, 1);"
            "INSERT INTO sync_conflicts VALUES (printf('%.36c', 'a'), 'box', 'b', " +
            id +
            ", printf('%.36c', 'y'), NULL, 10, NULL),"
            " (printf('%.36c', 'b'), 'box_placement', 'pending', " +
            id +
            ", printf('%.36c', 'y'), NULL, 20, NULL);"
            "UPDATE portable_sync_status SET status = 'conflict_requires_attention';");
    // The box conflict is closed with its own detection time, 10, as resolved_at. The placement
    // conflict, which has an intent row with the same id, stays open.
    EXPECT_EQ(rows(*pool, "SELECT entity_id, coalesce(resolved_at, 'open') FROM sync_conflicts ORDER BY detected_at"),
              (std::vector<std::string>{"b|10", "pending|open"}));
    // One open conflict is enough to keep the status. The second database below holds just the box
    // conflict, so there the status can return to up_to_date.
    EXPECT_EQ(one(*pool, "SELECT status FROM portable_sync_status"), "conflict_requires_attention");

    TempDir other;
    auto resolved = stopped_before(other, 44,
                                   "INSERT INTO sync_conflicts VALUES (printf('%.36c', 'a'), 'box', 'b', " + id +
                                       ", printf('%.36c', 'y'), NULL, 10, NULL);"
                                       "UPDATE portable_sync_status SET status = 'conflict_requires_attention';");
    EXPECT_EQ(one(*resolved, "SELECT status FROM portable_sync_status"), "up_to_date");
}

TEST(DataMigrations, WorldLinksLimitAndLocalContent) {
    TempDir dir;
    auto pool = stopped_before(
        dir, 46,
        "UPDATE workspace_session_settings SET max_open_items = 64;"
        "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('r', 'R', 200, 200, 1, 1);"
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) VALUES ('s', 'r', 1, 1, 'horizontal', 'door', 1, 1);"
        "INSERT INTO world_standard_links VALUES ('r', 'segment', 's', 'world_uri', 'vantarel://x');"
        "INSERT INTO world_standard_metadata (world_id, created_at, updated_at) VALUES ('r', 1, 1);"
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, updated_at, managed) VALUES ('m', 'linux', x'00', zeroblob(32), 'm', 1, 1, 1);"
        "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) VALUES ('b1', 'r', 'm', '#E6B84A', 1, 1, 1, 1), ('b2', 'r', 'm', '#E6B84A', 2, 1, 1, 1);"
        "INSERT INTO managed_sync_entries (entry_key, top_level_key, platform, locator_native, locator_hash, display_name, source_kind, relative_depth, folder_source_id, last_seen_generation, created_at, updated_at, representation_suppressed) "
        "VALUES (zeroblob(32), zeroblob(32), 'linux', x'00', zeroblob(32), 'm', 'directory', 1, 'm', 1, 1, 1, 1);"
        "DELETE FROM portable_workspace_outbox;");
    EXPECT_EQ(one(*pool, "SELECT max_open_workspace_items FROM app_preferences"), "64");
    // The setup ends by emptying the outbox, so these rows come from the migrations alone. The
    // room has world metadata and the segment has a world link, and the folder source and boxes
    // are not queued.
    EXPECT_EQ(rows(*pool, "SELECT entity_kind || ':' || entity_id FROM portable_workspace_outbox ORDER BY entity_kind"),
              (std::vector<std::string>{"room:r", "segment:s"}));
    // Both boxes show source m in world r, yet they yield a single reference. The flag 1 is
    // carried over from the managed sync entry.
    EXPECT_EQ(
        rows(*pool, "SELECT folder_source_id, world_id, representation_suppressed FROM managed_global_references"),
        std::vector<std::string>{"m|r|1"});
    EXPECT_EQ(one(*pool, "SELECT group_concat(DISTINCT storage_scope) FROM boxes"), "portable");
}

TEST(DataMigrations, QuarterResolutionScaleKeepsThePreferencesRowAndItsTrigger) {
    TempDir dir;
    auto pool = open_pool(dir / "old.sqlite3");
    migrate(*pool, migrations_through(54));
    // Gives the columns recognisable values, including a NULL, so that a value lost or swapped
    // while the row is carried over would show in the comparison.
    exec_ok(*pool,
            "UPDATE app_preferences SET walk_speed = 12.5, field_of_view = 60, master_salt = randomblob(16), "
            "master_hash = randomblob(32), revision = 7, created_at = 5, updated_at = 6, sound_enabled = 0, "
            "lighting_mode = 'astronomical', light_brightness = 1.5, location_name = 'Utrecht', latitude = 52.09, "
            "longitude = 5.12, language = 'nl', active_room_id = 'r', pause_videos_out_of_view = 0, "
            "pause_videos_outside_active_room = 0, max_active_videos = 5, keyboard_look_speed = 2.5, "
            "appearance_theme = 'dark', terminal_safety_acknowledged = 1, max_open_workspace_items = 64, "
            "render_distance_chunks = 5, max_rendered_objects = 2000, frame_rate_limit = NULL, "
            "resolution_scale_percent = 50, anti_aliasing = 0, max_shadow_lights = 2, shadow_resolution = 1024, "
            "labels_enabled = 0, posters_enabled = 1, transparency_enabled = 0, decorations_enabled = 1, "
            "floor_lines_enabled = 0, graphics_chosen = 1;"
            "DELETE FROM portable_workspace_outbox;");
    // Selecting * compares the columns in their order as well as their values. The two blobs are
    // added as hex so that their bytes are compared as readable text.
    const std::string every_column = "SELECT *, hex(master_salt), hex(master_hash) FROM app_preferences";
    const auto before = rows(*pool, every_column);
    ASSERT_EQ(before.size(), 1u);
    // exec returns the error text if the statement fails, so a value here means that version 54
    // still refuses 25. The refused update changes nothing, and the snapshot above stays valid.
    EXPECT_EQ(exec(*pool, "UPDATE app_preferences SET resolution_scale_percent = 25").has_value(), true);

    migrate(*pool, embedded_migrations());
    EXPECT_EQ(rows(*pool, every_column), before);
    exec_ok(*pool, "UPDATE app_preferences SET resolution_scale_percent = 25");
    EXPECT_EQ(one(*pool, "SELECT resolution_scale_percent FROM app_preferences"), "25");
    // The limit was lowered, not removed: 25 is now accepted, but 20 must still fail on the CHECK
    // constraint.
    const auto refused = exec(*pool, "UPDATE app_preferences SET resolution_scale_percent = 20");
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("CHECK constraint failed"), std::string::npos) << *refused;
    // The graphics stay on this device; a portable member still publishes the row.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
    exec_ok(*pool, "UPDATE app_preferences SET walk_speed = 9");
    EXPECT_EQ(rows(*pool, "SELECT entity_kind || ':' || entity_id FROM portable_workspace_outbox"),
              std::vector<std::string>{"preferences:1"});
}

}  // namespace
}  // namespace vantarel::storage
