// Automatic world backups on a started workspace: the fingerprint that decides whether a snapshot is
// written, the snapshot room and its derived ids, the five kept per world and what pruning removes, and
// a snapshot that fails part-way leaving the backups as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "startup_test_support.hpp"
#include "storage/world_backup/world_backup.hpp"
#include "support/world_backup_support.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {
namespace {
using namespace testing;
using ::vantarel::testing::back_up_active_world;
using ::vantarel::testing::RefusedStatement;

// 36 characters, the same length as a generated backup id.
constexpr const char* kWorld = "0190b000-0000-7000-8000-0000000000a1";
constexpr const char* kOther = "0190b000-0000-7000-8000-0000000000b2";

// The frame of one field: its length as 8 little-endian bytes, then the bytes.
std::string framed(const std::string& bytes) {
    std::string out;
    // Takes the lowest byte first: a size of 258 gives 02 01 and six zero bytes. The cast keeps
    // bytes above 127 as raw char values.
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bytes.size() >> (8 * i)) & 0xFF);
    return out + bytes;
}

// Runs snapshots of the active world and inspects the result through SQL. The helpers attach the
// backup file under the schema name the snapshot itself uses and detach it again before returning,
// so the code under test normally starts without it. SQLite keeps attachments per connection, so
// the attach, the query and the detach must reach the same one.
class WorldBackupTest : public StartedStorageTest {
protected:
    void SetUp() override {
        StartedStorageTest::SetUp();
        // The helpers dereference this optional unchecked. A fatal failure in SetUp keeps
        // GoogleTest from running the test body.
        ASSERT_TRUE(state.backup_database_path.has_value());
    }

    Result<bool> snapshot() { return back_up_active_world(pool(), *state.backup_database_path); }
    // True if a backup was written, false if the world was unchanged. An error also returns false
    // but records a test failure first, so EXPECT_FALSE(written()) cannot pass on a broken
    // snapshot.
    bool written() {
        auto done = snapshot();
        EXPECT_TRUE(done) << done.error().log_text();
        return done.value_or(false);
    }
    // A query of the backup schema, which is attached only for it.
    std::vector<std::string> backup_rows(const std::string& sql) {
        exec_ok(pool(), "ATTACH DATABASE '" + state.backup_database_path->string() + "' AS vantarel_backups");
        auto out = rows(pool(), sql);
        exec_ok(pool(), "DETACH DATABASE vantarel_backups");
        return out;
    }
    // First row of the result. The marker text keeps a query without rows apart from one that
    // returned an empty value.
    std::string backup_one(const std::string& sql) {
        auto all = backup_rows(sql);
        return all.empty() ? "<no row>" : all.front();
    }
    void backup_exec(const std::string& sql) {
        exec_ok(pool(), "ATTACH DATABASE '" + state.backup_database_path->string() + "' AS vantarel_backups");
        exec_ok(pool(), sql);
        exec_ok(pool(), "DETACH DATABASE vantarel_backups");
    }
    // The number of rows of every table of the backup database that has any.
    std::map<std::string, std::string> backup_counts() {
        std::map<std::string, std::string> counts;
        // backup_rows returns a finished list and has detached the schema by the time the loop
        // body runs. backup_one can therefore attach under the same name; with the schema still
        // attached, SQLite would refuse the second ATTACH.
        for (const std::string& table : backup_rows("SELECT name FROM vantarel_backups.sqlite_master WHERE type = "
                                                    "'table' AND name NOT LIKE 'sqlite_%'")) {
            const std::string n = backup_one("SELECT COUNT(*) FROM vantarel_backups.\"" + table + "\"");
            // Empty tables are left out, so a missing key means no rows. Comparing two of these
            // maps compares the row counts of the whole backup database.
            if (n != "0") counts[table] = n;
        }
        return counts;
    }
    // Oldest first, with the id deciding between equal times. The pruning tests depend on this
    // order when they pick a snapshot by index.
    std::vector<std::string> snapshot_rooms() {
        return backup_rows(
            "SELECT snapshot_room_id FROM vantarel_backups.vantarel_world_backups ORDER BY created_at, "
            "id");
    }

