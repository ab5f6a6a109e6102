// The automatic backups through the commands the world selector calls: the list and its order, restoring
// a backup as a new open world bound to the sources that exist now, and every way a restore can fail
// leaving the stored worlds, the shown world and the undo step as they were.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "commands/worlds/switching/switch_test_support.hpp"
#include "support/world_backup_support.hpp"

namespace vantarel::commands {
namespace {

using testing::q;

// Drives list_world_backups and restore_world_backup against a backup database kept apart from the
// main one. A typical test stores a world, makes it active, backs it up, then changes or deletes
// rows in the main database before it lists or restores. Activation has to come before the backup,
// because the helper backs up the active world. Successful restores are checked by their rows,
// whose ids begin with the new world's id; failed ones by row counts, the undo label and the
// absence of a switch.
constexpr const char* kVault = "0190c000-0000-7000-8000-0000000000a1";
const std::string kBackupsUnavailable =
    testing::error_record("database", "Automatic world backups are unavailable for this session.");

// As with opening a world, the password member is raw JSON with its own leading comma, and the
// other two strings are quoted without escaping.
std::string restore_args(const std::string& backup, const std::string& name, const std::string& password_member = "") {
    return R"({"backupId":)" + q(backup) + R"(,"name":)" + q(name) + password_member + "}";
}

class WorldBackupRestoreTest : public testing::WorldSwitchTest {
protected:
    // Needs backup_database_path to be set, since it is dereferenced. An error is logged and
    // turned into false, so ASSERT_TRUE(back_up()) stops the test both on an error and when the
    // helper itself answers false.
    bool back_up() {
        auto written = ::vantarel::testing::back_up_active_world(db(), *state->backup_database_path);
        EXPECT_TRUE(written) << written.error().log_text();
        return written.value_or(false);
    }
    // Moves the preference with plain SQL, so no session ends and the gate stays closed. Tests can
    // set up the active world this way and still use expect_no_switch or expect_switched_to for
    // the command alone.
    void activate(const std::string& world) {
        exec("UPDATE app_preferences SET active_room_id = '" + world + "' WHERE id = 1");
    }
    // Attaches the backup file for one statement and detaches it again, because SQLite refuses a
    // second attachment under a name already in use. The statement has to qualify its tables with
    // vantarel_backups.
    void backup_exec(const std::string& sql) {
        exec("ATTACH DATABASE '" + state->backup_database_path->string() + "' AS vantarel_backups");
        exec(sql);
        exec("DETACH DATABASE vantarel_backups");
    }
    // The ids of the listed backups, in list order.
    std::vector<std::string> listed(const std::string& member = "id") {
        const auto reply = ok("list_world_backups");
        std::vector<std::string> out;
        for (const json::Value& backup : reply.root().as_array()) {
            // The member has to be present in each listed backup, as the pointer is used without a
            // check. Strings come back as they are, booleans as "true" or "false", and other kinds
            // as "?".
            const json::Value* value = backup.find(member);
            out.push_back(value->is_string() ? std::string(value->as_string())
                          : value->is_bool() ? (value->as_bool() ? "true" : "false")
                                             : "?");
        }
        return out;
    }
    // A count other than one is recorded as a failure without leaving the function, since ASSERT
    // macros need a void return type. The empty string for an empty list keeps front() off an
    // empty vector.
    std::string only_backup() {
        const auto ids = listed();
        EXPECT_EQ(ids.size(), 1u);
        return ids.empty() ? "" : ids.front();
    }
    // The fixed status, revision 7 and times 3 and 4 are recognisable values: a source brought
    // back from a backup must show them again instead of fresh ones. hash_hex goes into a blob
    // literal, so it needs an even number of hex digits; the callers pass 64.
    std::string source(const std::string& id, const std::string& hash_hex, const std::string& name) {
        exec(
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, status, revision, "
            "created_at, updated_at) VALUES ('" +
            id + "', 'linux', X'2F61', X'" + hash_hex + "', '" + name + "', 'missing', 7, 3, 4)");
        return id;
    }
    // All boxes share grid_z 9 and differ in x, so sorting by grid_x returns them in the order the
    // test numbered them.
    void box(const std::string& id, const std::string& world, const std::string& source_id, int x) {
        exec(
            "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) VALUES "
            "('" +
            id + "', '" + world + "', '" + source_id + "', '#FFAA00', " + std::to_string(x) + ", 9, 1, 1)");
    }
};

TEST_F(WorldBackupRestoreTest, WithoutABackupDatabaseTheListIsEmptyAndARestoreIsRefused) {
    // A backup is written first, so the empty list below comes from the missing path and not from
    // having nothing to list.
    ASSERT_TRUE(back_up());
    state->backup_database_path.reset();
    EXPECT_EQ(answer("list_world_backups", "{}"), "[]");
    seed_undo_entry();
    EXPECT_EQ(refusal("restore_world_backup", restore_args("anything", "Back")), kBackupsUnavailable);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

TEST_F(WorldBackupRestoreTest, TheListOrdersNamesWithoutCaseThenNewestThenLargerId) {
    add_world(kVault, "b");
    activate(kVault);
    ASSERT_TRUE(back_up());
    exec("UPDATE rooms SET revision = revision + 1 WHERE id = '" + std::string(kVault) + "'");
    ASSERT_TRUE(back_up());
    const std::string a = add_world("0190c000-0000-7000-8000-0000000000a2", "A");
    activate(a);
    ASSERT_TRUE(back_up());
    EXPECT_EQ(listed("sourceName"), (std::vector<std::string>{"A", "b", "b"}));
    const auto ids = listed();
    // The newer backup also has the larger id. That is why setting both times to 5 below leaves
    // the order unchanged: the id then decides in place of the time.
    EXPECT_GT(ids[1], ids[2]) << "the newer backup of b first";
    // Two backups of one time: the larger id first.
    backup_exec("UPDATE vantarel_backups.vantarel_world_backups SET created_at = 5");
    EXPECT_EQ(listed(), ids);
    // Now the older backup of b has time 9 and the other two have 5, so it moves ahead of its
    // sibling. The backup of A stays first despite its earlier time, because the name is compared
    // before the time.
    backup_exec("UPDATE vantarel_backups.vantarel_world_backups SET created_at = 9 WHERE id = '" + ids[2] + "'");
    EXPECT_EQ(listed(), (std::vector<std::string>{ids[0], ids[2], ids[1]}));
    const auto reply = ok("list_world_backups");
    const json::Value& first = reply.root().as_array()[0];
    EXPECT_EQ(first.find("sourceRoomId")->as_string(), a);
    EXPECT_FALSE(first.find("passwordProtected")->as_bool());
    EXPECT_TRUE(first.find("createdAt")->is_number());
}

// Backups of two worlds of one name carry what tells them apart: the backed-up size, and when the world
// each came from was created, for as long as that world exists.
TEST_F(WorldBackupRestoreTest, BackupsOfWorldsOfOneNameCarryTheirSizeAndTheirWorldsCreation) {
    const std::string home = one("SELECT id FROM rooms");
    // Gives home a creation time different from the 1 that add_world writes, so the two worlds of
    // one name can be told apart by it.
    exec("UPDATE rooms SET name = 'My room', created_at = 1767225600000 WHERE id = '" + home + "'");
    ASSERT_TRUE(back_up());
    add_world(kVault, "My room", 30, 20);
    activate(kVault);
    ASSERT_TRUE(back_up());
    // Maps each source world to a text such as "30x20 1", or "30x20 gone" when the reply has no
    // sourceCreatedAt. The key is the world id, so a second backup of one world would overwrite
    // the first; each world here has one.
    const auto facts = [&] {
        std::map<std::string, std::string> out;
        const auto reply = ok("list_world_backups");
        for (const json::Value& backup : reply.root().as_array()) {
            const json::Value* created = backup.find("sourceCreatedAt");
            out[std::string(backup.find("sourceRoomId")->as_string())] =
                std::to_string(backup.find("gridWidth")->as_uint()) + "x" +
                std::to_string(backup.find("gridDepth")->as_uint()) + " " +
                (created ? std::to_string(created->as_uint()) : "gone");
        }
        return out;
    };
    const std::string home_size = one("SELECT grid_width || 'x' || grid_depth FROM rooms WHERE id = '" + home + "'");
    EXPECT_EQ(facts(), (std::map<std::string, std::string>{{home, home_size + " 1767225600000"}, {kVault, "30x20 1"}}));
    // After the deletion the size is still 30x20, as it is kept with the backup, while the
    // creation time disappears with the stored world it is read from.
    exec("DELETE FROM rooms WHERE id = '" + std::string(kVault) + "'");
    EXPECT_EQ(facts(),
              (std::map<std::string, std::string>{{home, home_size + " 1767225600000"}, {kVault, "30x20 gone"}}));
}

TEST_F(WorldBackupRestoreTest, TheRestoredWorldIsANewOpenActiveWorldWithTheBackedUpPlan) {
    add_world(kVault, "Vault", 16, 18);
    const std::string v = kVault;
    // player_x is set to 4.0, away from the entry at 1.5, so the result shows which one the
    // restored player gets: 1.5, -2.0 and 0.25, the entry pose.
    exec("UPDATE rooms SET entry_x = 1.5, entry_z = -2.0, entry_yaw = 0.25, player_x = 4.0 WHERE id = '" + v + "'");
    const std::string gone = add_world("0190c000-0000-7000-8000-0000000000d1", "Soon gone");
    // Three doors cover the three fates of a portal target: a world that still exists, one deleted
    // before the restore, and the backed-up world itself. The fourth row is a wall that the next
    // statement turns into a boundary face.
    exec(
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, portal_target_room_id, created_at, "
        "updated_at) VALUES ('to-home', '" +
        v + "', 1, 1, 'horizontal', 'door', '" + home + "', 1, 1), ('to-gone', '" + v +
        "', 3, 1, 'horizontal', 'door', '" + gone + "', 1, 1), ('to-self', '" + v +
        "', 5, 1, 'horizontal', "
        "'door', '" +
        v + "', 1, 1), ('north', '" + v + "', 5, 0, 'horizontal', 'wall', NULL, 1, 1)");
    exec("UPDATE plan_segments SET boundary_side = 'north' WHERE id = 'north'");
    exec(
        "INSERT INTO door_locks (segment_id, locked_side, question, answer_salt, answer_hash, encrypted_answer, nonce, "
        "created_at, updated_at) VALUES ('to-self', 'negative', 'Who?', randomblob(16), randomblob(32), "
        "randomblob(16), randomblob(12), 1, 1)");
    activate(v);
    ASSERT_TRUE(back_up());
    // Leaves the vault before the restore, so that the active world found afterwards can only have
    // been set by the restore.
    exec("UPDATE app_preferences SET active_room_id = '" + home + "' WHERE id = 1");
    exec("DELETE FROM rooms WHERE id = '" + gone + "'");
    const std::string backup = only_backup();

    // The blanks around the name have to be trimmed, and the password has to be ignored because
    // the backed-up world had none.
    const auto reply = ok("restore_world_backup", restore_args(backup, "  Vault again  ", R"(,"password":"ignored")"));
    const std::string r = shown_world(reply);
    expect_switched_to(r);
    EXPECT_NE(r, v);
    EXPECT_EQ(undo_label(), "Restore world backup");
    EXPECT_EQ(one("SELECT name, grid_width, grid_depth, player_x, player_z, player_yaw, password_salt IS NULL, "
                  "sort_order = (SELECT MAX(sort_order) FROM rooms) FROM rooms WHERE id = '" +
                  r + "'"),
              "Vault again|16|18|1.5|-2.0|0.25|1|1");
    // Ids become the new world's id plus the old id, except for the boundary face, which is named
    // by its side and grid_x: "north" at x 5 becomes boundary:north:5. The door to the deleted
    // world loses its target, and the door to itself points to the new world instead of the old
    // one. Two rows share x 5, so the id settles their order.
    EXPECT_EQ(
        rows("SELECT id, portal_target_room_id FROM plan_segments WHERE room_id = '" + r + "' ORDER BY grid_x, id"),
        (std::vector<std::string>{r + ":to-home|" + home, r + ":to-gone|NULL", r + ":boundary:north:5|NULL",
                                  r + ":to-self|" + r}));
    // The door to itself had a lock when it was backed up; the restored door comes back without
    // one.
    EXPECT_EQ(count("door_locks", "segment_id LIKE '" + r + ":%'"), "0");
    // Undoing the restore has to remove the new world again, so its recorded step is more than a
    // label.
    undo();
    EXPECT_EQ(count("rooms", "id = '" + r + "'"), "0");
}

TEST_F(WorldBackupRestoreTest, ThePasswordAskedIsTheOneTheWorldHadWhenItWasBackedUp) {
    add_world(kVault, "Vault");
    protect(kVault, "first password");
    activate(kVault);
    ASSERT_TRUE(back_up());
    const std::string backup = only_backup();
    EXPECT_EQ(listed("passwordProtected"), (std::vector<std::string>{"true"}));
    const std::string revision = one("SELECT revision FROM rooms WHERE id = '" + std::string(kVault) + "'");
    // Changes the password after the backup, so the stored world and its backup now ask for
    // different ones.
    answer("set_world_password",
           R"({"roomId":")" + std::string(kVault) +
               R"(","currentPassword":"first password","newPassword":"second password","revision":)" + revision + "}");
    seed_undo_entry();
    EXPECT_EQ(refusal("restore_world_backup", restore_args(backup, "Back")), testing::kPasswordRequired);
    // The second password opens the stored world today, yet it is wrong for the backup. Checking
    // against the live row would let this call through.
    EXPECT_EQ(refusal("restore_world_backup", restore_args(backup, "Back", R"(,"password":"second password")")),
              testing::kWrongPassword);
    EXPECT_EQ(count("rooms", "name = 'Back'"), "0");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
    const std::string r =
        shown_world(ok("restore_world_backup", restore_args(backup, "Back", R"(,"password":"first password")")));
    // The password is needed to restore but is not carried over: the new world has neither salt
    // nor hash.
    EXPECT_EQ(one("SELECT password_salt IS NULL AND password_hash IS NULL FROM rooms WHERE id = '" + r + "'"), "1");
}

TEST_F(WorldBackupRestoreTest, SourcesAreReboundByIdThenByLocationThenBroughtBack) {
    add_world(kVault, "Vault");
    const std::string v = kVault;
    // The three hashes stand for three locations. A source registered later with the same hash
    // counts as the same place, whatever its id.
    source("kept", std::string(64, '1'), "Kept");
    source("moved", std::string(64, '2'), "Moved");
    source("lost", std::string(64, '3'), "Lost");
    box("b-kept", v, "kept", 1);
    box("b-moved", v, "moved", 2);
    box("b-lost", v, "lost", 3);
    activate(v);
    ASSERT_TRUE(back_up());
    const std::string backup = only_backup();
    // Since then: "moved" was registered again under a new id, "lost" is gone entirely.
    exec("DELETE FROM boxes WHERE id IN ('b-moved', 'b-lost')");
    exec("DELETE FROM folder_sources WHERE id IN ('moved', 'lost')");
    // Same hash as the deleted "moved" but another id, so matching by id fails and matching by
    // location has to find it.
    source("moved-again", std::string(64, '2'), "Moved again");
    // Counted after the deletions and the new registration, so the increase of one expected later
    // is exactly the "lost" source.
    const std::string sources_before = count("folder_sources");

    const std::string r = shown_world(ok("restore_world_backup", restore_args(backup, "Back")));
    // One box for each case: "kept" is found by id, "moved" is pointed to moved-again through its
    // hash, and "lost" matches neither and is inserted under its old id.
    EXPECT_EQ(rows("SELECT id, folder_source_id FROM boxes WHERE room_id = '" + r + "' ORDER BY grid_x"),
              (std::vector<std::string>{r + ":b-kept|kept", r + ":b-moved|moved-again", r + ":b-lost|lost"}));
    EXPECT_EQ(one("SELECT display_name, status, revision, created_at, updated_at, storage_scope FROM folder_sources "
                  "WHERE id = 'lost'"),
              "Lost|missing|7|3|4|portable");
    // A source matched by location keeps its current name; the backup's "Moved" must not overwrite
    // it.
    EXPECT_EQ(one("SELECT display_name FROM folder_sources WHERE id = 'moved-again'"), "Moved again");
    EXPECT_EQ(count("folder_sources"), std::to_string(std::stoi(sources_before) + 1));

    // A second restore finds every source present, inserts none and makes another world.
    const std::string again = shown_world(ok("restore_world_backup", restore_args(backup, "Back")));
    EXPECT_NE(again, r);
    EXPECT_EQ(count("folder_sources"), std::to_string(std::stoi(sources_before) + 1));
    EXPECT_EQ(count("rooms", "name = 'Back'"), "2");
    EXPECT_EQ(rows("SELECT folder_source_id FROM boxes WHERE room_id = '" + again + "' ORDER BY grid_x"),
              (std::vector<std::string>{"kept", "moved-again", "lost"}));
}

TEST_F(WorldBackupRestoreTest, BadRequestsWriteNothingAndRecordNoUndoStep) {
    ASSERT_TRUE(back_up());
    const std::string backup = only_backup();
    seed_undo_entry();
    const std::string worlds = count("rooms");
    // Three blanks leave nothing after trimming, so the name is refused by the same rule as an
    // empty one.
    EXPECT_EQ(refusal("restore_world_backup", restore_args(backup, "   ")), testing::kInvalidWorldName);
    EXPECT_EQ(refusal("restore_world_backup", restore_args("0190c000-0000-7000-8000-00000000beef", "Back")),
              testing::kNotFound);
    // The id has to be compared as plain text. Pasted into a query, it would form a condition that
    // is true for each row and would find the backup instead of answering not_found.
    EXPECT_EQ(refusal("restore_world_backup", restore_args("x' OR '1'='1", "Back")), testing::kNotFound);
    EXPECT_EQ(count("rooms"), worlds);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
    EXPECT_EQ(one("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'vantarel_backups'"), "0");
}

TEST_F(WorldBackupRestoreTest, AFailingStatementLeavesNoRowInTheMainDatabase) {
    add_world(kVault, "Vault");
    source("lost", std::string(64, '3'), "Lost");
    // The vault gets a source, a box, a wall and a poster, so the restore has rows to write in
    // each table counted below.
    box("b-lost", kVault, "lost", 3);
    exec(
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) VALUES "
        "('w', '" +
        std::string(kVault) + "', 2, 2, 'horizontal', 'wall', 1, 1)");
    exec(
        "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) VALUES ('p', 'w', "
        "'negative', 'display', 'Sign', 1, 1)");
    activate(kVault);
    ASSERT_TRUE(back_up());
    const std::string backup = only_backup();
    exec("DELETE FROM boxes WHERE id = 'b-lost'");
    exec("DELETE FROM folder_sources WHERE id = 'lost'");
    activate(home);
    seed_undo_entry();
    const std::string before = count("rooms") + " " + count("folder_sources") + " " + count("plan_segments") + " " +
                               count("boxes") + " " + count("wall_posters");
    {
        ::vantarel::testing::RefusedStatement refused(db(), {SQLITE_INSERT, "wall_posters", "main"});
        EXPECT_EQ(refusal_code("restore_world_backup", restore_args(backup, "Back")), "database");
    }
    EXPECT_EQ(count("rooms") + " " + count("folder_sources") + " " + count("plan_segments") + " " + count("boxes") +
                  " " + count("wall_posters"),
              before);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
    EXPECT_EQ(one("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'vantarel_backups'"), "0");
}