    // Does not check that the world exists; one test passes an id without a room on purpose.
    void activate(const std::string& world) {
        exec_ok(pool(), "UPDATE app_preferences SET active_room_id = '" + world + "' WHERE id = 1");
    }
    // OR IGNORE leaves an existing room as it is. The five-backups test adds kOther before
    // furnish_world does, and its first name then stays.
    void add_room(const std::string& id, const std::string& name) {
        exec_ok(pool(),
                "INSERT OR IGNORE INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, "
                "updated_at) VALUES ('" +
                    id + "', '" + name + "', 9, 20, 20, 1, 1)");
    }
    // A world with something of every kind a snapshot carries or leaves out, made the active world.
    void furnish_world() {
        const std::string w = kWorld;
        // Added first because door-other below names this room as its portal target.
        add_room(kOther, "Elsewhere");
        add_room(w, "Study");
        // Entry and player positions differ in all three values, so a test can tell which of them
        // the snapshot uses for the player.
        exec_ok(pool(),
                "UPDATE rooms SET entry_x = 1.5, entry_z = -2.0, entry_yaw = 0.25, player_x = 4.0, player_z = "
                "4.0, player_yaw = 3.0 WHERE id = '" +
                    w + "'");
        const auto segment = [&](const std::string& id, int x, int z, const std::string& orientation,
                                 const std::string& kind, const std::string& extra_columns,
                                 const std::string& extra_values) {
            // Revision 4 is neither the value a snapshot writes nor the 1 used for the timestamps,
            // so a copied revision would show.
            exec_ok(pool(),
                    "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, revision, "
                    "created_at, updated_at" +
                        extra_columns + ") VALUES ('" + id + "', '" + w + "', " + std::to_string(x) + ", " +
                        std::to_string(z) + ", '" + orientation + "', '" + kind + "', 4, 1, 1" + extra_values + ")");
        };
        segment("S1", 2, 2, "horizontal", "wall", "", "");
        // The two boundary walls have plain ids here but get ids of the form boundary:north:5 and
        // boundary:east:7 in the snapshot, unlike ordinary segments, which keep their id as a
        // suffix.
        segment("north-5", 5, 0, "horizontal", "wall", ", boundary_side", ", 'north'");
        segment("east-7", 20, 7, "vertical", "wall", ", boundary_side", ", 'east'");
        // One door leads back into this world and the next into another. The snapshot treats the
        // two targets differently, so both are needed.
        segment("door-self", 4, 2, "horizontal", "door", ", portal_target_room_id", ", '" + w + "'");
        segment("door-other", 6, 2, "horizontal", "door", ", portal_target_room_id", ", '" + std::string(kOther) + "'");
        exec_ok(pool(),
                "INSERT INTO door_locks (segment_id, locked_side, question, answer_salt, answer_hash, "
                "encrypted_answer, nonce, created_at, updated_at) VALUES ('door-self', 'negative', 'Who?', "
                "randomblob(16), randomblob(32), randomblob(16), randomblob(12), 1, 1)");
        exec_ok(pool(),
                "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('lamp', '" + w +
                    "', 5, 5, 1, 1)");
        exec_ok(pool(),
                "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, "
                "color, created_at, updated_at) VALUES ('line', '" +
                    w + "', 0, 0, 3, 3, '#ABCDEF', 1, 1)");
        exec_ok(pool(),
                "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, created_at, updated_at) VALUES "
                "('cab', '" +
                    w + "', 'cabinet', 6, 8, 1, 1)");
        // 64 hex digits A make a fixed 32-byte hash. The test that registers this folder again
        // under a new id repeats the same value; the device-local source below can use a random
        // one.
        exec_ok(pool(),
                "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, "
                "created_at, updated_at) VALUES ('src-p', 'linux', X'2F61', X'" +
                    std::string(64, 'A') + "', 'Shared', 1, 1)");
        exec_ok(pool(),
                "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, "
                "storage_scope, local_world_id, created_at, updated_at) VALUES ('src-l', 'linux', X'2F62', "
                "randomblob(32), 'Local', 'local_world', '" +
                    w + "', 1, 1)");
        // One box in the default scope and, below, one in the local_world scope. Just the first
        // belongs in a snapshot.
        exec_ok(pool(),
                "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, "
                "updated_at) VALUES ('box-p', '" +
                    w + "', 'src-p', '#FFAA00', 1, 9, 1, 1)");
        exec_ok(pool(),
                "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, storage_scope, "
                "created_at, updated_at) VALUES ('box-l', '" +
                    w +
                    "', 'src-l', '#00AAFF', 9, 9, "
                    "'local_world', 1, 1)");
        exec_ok(pool(),
                "INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, created_at, "
                "updated_at) VALUES ('poster', 'S1', 'negative', 'website', 'Docs', 'https://example.org', 1, 1)");
        exec_ok(pool(), "INSERT INTO wall_poster_faces VALUES ('normal', 'poster', 'S1', 'negative', 0)");
        exec_ok(pool(),
                "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, "
                "height, bytes, created_at, updated_at) VALUES ('art', 'normal', 'poster', 'image/png', 4, "
                "zeroblob(32), 1, 1, X'89504E47', 1, 1)");
        // Inserts a mounted poster and its face together. Box revision 4, revision 3 and scroll
        // ratio 0.5 are chosen to differ from the values a snapshot starts with, and the box id
        // names no row in boxes.
        const auto mounted = [&](const std::string& id, const std::string& segment_id, const std::string& source,
                                 const std::string& scope) {
            exec_ok(pool(),
                    "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, color, "
                    "size_preset, last_grid_x, last_grid_y, last_grid_z, box_revision, revision, created_at, "
                    "updated_at, document_scroll_ratio, storage_scope) VALUES ('" +
                        id + "', '" + segment_id + "', 'positive', 'box-of-" + id + "', '" + source +
                        "', '#102030', 'normal', 1, 0, 1, "
                        "4, 3, 1, 1, 0.5, '" +
                        scope + "')");
            exec_ok(pool(), "INSERT INTO wall_poster_faces VALUES ('source', '" + id + "', '" + segment_id +
                                "', 'positive', 0)");
        };
        mounted("mounted", "S1", "src-p", "portable");
        // A device-local poster on a wall that is itself part of the snapshot, so the poster has
        // to be left out by its own scope and not because its wall is missing.
        mounted("mounted-local", "north-5", "src-l", "local_world");
        exec_ok(pool(),
                "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, "
                "height, bytes, storage_scope, created_at, updated_at) VALUES ('art-l', 'source', "
                "'mounted-local', 'image/png', 4, zeroblob(32), 1, 1, X'89504E47', 'local_world', 1, 1)");
        activate(w);
    }
    // Any edit of the world's own row, so the next snapshot is written.
    void touch_world() {
        // The room's revision is part of the fingerprint. Without such an edit between two
        // snapshots, the second would find nothing new and write no row.
        exec_ok(pool(), "UPDATE rooms SET revision = revision + 1 WHERE id = '" + std::string(kWorld) + "'");
    }
};

TEST_F(WorldBackupTest, TheFingerprintFramesEveryFieldWithItsLittleEndianLength) {
    // The three framings: a revision of 3, a NULL salt, the id text "ab".
    util::Sha256Hasher hasher;
    hash_length_prefixed(hasher, util::as_bytes(std::string_view("ab")));
    // The explicit length 10 is needed because the text contains zero bytes; a string built from
    // the bare literal would end after the first byte.
    EXPECT_EQ(util::hex_lower(hasher.finish()), util::sha256_hex(std::string("\x02\0\0\0\0\0\0\0ab", 10)));

    add_room(kWorld, "Bare");
    exec_ok(pool(), "UPDATE rooms SET revision = 3 WHERE id = '" + std::string(kWorld) + "'");
    exec_ok(pool(),
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, revision, created_at, "
            "updated_at) VALUES ('ab', '" +
                std::string(kWorld) + "', 1, 1, 'horizontal', 'wall', 1, 1, 1)");
    // Numbers are framed like text: the length 8, then the value as 8 little-endian bytes, here 3.
    const std::string revision_3("\x08\0\0\0\0\0\0\0\x03\0\0\0\0\0\0\0", 16);
    // A NULL field still contributes its length, eight zero bytes, so it cannot vanish from the
    // stream and let its neighbours run together.
    const std::string null_blob("\0\0\0\0\0\0\0\0", 8);
    // The room section holds its label, the revision, the salt and the hash. The segment section
    // follows with the id "ab" and revision 1.
    std::string stream = framed("room") + revision_3 + null_blob + null_blob;
    stream +=
        framed("segments") + std::string("\x02\0\0\0\0\0\0\0ab", 10) + framed(std::string("\x01\0\0\0\0\0\0\0", 8));
    // Sections without rows still add their label, in this fixed order. Reordering or dropping one
    // changes the hash of worlds that were not edited.
    for (const char* label : {"ceiling-lights", "floor-lines", "cabinets", "boxes", "wall-posters", "source-posters",
                              "poster-artwork", "poster-faces"})
        stream += framed(label);

    auto fingerprint = pool().run(
        [](Connection& c) -> SqlResult<Result<WorldFingerprint>> { return world_backup_fingerprint(c, kWorld); });
    // The outer result reports the database call, the inner one the fingerprint itself. Both must
    // hold before the double dereference below.
    ASSERT_TRUE(fingerprint && *fingerprint);
    EXPECT_EQ(util::hex_lower(**fingerprint), util::sha256_hex(stream));

    // An empty salt is framed as a NULL one.
    exec_ok(pool(),
            "UPDATE rooms SET password_salt = X'', password_hash = X'' WHERE id = '" + std::string(kWorld) + "'");
    auto empty = pool().run(
        [](Connection& c) -> SqlResult<Result<WorldFingerprint>> { return world_backup_fingerprint(c, kWorld); });
    ASSERT_TRUE(empty && *empty);
    EXPECT_EQ(**empty, **fingerprint);
}