TEST_F(WorldBackupRestoreTest, ARestoredWorldThatCannotBeShownIsTakenBackAndARetryMakesOne) {
    add_world(kVault, "Vault");
    source("lost", std::string(64, '3'), "Lost");
    box("b-lost", kVault, "lost", 3);
    activate(kVault);
    ASSERT_TRUE(back_up());
    const std::string backup = only_backup();
    exec("DELETE FROM boxes WHERE id = 'b-lost'");
    exec("DELETE FROM folder_sources WHERE id = 'lost'");
    activate(home);
    seed_undo_entry();
    const std::string before = count("rooms") + " " + count("folder_sources") + " " + count("boxes");
    // Has to run before the restore: the new world's id appears in no reply when the call fails,
    // and its row is gone by the time the test looks for leftovers.
    note_new_rows();

    // The backup database does not detach after the commit.
    {
        ::vantarel::testing::RefusedStatement refused(db(), {SQLITE_DETACH, "vantarel_backups", ""});
        EXPECT_EQ(refusal_code("restore_world_backup", restore_args(backup, "Back")), "database");
    }
    // An empty answer means no row still names the world that was taken back, which goes further
    // than the three table counts.
    EXPECT_EQ(rows_naming_world(noted_world()), "");
    EXPECT_EQ(count("rooms") + " " + count("folder_sources") + " " + count("boxes"), before);
    EXPECT_EQ(active_world(), home);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
    // The attachment left behind does not end backups: the list and a later restore work.
    EXPECT_EQ(listed(), (std::vector<std::string>{backup}));

    // The activation fails.
    refuse_activating("Doomed");
    // The trigger matches the world's name and stays in place, so "Doomed" fails at its last write
    // while the later restore as "Back" is not affected.
    EXPECT_EQ(refusal_code("restore_world_backup", restore_args(backup, "Doomed")), "database");
    EXPECT_EQ(count("rooms") + " " + count("folder_sources") + " " + count("boxes"), before);
    EXPECT_EQ(active_world(), home);
    expect_no_switch();

    const std::string r = shown_world(ok("restore_world_backup", restore_args(backup, "Back")));
    expect_switched_to(r);
    // Two attempts were named "Back" and one "Doomed"; a single row shows that both failed ones
    // were removed and that the retry made one world.
    EXPECT_EQ(count("rooms", "name IN ('Back', 'Doomed')"), "1");
    EXPECT_EQ(count("folder_sources", "id = 'lost'"), "1");
}

// Listing is refused as well as restoring. No backup has the id "b", yet the answer is the access
// refusal and not not_found, so the check comes before the lookup.
TEST_F(WorldBackupRestoreTest, AnInternetWorldClosesBothCommands) {
    show_internet_world();
    EXPECT_EQ(refusal("list_world_backups", "{}"), std::string(testing::kLocalAccessBlocked));
    EXPECT_EQ(refusal("restore_world_backup", restore_args("b", "Back")), std::string(testing::kLocalAccessBlocked));
}

}  // namespace
}  // namespace vantarel::commands