TEST_F(WorldBackupTest, AnUnchangedWorldIsNotBackedUpAgainAndNothingIsWritten) {
    furnish_world();
    EXPECT_TRUE(written());
    // Taken after the first snapshot. The two further calls must leave these row counts alone, not
    // just report that nothing was written.
    const auto counts = backup_counts();
    const std::string file_before = read_text(*state.backup_database_path);
    EXPECT_FALSE(written());
    EXPECT_FALSE(written());
    EXPECT_EQ(backup_counts(), counts);
    EXPECT_EQ(backup_one("SELECT COUNT(*) FROM vantarel_backups.vantarel_world_backups"), "1");
}

TEST_F(WorldBackupTest, WhichEditsMakeTheNextSnapshotWrite) {
    // writes is what the next snapshot should report after edit has been applied.
    struct Case {
        const char* name;
        std::string edit;
        bool writes;
    };
    const std::string w = kWorld;
    // The edits pile up on one world in this order, and a snapshot follows each. An edit that
    // writes nothing stays in the world, so the result of a later case depends on the earlier ones
    // having been judged rightly.
    const std::vector<Case> cases = {
        {"box moved", "UPDATE boxes SET grid_x = 2, revision = revision + 1 WHERE id = 'box-p'", true},
        {"password set",
         "UPDATE rooms SET password_salt = randomblob(16), password_hash = randomblob(32) WHERE id = '" + w + "'",
         true},
        {"poster face moved", "UPDATE wall_poster_faces SET ordinal = 1 WHERE poster_id = 'poster'", true},
        {"artwork replaced", "UPDATE poster_assets SET digest = randomblob(32) WHERE id = 'art'", true},
        {"mounted box revised", "UPDATE source_wall_posters SET box_revision = box_revision + 1 WHERE id = 'mounted'",
         true},
        {"wall added",
         "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, "
         "updated_at) VALUES ('S2', '" +
             w + "', 8, 8, 'vertical', 'wall', 1, 1)",
         true},
        {"door lock", "DELETE FROM door_locks WHERE segment_id = 'door-self'", false},
        {"source row", "UPDATE folder_sources SET display_name = 'Renamed', revision = revision + 1 WHERE id = 'src-p'",
         false},
        {"device-local box", "UPDATE boxes SET grid_x = 10, revision = revision + 1 WHERE id = 'box-l'", false},
        {"device-local mounted box",
         "UPDATE source_wall_posters SET box_revision = 9, revision = 9 WHERE id = 'mounted-local'", false},
        {"device-local artwork", "UPDATE poster_assets SET digest = randomblob(32) WHERE id = 'art-l'", false},
    };
    furnish_world();
    ASSERT_TRUE(written());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec_ok(pool(), c.edit);
        EXPECT_EQ(written(), c.writes);
    }
    // A password removed again is a change too, and the snapshot keeps the world's salt and hash.
    exec_ok(pool(), "UPDATE rooms SET password_salt = NULL, password_hash = NULL WHERE id = '" + w + "'");
    EXPECT_TRUE(written());
    // Eight snapshots were written: the first, six from the cases and this one. The five kept are
    // this one without a password and the four before it, from the face move to the added wall,
    // which all came after the password was set.
    EXPECT_EQ(
        backup_rows("SELECT r.password_hash IS NOT NULL FROM vantarel_backups.rooms r JOIN "
                    "vantarel_backups.vantarel_world_backups b ON b.snapshot_room_id = r.id ORDER BY b.created_at "
                    "DESC, b.id DESC"),
        (std::vector<std::string>{"0", "1", "1", "1", "1"}));
}

TEST_F(WorldBackupTest, TheSnapshotRoomDerivesEveryIdAndLeavesDeviceLocalRowsOut) {
    furnish_world();
    ASSERT_TRUE(written());
    const std::string backup = backup_one("SELECT id FROM vantarel_backups.vantarel_world_backups");
    // The snapshot's own room id. Copied rows get it as a prefix, so box-p becomes "backup:<backup
    // id>:box-p" and copies from different backups do not collide.
    const std::string r = "backup:" + backup;
    EXPECT_EQ(backup_one("SELECT snapshot_room_id, source_room_id, source_name, length(fingerprint) FROM "
                         "vantarel_backups.vantarel_world_backups"),
              r + "|" + kWorld + "|Study|32");
    // "backup:" has 7 characters and the backup id 36.
    EXPECT_EQ(r.size(), 43u);
    // The player stands at the entry (1.5, -2.0, 0.25), not at the live position (4.0, 4.0, 3.0).
    // The revision starts again at 1 and the room shares the backup's creation time.
    EXPECT_EQ(backup_one("SELECT name, player_x, player_z, player_yaw, revision, created_at = (SELECT created_at FROM "
                         "vantarel_backups.vantarel_world_backups) FROM vantarel_backups.rooms WHERE id = '" +
                         r + "'"),
              "Study|1.5|-2.0|0.25|1|1");
    // door-self now leads to the snapshot room, so the copy is closed in itself, while door-other
    // keeps the real id of the other world. The segment revisions go from 4 to 1.
    EXPECT_EQ(
        backup_rows("SELECT id, portal_target_room_id, revision FROM vantarel_backups.plan_segments WHERE room_id = '" +
                    r + "' ORDER BY id"),
        (std::vector<std::string>{r + ":S1|NULL|1", r + ":boundary:east:7|NULL|1", r + ":boundary:north:5|NULL|1",
                                  r + ":door-other|" + kOther + "|1", r + ":door-self|" + r + "|1"}));
    EXPECT_EQ(backup_one("SELECT COUNT(*) FROM vantarel_backups.door_locks"), "0");
    // The box id is derived but the folder source id is kept: sources are shared between backups,
    // not copied for each one.
    EXPECT_EQ(backup_rows("SELECT id, folder_source_id FROM vantarel_backups.boxes"),
              (std::vector<std::string>{r + ":box-p|src-p"}));
    // box_id gets the prefix even though no such box exists in the world. The box revision is
    // reset from 4 to 1 and the scroll ratio from 0.5 to 0.
    EXPECT_EQ(
        backup_rows("SELECT id, box_id, box_revision, document_scroll_ratio FROM vantarel_backups.source_wall_posters"),
        (std::vector<std::string>{r + ":mounted|" + r + ":box-of-mounted|1|0.0"}));
    // Both references of a face, to its poster and to its wall, must be rewritten, or the face
    // would point outside the snapshot.
    EXPECT_EQ(
        backup_rows("SELECT poster_owner, poster_id, segment_id FROM vantarel_backups.wall_poster_faces ORDER BY 1"),
        (std::vector<std::string>{"normal|" + r + ":poster|" + r + ":S1", "source|" + r + ":mounted|" + r + ":S1"}));
    EXPECT_EQ(backup_rows("SELECT id, poster_id, hex(bytes) FROM vantarel_backups.poster_assets"),
              (std::vector<std::string>{r + ":art|" + r + ":poster|89504E47"}));
    // Only the portable source, and the plain row of the world the other door leads to.
    EXPECT_EQ(backup_rows("SELECT id, display_name FROM vantarel_backups.folder_sources"),
              (std::vector<std::string>{"src-p|Shared"}));
    EXPECT_EQ(backup_rows("SELECT id FROM vantarel_backups.rooms ORDER BY sort_order"),
              (std::vector<std::string>{kOther, r}));
    // The main database is not written.
    EXPECT_EQ(one(pool(), "SELECT player_x || ' ' || revision FROM rooms WHERE id = '" + std::string(kWorld) + "'"),
              "4.0 1");
}

TEST_F(WorldBackupTest, FiveBackupsAreKeptPerWorldAndThePrunedOnesLeaveNothing) {
    // Another world's backup, of a world that is then deleted: never pruned.
    add_room(kOther, "Gone");
    activate(kOther);
    ASSERT_TRUE(written());
    const std::string other_backup = backup_one("SELECT id FROM vantarel_backups.vantarel_world_backups");
    furnish_world();
    // furnish_world pointed this door at kOther. It goes first so that no portal names the room
    // when it is deleted.
    exec_ok(pool(), "DELETE FROM plan_segments WHERE id = 'door-other'");
    exec_ok(pool(), "UPDATE app_preferences SET active_room_id = NULL WHERE id = 1");
    exec_ok(pool(), "DELETE FROM rooms WHERE id = '" + std::string(kOther) + "'");
    activate(kWorld);

    std::map<std::string, std::string> at_five;
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(written());
        // Edits the main database alone, so the counts taken next still describe exactly the
        // backups written so far. The fifth edit is what makes the sixth snapshot write.
        touch_world();
        if (i == 5) at_five = backup_counts();
    }
    const std::vector<std::string> five = snapshot_rooms();
    ASSERT_EQ(five.size(), 6u);  // the deleted world's one and five of this world
    ASSERT_TRUE(written());
    // The oldest of this world went with every row of its snapshot room; every table holds what it held.
    const std::vector<std::string> after = snapshot_rooms();
    EXPECT_EQ(after.size(), 6u);
    // five[0] is the deleted world's backup, which was made first, so five[1] is the oldest of
    // this world. The limit is counted per world: six backups in total are allowed to stay.
    EXPECT_EQ(std::count(after.begin(), after.end(), five[1]), 0);
    // One snapshot came and one of the same shape went, so a table with a higher count would hold
    // rows left behind by pruning.
    EXPECT_EQ(backup_counts(), at_five);
    EXPECT_EQ(backup_one("SELECT COUNT(*) FROM vantarel_backups.plan_segments WHERE room_id = '" + five[1] + "'"), "0");
    // Faces have no room column to search by. Their poster id starts with the snapshot room id, so
    // the prefix finds them.
    EXPECT_EQ(
        backup_one("SELECT COUNT(*) FROM vantarel_backups.wall_poster_faces WHERE poster_id LIKE '" + five[1] + ":%'"),
        "0");
    EXPECT_EQ(
        backup_one("SELECT COUNT(*) FROM vantarel_backups.vantarel_world_backups WHERE id = '" + other_backup + "'"),
        "1");
}

TEST_F(WorldBackupTest, EqualTimesPruneTheSmallerIdFirst) {
    furnish_world();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(written());
        touch_world();
    }
    // All five at one time; the first made is given the largest id, so it is the newest by id.
    const std::vector<std::string> rooms = snapshot_rooms();
    // With the times equal, just the id can decide. The sixth snapshot gets the current time and
    // is newer than all of them.
    backup_exec("UPDATE vantarel_backups.vantarel_world_backups SET created_at = 1000");
    backup_exec("UPDATE vantarel_backups.vantarel_world_backups SET id = 'ffffffff-last' WHERE snapshot_room_id = '" +
                rooms[0] + "'");
    ASSERT_TRUE(written());
    const std::vector<std::string> kept = snapshot_rooms();
    // The first one made survives because of its large id, and the next in line, rooms[1], is
    // pruned. Going by the order of insertion would have removed rooms[0].
    EXPECT_EQ(std::count(kept.begin(), kept.end(), rooms[0]), 1);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), rooms[1]), 0);
    EXPECT_EQ(kept.size(), 5u);
}

TEST_F(WorldBackupTest, ABackupMadeAfterTheClockWentBackIsKept) {
    furnish_world();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(written());
        touch_world();
    }
    // The five were made at a time (the year 3000) the clock has since gone back from.
    backup_exec("UPDATE vantarel_backups.vantarel_world_backups SET created_at = 32503680000000");
    // Read after the times were made equal, so the order is by id and front() is the smallest, the
    // one expected to go.
    const std::vector<std::string> before = snapshot_rooms();
    ASSERT_TRUE(written());
    // The new snapshot has the earliest time, so it sorts to the front. Pruning by time alone
    // would delete the backup that was just written.
    const std::vector<std::string> kept = snapshot_rooms();
    ASSERT_EQ(kept.size(), 5u);
    // The new one, the oldest by its time, stays with its rows; of the five, the smallest id went.
    EXPECT_EQ(std::count(before.begin(), before.end(), kept.front()), 0);
    EXPECT_NE(backup_one("SELECT COUNT(*) FROM vantarel_backups.plan_segments WHERE room_id = '" + kept.front() + "'"),
              "0");
    EXPECT_EQ(std::count(kept.begin(), kept.end(), before.front()), 0);
}

TEST_F(WorldBackupTest, PruningRemovesSourcesAndPortalTargetsNoBackupNeedsAnyMore) {
    furnish_world();
    ASSERT_TRUE(written());
    // The box, its mounted twin and the far door go; the source and the far world stay in the older backups.
    exec_ok(pool(), "DELETE FROM wall_poster_faces WHERE poster_id = 'mounted'");
    exec_ok(pool(), "DELETE FROM source_wall_posters WHERE id = 'mounted'");
    exec_ok(pool(), "DELETE FROM boxes WHERE id = 'box-p'");
    exec_ok(pool(), "DELETE FROM plan_segments WHERE id = 'door-other'");
    // Writes backups two to five. The deletions above already changed the world, so the first
    // round writes without an extra edit. The first backup is still kept in all four rounds, and
    // with it the source and the far room.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(written());
        touch_world();
        EXPECT_EQ(backup_one("SELECT COUNT(*) FROM vantarel_backups.folder_sources"), "1");
        EXPECT_EQ(backup_one("SELECT COUNT(*) FROM vantarel_backups.rooms WHERE id = '" + std::string(kOther) + "'"),
                  "1");
    }
    ASSERT_TRUE(written());  // the sixth: the first backup goes, and what only it needed
    EXPECT_EQ(backup_one("SELECT COUNT(*) FROM vantarel_backups.folder_sources"), "0");
    EXPECT_EQ(backup_one("SELECT COUNT(*) FROM vantarel_backups.rooms WHERE id = '" + std::string(kOther) + "'"), "0");
}

TEST_F(WorldBackupTest, AFolderRegisteredAgainMovesTheOlderBackupsToItsNewId) {
    furnish_world();
    ASSERT_TRUE(written());
    // The same folder (same locator hash) comes back under a new id.
    exec_ok(pool(), "UPDATE source_wall_posters SET folder_source_id = 'src-l' WHERE id = 'mounted'");
    exec_ok(pool(), "DELETE FROM boxes WHERE id = 'box-p'");
    exec_ok(pool(), "DELETE FROM folder_sources WHERE id = 'src-p'");
    exec_ok(pool(),
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, "
            "updated_at) VALUES ('src-new', 'linux', X'2F61', X'" +
                std::string(64, 'A') + "', 'Again', 2, 2)");
    exec_ok(pool(),
            "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) "
            "VALUES ('box-new', '" +
                std::string(kWorld) + "', 'src-new', '#FFAA00', 1, 9, 2, 2)");
    exec_ok(pool(), "UPDATE source_wall_posters SET folder_source_id = 'src-new' WHERE id = 'mounted'");
    ASSERT_TRUE(written());
    // There is a single row for the folder, under the new id, although the first backup was
    // written with src-p.
    EXPECT_EQ(backup_rows("SELECT id, display_name FROM vantarel_backups.folder_sources"),
              (std::vector<std::string>{"src-new|Again"}));
    // A single distinct value across both backups shows that the older box was repointed and not
    // left with an id that no longer has a source.
    EXPECT_EQ(backup_one("SELECT group_concat(DISTINCT folder_source_id) FROM vantarel_backups.boxes"), "src-new");
    EXPECT_EQ(backup_one("SELECT group_concat(DISTINCT folder_source_id) FROM vantarel_backups.source_wall_posters"),
              "src-new");
    // One box from each backup: the older one was changed in place, not replaced or removed.
    EXPECT_EQ(backup_one("SELECT COUNT(*) FROM vantarel_backups.boxes"), "2");
}

TEST_F(WorldBackupTest, AFailureWhilePruningRollsTheWholeSnapshotBack) {
    furnish_world();
    // Fills the world's five places, so the next snapshot has to prune and reaches the refused
    // delete.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(written());
        touch_world();
    }
    const auto counts = backup_counts();
    const auto rooms = snapshot_rooms();
    {
        // Refuses deletes from the table of backups in the attached schema. The block limits its
        // lifetime, so the checks and the snapshot after it run without it.
        RefusedStatement refused(pool(), {SQLITE_DELETE, "vantarel_world_backups", "vantarel_backups"});
        auto failed = snapshot();
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind(), ErrorKind::Database);
    }
    // Equal counts mean that the rows of the sixth snapshot, inserted before the delete failed,
    // are gone too.
    EXPECT_EQ(backup_counts(), counts);
    EXPECT_EQ(snapshot_rooms(), rooms);
    // A failed snapshot must also detach the backup schema, or it would appear here as a third
    // database.
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM pragma_database_list"), "2") << "main and temp only";
    // The next pass writes as if nothing had happened.
    EXPECT_TRUE(written());
}

TEST_F(WorldBackupTest, WithoutAnyWorldTheSnapshotFailsAndWritesNothing) {
    furnish_world();
    // The stored choice names no room, so the snapshot has no world to read.
    activate("0190b000-0000-7000-8000-00000000dead");
    auto missing = snapshot();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::Database);
    // backup_counts leaves out empty tables, so the missing key means that no backup was recorded.
    EXPECT_EQ(backup_counts().count("vantarel_world_backups"), 0u);
}

TEST_F(WorldBackupTest, ALeftoverAttachmentIsDetachedBeforeTheNextAttach) {
    furnish_world();
    // Imitates an earlier pass that ended without detaching. SQLite refuses a second attachment
    // under a name in use, so the snapshot has to clear this one before its own ATTACH.
    exec_ok(pool(), "ATTACH DATABASE '" + state.backup_database_path->string() + "' AS vantarel_backups");
    EXPECT_TRUE(written());
    // Neither the leftover nor the snapshot's own attachment remains.
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM pragma_database_list WHERE name = 'vantarel_backups'"), "0");
}

}  // namespace
}  // namespace vantarel::storage
