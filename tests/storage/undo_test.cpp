/*
 * Records changes to a populated database, takes them back, and compares the tables before and
 * after. The fixture runs a change inside a guard from the write gate; ending the guard decides
 * what the gate's single undo slot holds, and undo reads that slot while holding the gate and
 * clears it after a successful restore. Around this path the tests alter rows between change and
 * undo, to separate what the undo must refuse from what it must leave alone. The last part
 * compares the undo recorder's bytes and changes with those of SQLite's session extension for the
 * same statements.
 */
#include "storage/database/database.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <variant>
#include <vector>

#include "storage/database/undo_record.hpp"
#include "storage/undo/undo_restore.hpp"
#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using testing::exec_ok;
using testing::one;
using testing::rows;
using testing::TempDir;

// Two worlds with sources, boxes, walls, a website and an internet-world poster (whose target lives in
// world_standard_links), package identities, managed references and open workspace items.
constexpr const char* kWorlds = R"sql(
INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at, player_x, player_z)
    VALUES ('room-a', 'A', 200, 200, 1, 1, 5.0, 6.0), ('room-b', 'B', 200, 200, 1, 1, 7.0, 8.0);
INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, updated_at)
    VALUES ('src-1', 'linux', x'2f61', zeroblob(32), 'a', 1, 1),
           ('src-2', 'linux', x'2f62', randomblob(32), 'b', 1, 1);
INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at)
    VALUES ('box-1', 'room-a', 'src-1', '#112233', 1, 1, 1, 1), ('box-2', 'room-b', 'src-2', '#445566', 2, 2, 1, 1);
INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)
    VALUES ('seg-a', 'room-a', 10, 10, 'horizontal', 'wall', 1, 1),
           ('seg-b', 'room-b', 10, 10, 'horizontal', 'wall', 1, 1);
INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('light-b', 'room-b', 3, 3, 1, 1);
INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri)
    VALUES ('room-a', 'wall_poster', 'poster-net', 'world_uri', 'https://example.org/world.json');
INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at)
    VALUES ('poster-net', 'seg-a', 'positive', 'internet_world', 'Elsewhere', 1, 1);
INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, created_at, updated_at)
    VALUES ('poster-web', 'seg-b', 'negative', 'website', 'Site', 'https://example.org/', 1, 1);
INSERT INTO world_standard_identities (world_id, entity_kind, entity_id, standard_id)
    VALUES ('room-b', 'world', 'room-b', 'std-b'), ('room-a', 'wall_poster', 'poster-net', 'std-p');
INSERT INTO world_standard_metadata (world_id, created_at, updated_at) VALUES ('room-b', 1, 1);
INSERT INTO local_world_sync_state (world_id, updated_at) VALUES ('room-b', 1);
INSERT INTO managed_global_references (folder_source_id, world_id, created_at, updated_at)
    VALUES ('src-2', 'room-b', 1, 1);
UPDATE app_preferences SET active_room_id = 'room-a' WHERE id = 1;
INSERT OR REPLACE INTO managed_sync_config (id, home_room_id, created_at, updated_at) VALUES (1, 'room-b', 1, 1);
INSERT INTO managed_sync_entries (entry_key, top_level_key, platform, locator_native, locator_hash, display_name,
                                  source_kind, relative_depth, folder_source_id, last_seen_generation, created_at,
                                  updated_at)
    VALUES (zeroblob(32), zeroblob(32), 'linux', x'2f62', randomblob(32), 'b', 'directory', 1, 'src-2', 1, 1, 1);
INSERT INTO workspace_items (id, room_id, item_kind, object_id, content_type, title, presentation_mode,
                             lifecycle_status, last_used_at, viewer_state_json, created_at, updated_at)
    VALUES ('11111111-1111-1111-1111-111111111111', 'room-a', 'text', '22222222-2222-2222-2222-222222222222',
            'text/plain', 'Notes', 'spatial', 'open', 1, '{}', 1, 1);
INSERT INTO workspace_recovery_drafts (workspace_item_id, source_fingerprint, content, byte_count, created_at, updated_at)
    VALUES ('11111111-1111-1111-1111-111111111111', zeroblob(32), 'DRAFT-MARKER-TEXT-7f3a', 22, 1, 1);
INSERT INTO workspace_sessions (room_id, created_at, updated_at) VALUES ('room-a', 1, 1);
INSERT INTO workspace_source_refs (id, box_id, platform, relative_locator_native, created_at)
    VALUES ('33333333-3333-3333-3333-333333333333', 'box-1', 'linux', x'00', 1);
)sql";

// Every table but the outbox (which records the restore as a change), each row quoted column by column.
std::map<std::string, std::vector<std::string>> dump(DatabasePool& pool) {
    std::map<std::string, std::vector<std::string>> out;
    // The tables come from the schema, not from a fixed list, so a table added later is compared
    // without a change here.
    for (const auto& table : rows(pool,
                                  "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"
                                  " AND name <> 'portable_workspace_outbox' ORDER BY name")) {
        std::string select;
        // Builds one text expression per row: columns a and b give quote("a") || '|' ||
        // quote("b"). quote() writes NULL as the word NULL and blobs as hex; without it a single
        // NULL column would turn the whole row into NULL.
        for (const auto& column : rows(pool, "SELECT name FROM pragma_table_info('" + table + "')"))
            select += (select.empty() ? "" : " || '|' || ") + std::string("quote(\"") + column + "\")";
        auto all = rows(pool, "SELECT " + select + " FROM \"" + table + "\"");
        // A row that an undo inserts again may come back at another place in the table, so rows
        // are compared as a sorted list and their order does not count.
        std::sort(all.begin(), all.end());
        out[table] = std::move(all);
    }
    return out;
}

class Undo : public ::testing::Test {
protected:
    void SetUp() override {
        pool_ = testing::fresh_database(dir_);
        exec_ok(*pool_, kWorlds);
    }

    // A labelled change run as the commands run one: bracket, transaction, commit, guard commit.
    Result<void> change(std::string_view label, const std::string& sql, std::size_t limit = kMaxUndoChangesetBytes) {
        // The guard comes before the transaction, so recording has begun when the first statement
        // writes. Each early return below drops it without a commit, which leaves the slot as it
        // was.
        auto guard = begin_undoable_change(gate_, *pool_, label, limit);
        if (!guard) return Unexpected(std::move(guard).error());
        auto transaction = begin_storage_transaction(*pool_, "3d_object_mutation", "begin_move_or_rotate", "ref");
        if (!transaction) return Unexpected(std::move(transaction).error());
        auto ran = transaction->run([sql](Connection& c) { return c.execute(sql); });
        if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
        // The transaction commits before the guard does, so the slot never gets an entry for rows
        // that did not reach the database. A failed commit returns here with the guard still open
        // and drops it.
        auto committed =
            commit_storage_transaction(std::move(*transaction), "3d_object_mutation", "commit_move_or_rotate", "ref");
        if (!committed) return committed;
        std::move(*guard).commit();
        return {};
    }

    // Returns a copy, because the hold on the gate ends with this function. Acquiring waits while
    // a guard is open, so calling this inside an open bracket on the same thread would not return.
    std::optional<UndoEntry> slot() {
        auto hold = gate_->acquire().get();
        return hold.undo_slot() ? std::optional<UndoEntry>(*hold.undo_slot()) : std::nullopt;
    }

    Result<void> undo() {
        // The gate is held from reading the slot to clearing it, so no other change can be
        // recorded in between.
        auto hold = gate_->acquire().get();
        if (!hold.undo_slot()) return Unexpected(CoreError(ErrorKind::UndoUnavailable));
        auto restored = undo_recorded_change(*pool_, hold.undo_slot()->changes);
        if (!restored) return Unexpected(std::move(restored).error());
        // Reached only after a successful restore; a refused undo keeps its entry.
        hold.undo_slot().reset();
        return {};
    }

    TempDir dir_;
    PoolHandle pool_;
    std::shared_ptr<WriteGate> gate_ = WriteGate::create();
};

struct ChangeCase {
    const char* label;
    const char* sql;
};

// Covers an update, an insert, a delete, writes to two linked tables, a removal across several
// tables and a change of preferences. Equality is checked over the whole dump, so a side effect in
// a table the statement does not name is caught too.
TEST_F(Undo, ChangeAndItsUndoGiveBackEveryTableExactly) {
    const ChangeCase cases[] = {
        {"Move object", "UPDATE boxes SET grid_x = 9, revision = revision + 1 WHERE id = 'box-1'"},
        {"Draw wall",
         "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)"
         " VALUES ('seg-new', 'room-a', 20, 20, 'vertical', 'wall', 2, 2)"},
        {"Remove wall poster", "DELETE FROM wall_posters WHERE id = 'poster-net'"},
        {"Save wall poster",
         "INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri)"
         " VALUES ('room-b', 'wall_poster', 'poster-net-2', 'world_uri', 'https://example.net/w.json');"
         "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at)"
         " VALUES ('poster-net-2', 'seg-b', 'positive', 'internet_world', 'Far', 2, 2)"},
        {"Delete world",
         "DELETE FROM boxes WHERE room_id = 'room-b'; DELETE FROM managed_global_references WHERE world_id = 'room-b';"
         "DELETE FROM rooms WHERE id = 'room-b'; DELETE FROM folder_sources WHERE id = 'src-2'"},
        {"Change walk speed", "UPDATE app_preferences SET walk_speed = 12.5 WHERE id = 1"},
    };
    for (const auto& c : cases) {
        // Each case gets a database and a gate of its own, so neither rows nor a slot entry carry
        // over from the case before.
        TempDir dir;
        pool_ = testing::fresh_database(dir);
        gate_ = WriteGate::create();
        exec_ok(*pool_, kWorlds);
        const auto before = dump(*pool_);
        ASSERT_TRUE(change(c.label, c.sql)) << c.label;
        // Without this, a statement that matched no rows would pass the comparison after the undo
        // while proving nothing.
        ASSERT_NE(dump(*pool_), before) << c.label << ": the change changed nothing";
        ASSERT_EQ(slot()->label, c.label);
        auto undone = undo();
        ASSERT_TRUE(undone) << c.label << ": " << undone.error().debug_form();
        EXPECT_EQ(dump(*pool_), before) << c.label;
        // A successful undo uses its entry up, so the same change cannot be taken back twice.
        EXPECT_FALSE(slot().has_value());
    }
}

TEST_F(Undo, InternetWorldPosterComesBackWithItsTarget) {
    ASSERT_TRUE(change("Remove wall poster", "DELETE FROM wall_posters WHERE id = 'poster-net'"));
    // The statement names the poster only, yet its link row is gone too. The record therefore has
    // to hold both rows for the undo to give back a poster with its target.
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM world_standard_links"), "0");
    ASSERT_TRUE(undo());
    EXPECT_EQ(one(*pool_, "SELECT kind, title FROM wall_posters WHERE id = 'poster-net'"), "internet_world|Elsewhere");
    EXPECT_EQ(one(*pool_, "SELECT target_uri FROM world_standard_links WHERE entity_id = 'poster-net'"),
              "https://example.org/world.json");
}

TEST_F(Undo, KeepsWhatBelongsToThisDevice) {
    // The change writes one box in room-a. Apart from the reference to that box, the later
    // statements touch rows the change did not write, and their values must survive the undo.
    ASSERT_TRUE(
        change("Add folder reference",
               "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at)"
               " VALUES ('box-new', 'room-a', 'src-1', '#000000', 5, 5, 2, 2)"));
    // After the change, this device walks, switches world, opens an item of the new box and sees a
    // source go missing.
    exec_ok(*pool_,
            "UPDATE rooms SET player_x = 42.0, player_z = 43.0, player_yaw = 1.5 WHERE id = 'room-b';"
            "UPDATE app_preferences SET active_room_id = 'room-b' WHERE id = 1;"
            "UPDATE folder_sources SET status = 'missing', last_seen_at = 99, revision = 5, updated_at = 99"
            " WHERE id = 'src-2';"
            "INSERT INTO workspace_source_refs (id, box_id, platform, relative_locator_native, created_at)"
            " VALUES ('44444444-4444-4444-4444-444444444444', 'box-new', 'linux', x'01', 3);"
            // It also picks its graphics and another home world for the managed root.
            "UPDATE app_preferences SET shadow_resolution = 256, labels_enabled = 0, max_rendered_objects = 500;"
            "UPDATE managed_sync_config SET home_room_id = 'room-a' WHERE id = 1;");
    ASSERT_TRUE(undo());
    EXPECT_EQ(one(*pool_, "SELECT shadow_resolution, labels_enabled, max_rendered_objects FROM app_preferences"),
              "256|0|500");
    EXPECT_EQ(one(*pool_, "SELECT home_room_id FROM managed_sync_config"), "room-a");
    EXPECT_EQ(one(*pool_, "SELECT folder_source_id FROM managed_sync_entries"), "src-2");
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM boxes WHERE id = 'box-new'"), "0");
    EXPECT_EQ(one(*pool_, "SELECT player_x, player_z, player_yaw FROM rooms WHERE id = 'room-b'"), "42.0|43.0|1.5");
    EXPECT_EQ(one(*pool_, "SELECT active_room_id FROM app_preferences"), "room-b");
    // Revision and time are read along with the status: going back to older values, or counting
    // the revision up to 6, would show that the undo had written this row.
    EXPECT_EQ(one(*pool_, "SELECT status, last_seen_at, revision, updated_at FROM folder_sources WHERE id = 'src-2'"),
              "missing|99|5|99");
    // The new box's reference went with it; everything of rooms that still exist stayed.
    EXPECT_EQ(rows(*pool_, "SELECT box_id FROM workspace_source_refs"), std::vector<std::string>{"box-1"});
    EXPECT_EQ(one(*pool_, "SELECT content FROM workspace_recovery_drafts"), "DRAFT-MARKER-TEXT-7f3a");
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM workspace_sessions"), "1");
}

// The change removed the managed root's home world and the source of its entry, so the schema cleared
// both references; the undo brings the world and the source back, and the references with them.
TEST_F(Undo, ReferencesTheChangeClearedComeBack) {
    ASSERT_TRUE(change("Delete world",
                       "DELETE FROM managed_global_references; DELETE FROM boxes WHERE id = 'box-2';"
                       "DELETE FROM folder_sources WHERE id = 'src-2';"
                       "DELETE FROM wall_posters WHERE id = 'poster-web'; DELETE FROM rooms WHERE id = 'room-b'"));
    // quote() tells a cleared reference from an empty text. Both asserts stop the test early if
    // the deletes left the references in place, since the checks after the undo would then hold
    // without any restoring.
    ASSERT_EQ(one(*pool_, "SELECT quote(home_room_id) FROM managed_sync_config"), "NULL");
    ASSERT_EQ(one(*pool_, "SELECT quote(folder_source_id) FROM managed_sync_entries"), "NULL");
    ASSERT_TRUE(undo());
    // The statements never named these two tables for writing. Their old values come back only
    // because the recording also covers columns that the schema clears when the row they point to
    // goes.
    EXPECT_EQ(one(*pool_, "SELECT home_room_id FROM managed_sync_config"), "room-b");
    EXPECT_EQ(one(*pool_, "SELECT folder_source_id FROM managed_sync_entries"), "src-2");
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM managed_global_references"), "1");
}

// Creating a world shows it as part of the change; the device then walks in it.
TEST_F(Undo, UndoOfCreateWorldKeepsTheEarlierActiveWorldWhenTheShownOneIsGone) {
    // Two rows are written: the new world, and the preferences row whose active world goes from
    // room-a to room-c.
    ASSERT_TRUE(change("Create world",
                       "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at)"
                       " VALUES ('room-c', 'C', 200, 200, 2, 2);"
                       "UPDATE app_preferences SET active_room_id = 'room-c', updated_at = 2 WHERE id = 1"));
    // Both updates hit rows that the change itself wrote. A player position and a time stamp do
    // not count as the world having moved on, so the undo below still goes through.
    exec_ok(*pool_,
            "UPDATE rooms SET player_x = 3.0, updated_at = 3 WHERE id = 'room-c';"
            "UPDATE app_preferences SET updated_at = 3 WHERE id = 1");
    ASSERT_TRUE(undo());
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM rooms WHERE id = 'room-c'"), "0");
    // The active world is normally left as the device has it, but room-c no longer exists; the
    // value recorded before the change, room-a, takes its place.
    EXPECT_EQ(one(*pool_, "SELECT active_room_id FROM app_preferences"), "room-a");
}

// Only the rows the change wrote are written again, and published like any change.
TEST_F(Undo, UndoIsPublishedThroughTheOutbox) {
    ASSERT_TRUE(change("Move object", "UPDATE boxes SET grid_x = 9 WHERE id = 'box-1'"));
    // Empties the outbox after the change, so that whatever is found there later was put there by
    // the undo.
    exec_ok(*pool_, "DELETE FROM portable_workspace_outbox");
    ASSERT_TRUE(undo());
    const auto recorded = rows(*pool_, "SELECT entity_id FROM portable_workspace_outbox ORDER BY entity_id");
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "box-1"), recorded.end());
    // poster-net was not part of the change. An undo that wrote back whole tables would have
    // published it as well.
    EXPECT_EQ(std::find(recorded.begin(), recorded.end(), "poster-net"), recorded.end());
}

TEST_F(Undo, FailedChangeLeavesNothingBehindAndKeepsThePreviousEntry) {
    ASSERT_TRUE(change("Move object", "UPDATE boxes SET grid_x = 9 WHERE id = 'box-1'"));
    // Taken after the first change, so the comparison below expects box-1 at its moved place and
    // box-2 untouched.
    const auto before = dump(*pool_);
    // The second statement breaks a CHECK after the first has written.
    auto failed =
        change("Draw wall",
               "UPDATE boxes SET grid_x = 11 WHERE id = 'box-2';"
               "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)"
               " VALUES ('bad', 'room-a', 1, 1, 'diagonal', 'wall', 2, 2)");
    // The helper returns before either commit. Dropping the transaction takes back the move of
    // box-2 to 11, and dropping the guard leaves the earlier entry in the slot.
    ASSERT_FALSE(failed);
    EXPECT_EQ(dump(*pool_), before);
    EXPECT_EQ(slot()->label, "Move object");
}

TEST_F(Undo, AnUndoThatFailsChangesNothingAndCanBeRepeated) {
    ASSERT_TRUE(change("Move object", "UPDATE boxes SET grid_x = 9 WHERE id = 'box-1'"));
    // A copy of the record, so the restore can be called directly, once with damaged bytes and
    // once with good ones, without going through the slot.
    const UndoChangeset good = slot()->changes;
    // A damaged record is read before anything is written.
    UndoChangeset damaged = good;
    // Half the length cuts the record off before its end, so it can no longer be read as a whole.
    damaged.resize(damaged.size() / 2);
    const auto before = dump(*pool_);
    auto failed = undo_recorded_change(*pool_, damaged);
    ASSERT_FALSE(failed);
    // An unreadable record is reported as a database error; UndoUnavailable is the kind given when
    // the rows no longer fit the record.
    EXPECT_EQ(failed.error().kind(), ErrorKind::Database);
    EXPECT_EQ(dump(*pool_), before);
    // The good record still applies after the failed attempt, moving box-1 from 9 back to 1. It
    // could not if the failed attempt had already changed that row.
    ASSERT_TRUE(undo_recorded_change(*pool_, good));
    EXPECT_EQ(one(*pool_, "SELECT grid_x FROM boxes WHERE id = 'box-1'"), "1");
}

// The world moved on after the change: each case changes a row the change wrote, or one the undo would
// have to reach, and the undo then refuses and writes nothing.
TEST_F(Undo, ARowChangedSinceRefusesTheWholeUndo) {
    // The cases differ in what blocks the undo. The moved box is expected at 9 with revision 2 but
    // is found at 12 with revision 3. The erased wall is no longer there to remove. Putting
    // light-b back needs cell 3, 3, which another light has taken. Removing room-c would take
    // along a wall the change never made. Putting box-2 back needs room-b, which is gone.
    const struct {
        const char* what;
        const char* change;
        const char* since;
    } cases[] = {
        {"the moved box moved again", "UPDATE boxes SET grid_x = 9, revision = revision + 1 WHERE id = 'box-1'",
         "UPDATE boxes SET grid_x = 12, revision = revision + 1 WHERE id = 'box-1'"},
        {"the drawn wall was erased",
         "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)"
         " VALUES ('seg-new', 'room-a', 20, 20, 'vertical', 'wall', 2, 2)",
         "DELETE FROM plan_segments WHERE id = 'seg-new'"},
        {"the removed light's cell was taken", "DELETE FROM plan_lights WHERE id = 'light-b'",
         "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at)"
         " VALUES ('light-other', 'room-b', 3, 3, 5, 5)"},
        {"the new world got a wall",
         "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at)"
         " VALUES ('room-c', 'C', 200, 200, 2, 2)",
         "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)"
         " VALUES ('seg-c', 'room-c', 1, 1, 'vertical', 'wall', 3, 3)"},
        {"the removed box's world is gone", "DELETE FROM boxes WHERE id = 'box-2'",
         "DELETE FROM plan_lights WHERE room_id = 'room-b'; DELETE FROM wall_posters WHERE id = 'poster-web';"
         "DELETE FROM managed_global_references; DELETE FROM rooms WHERE id = 'room-b'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        pool_ = testing::fresh_database(dir);
        gate_ = WriteGate::create();
        exec_ok(*pool_, kWorlds);
        ASSERT_TRUE(change("Change", c.change));
        exec_ok(*pool_, c.since);
        // The snapshot includes the later edit, so equality after the refusal shows that this edit
        // was kept and that no part of the undo was written.
        const auto before = dump(*pool_);
        auto undone = undo();
        ASSERT_FALSE(undone);
        // The refusal has its own kind, the same one the fixture gives for an empty slot, so a
        // caller can tell it from a database failure.
        EXPECT_EQ(undone.error().kind(), ErrorKind::UndoUnavailable);
        EXPECT_EQ(dump(*pool_), before);
    }
}

// Rows the change did not write may change freely; the undo takes back only its own.
TEST_F(Undo, OtherRowsChangedSinceStayAsTheyAre) {
    ASSERT_TRUE(change("Move object", "UPDATE boxes SET grid_x = 9, revision = revision + 1 WHERE id = 'box-1'"));
    exec_ok(*pool_,
            "UPDATE boxes SET grid_x = 7, revision = revision + 1 WHERE id = 'box-2';"
            "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at)"
            " VALUES ('light-a', 'room-a', 4, 4, 5, 5)");
    ASSERT_TRUE(undo());
    // Each text is id, grid_x and revision. box-1 returns to 1 with revision 1, the recorded
    // values and not a new revision; box-2 keeps its later move to 7 and the revision 2 that came
    // with it.
    EXPECT_EQ(rows(*pool_, "SELECT id || ':' || grid_x || ':' || revision FROM boxes ORDER BY id"),
              (std::vector<std::string>{"box-1:1:1", "box-2:7:2"}));
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM plan_lights WHERE id = 'light-a'"), "1");
}

// What this device's scans observe of a source they did not make, and keep of the managed root, is no
// change of the world: a source added by the change still goes with its undo.
TEST_F(Undo, WhatAScanObservedSinceDoesNotStandInTheWay) {
    ASSERT_TRUE(change("Add folder reference",
                       "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name,"
                       " created_at, updated_at) VALUES ('src-new', 'linux', x'2f63', randomblob(32), 'c', 2, 2);"
                       "INSERT INTO local_world_sync_state (world_id, updated_at) VALUES ('room-a', 2)"));
    // These updates alter the very rows that the change inserted, including revision and status.
    // For a box that would refuse the undo; here the columns belong to scanning, so both rows are
    // still deleted although they no longer equal what was recorded.
    exec_ok(*pool_,
            "UPDATE folder_sources SET identity_kind = 'inode', identity_value = x'01', sync_new_count = 2,"
            " sync_owned = 1, status = 'missing', revision = 2, updated_at = 3 WHERE id = 'src-new';"
            "UPDATE local_world_sync_state SET generation = 4, baseline_complete = 1, updated_at = 3");
    ASSERT_TRUE(undo());
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM folder_sources WHERE id = 'src-new'"), "0");
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM local_world_sync_state WHERE world_id = 'room-a'"), "0");
}

// A change over 10,000 rows comes back whole, in one transaction.
TEST_F(Undo, AChangeOverTenThousandRowsIsTakenBack) {
    // The recursion counts i from 0 to 9999, which gives 10,000 boxes with a cell each: x is 20 +
    // i % 100 and z is 20 + i / 100 in whole numbers, so many-205 stands at 25, 22. They are
    // inserted outside a guard and so belong to the starting state.
    exec_ok(*pool_,
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)"
            " INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at)"
            " SELECT 'many-' || i, 'room-a', 'src-1', '#000000', 20 + i % 100, 20 + i / 100, 1, 1 FROM n");
    const auto before = dump(*pool_);
    // many-5 and many-6 are first updated and then deleted within the same change. Their record
    // must hold the values from before the update, or the dump would differ after the undo.
    ASSERT_TRUE(change("Organize objects",
                       "UPDATE boxes SET grid_y = 1, revision = revision + 1 WHERE id LIKE 'many-%';"
                       "DELETE FROM boxes WHERE id IN ('many-5', 'many-6')"));
    // 10,000 boxes raised less the two deleted ones.
    ASSERT_EQ(one(*pool_, "SELECT count(*) FROM boxes WHERE grid_y = 1"), "9998");
    ASSERT_TRUE(undo());
    EXPECT_EQ(dump(*pool_), before);
}

// The record carries the world rows only: this device's workspace rows written during the change are
// neither in it nor taken back.
TEST_F(Undo, TheRecordHasNoWorkspaceRows) {
    ASSERT_TRUE(change("Move object",
                       "UPDATE boxes SET grid_x = 9 WHERE id = 'box-1';"
                       "UPDATE workspace_recovery_drafts SET content = 'DRAFT-MARKER-TEXT-8e4b';"
                       "INSERT OR REPLACE INTO workspace_session_settings (id, max_open_items, updated_at)"
                       " VALUES (1, 16, 2)"));
    const UndoChangeset changes = slot()->changes;
    // Searches the record's raw bytes. Table names and text values are stored in it unencoded, so
    // a workspace table or the draft's text would be found if it were there.
    const std::string_view text(reinterpret_cast<const char*>(changes.data()), changes.size());
    EXPECT_EQ(text.find("DRAFT-MARKER-TEXT"), std::string_view::npos);
    EXPECT_EQ(text.find("workspace"), std::string_view::npos);
    ASSERT_TRUE(undo());
    EXPECT_EQ(one(*pool_, "SELECT grid_x FROM boxes WHERE id = 'box-1'"), "1");
    // The draft keeps the text written during the change, while the box written beside it goes
    // back to 1.
    EXPECT_EQ(one(*pool_, "SELECT content FROM workspace_recovery_drafts"), "DRAFT-MARKER-TEXT-8e4b");
}

TEST_F(Undo, TooLargeARecordTheChangeRunsAndTheSlotIsCleared) {
    ASSERT_TRUE(change("Move object", "UPDATE boxes SET grid_x = 9 WHERE id = 'box-1'"));
    // A limit below the record's size stands in for a change past 256 MiB.
    {
        // A limit of 8 bytes is too small for any row's record, but the limit plays no part here:
        // a guard that is dropped leaves the slot alone.
        auto guard = begin_undoable_change(gate_, *pool_, "Draw wall", 8);
        ASSERT_TRUE(guard);
        // Dropped without commit (the change failed): the previous entry stays.
    }
    EXPECT_EQ(slot()->label, "Move object");
    // The change itself succeeds and stays in the database; only its record is given up.
    ASSERT_TRUE(change("Draw wall", "UPDATE boxes SET grid_x = 12 WHERE id = 'box-1'", 8));
    EXPECT_EQ(one(*pool_, "SELECT grid_x FROM boxes WHERE id = 'box-1'"), "12");
    // The older entry is removed as well. It describes box-1 at 9, while the box now stands at 12,
    // so it no longer describes the latest change.
    EXPECT_FALSE(slot().has_value());
}

TEST_F(Undo, ExactlyTheLimitStillGetsARecord) {
    // Counting up makes each run a real change of the same shape: 1 to 2, 2 to 3, 3 to 4. A record
    // stores integers at a fixed width, so all three records have the same size and the first
    // one's size can serve as the limit.
    const std::string move = "UPDATE boxes SET grid_x = grid_x + 1 WHERE id = 'box-1'";
    ASSERT_TRUE(change("Move object", move));
    const std::size_t size = slot()->changes.size();
    ASSERT_TRUE(change("Move object", move, size));
    EXPECT_TRUE(slot().has_value());
    // The limit is inclusive: a record of exactly that size is kept, and one byte less clears the
    // slot.
    ASSERT_TRUE(change("Move object", move, size - 1));
    EXPECT_FALSE(slot().has_value());
}

TEST_F(Undo, SecondChangeWaitsAndRecordsOnlyItsOwnRows) {
    auto first = begin_undoable_change(gate_, *pool_, "Move object");
    ASSERT_TRUE(first);
    // Empty until the thread fills it, since the guard can only be made once the gate lets the
    // second change in.
    std::optional<Result<UndoGuard>> second;
    std::atomic<bool> began{false};
    std::thread later([&] {
        second.emplace(begin_undoable_change(gate_, *pool_, "Draw wall"));
        began = true;
    });
    // Gives the thread time to get through if the gate did not hold it back. A thread that starts
    // late cannot make the check fail, as the flag is then false too.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(began.load());
    exec_ok(*pool_, "UPDATE boxes SET grid_x = 9 WHERE id = 'box-1'");
    // Ending the first guard releases the gate, and the waiting begin returns. Joining before that
    // would block for good, because the thread waits for this guard.
    std::move(*first).commit();
    // The join also makes what the thread wrote to the optional visible here before it is read.
    later.join();
    ASSERT_TRUE(second && *second);
    // Undoing the second change keeps the first one.
    exec_ok(*pool_, "UPDATE boxes SET grid_x = 30 WHERE id = 'box-1'");
    // The second record runs from 9 to 30. Had it begun while the first change was open, it would
    // reach back to 1, and the undo would return that instead of 9.
    std::move(**second).commit();
    ASSERT_TRUE(undo());
    EXPECT_EQ(one(*pool_, "SELECT grid_x FROM boxes WHERE id = 'box-1'"), "9");
}

// The pool replaces a connection that has lived its time at its next hand-out; one that comes of age
// between the recording's start and the change it records (the soak met it after an hour of calls) is
// kept until the recording ends, which otherwise pointed into the closed connection and missed the change.
TEST_F(Undo, AConnectionComingOfAgeMidChangeIsKeptUntilTheRecordEnds) {
    ConnectionProfile ageing = ConnectionProfile::local();
    ageing.max_lifetime = std::chrono::milliseconds(0);  // of age at every hand-out
    // Closes the first pool before the same file is opened again with the other profile, so no
    // connection with the default lifetime is left in use.
    pool_.reset();
    pool_ = testing::open_pool(dir_ / "vantarel.sqlite3", ageing);
    const auto before = dump(*pool_);
    ASSERT_TRUE(change("Move object", "UPDATE boxes SET grid_x = 9, revision = revision + 1 WHERE id = 'box-1'"));
    // The slot alone is not proof enough, since an entry can exist without any recorded rows; the
    // undo and the dump below show that the move was in it.
    ASSERT_TRUE(slot().has_value());
    EXPECT_EQ(one(*pool_, "SELECT grid_x FROM boxes WHERE id = 'box-1'"), "9");
    auto undone = undo();
    ASSERT_TRUE(undone) << undone.error().debug_form();
    EXPECT_EQ(dump(*pool_), before);
}

// Runs each way a guard can end against a slot that already holds an entry. Two endings replace
// the entry, one of them adding the disk change, two empty the slot, and a plain drop leaves it.
TEST_F(Undo, EachBracketEndingLeavesTheSlotAsItSays) {
    const ManagedDiskChange disk_change{CreatedFolderChange{"/workspace/New"}};
    struct Ending {
        const char* what;
        // Takes the guard by value, so the call uses it up: whatever the ending does, the guard is
        // gone when the call returns.
        std::function<void(UndoGuard)> end;
        const char* label_after;  // "(none)" for an empty slot
        bool disk_change_after;
    };
    const std::vector<Ending> endings = {
        {"commit", [](UndoGuard g) { std::move(g).commit(); }, "Make folder", false},
        {"commit with a disk change",
         [&](UndoGuard g) { std::move(g).commit_undoable_change_with_disk_change(disk_change); }, "Make folder", true},
        {"irreversible", [](UndoGuard g) { std::move(g).commit_irreversible_change(); }, "(none)", false},
        {"history discarded", [](UndoGuard g) { std::move(g).discard_undo_history(); }, "(none)", false},
        {"dropped", [](UndoGuard) {}, "Move object", false},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        // Puts a known entry into the slot before each ending. From the second round on the box
        // already stands at 9 and no value changes, yet the commit still sets the label.
        ASSERT_TRUE(change("Move object", "UPDATE boxes SET grid_x = 9 WHERE id = 'box-1'"));
        // Nothing is written to the database under this guard. A commit still makes an entry,
        // which is what an undo of a disk change alone relies on.
        auto guard = begin_undoable_change(gate_, *pool_, "Make folder");
        ASSERT_TRUE(guard);
        ending.end(std::move(*guard));
        const auto after = slot();  // waits for the gate: every ending released it
        EXPECT_EQ(after ? after->label : "(none)", ending.label_after);
        // The first operand guards the second: with an empty slot the result is false and the
        // entry is not read.
        EXPECT_EQ(after && after->disk_change.has_value(), ending.disk_change_after);
        if (ending.disk_change_after) {
            EXPECT_EQ(std::get<CreatedFolderChange>(after->disk_change->change).path, "/workspace/New");
        }
    }
}

}  // namespace
}  // namespace vantarel::storage

namespace vantarel::storage {
namespace {

// A changeset as its reader sees it: per change its table, operation, flag and values, in order.
std::vector<std::string> read_changes(const UndoChangeset& changes) {
    std::vector<std::string> out;
    // An empty record means no changes and gives an empty list without opening an iterator.
    if (changes.empty()) return out;
    sqlite3_changeset_iter* iterator = nullptr;
    // The iterator takes a non-const pointer but only reads the bytes, hence the cast. It keeps
    // pointing into them, so the record must outlive the loop.
    EXPECT_EQ(
        sqlite3changeset_start(&iterator, static_cast<int>(changes.size()), const_cast<std::uint8_t*>(changes.data())),
        SQLITE_OK);
    while (sqlite3changeset_next(iterator) == SQLITE_ROW) {
        const char* table = nullptr;
        int columns = 0, op = 0, indirect = 0;
        unsigned char* primary = nullptr;
        int primary_count = 0;
        sqlite3changeset_op(iterator, &table, &columns, &op, &indirect);
        sqlite3changeset_pk(iterator, &primary, &primary_count);
        std::string text =
            std::string(table) + " op " + std::to_string(op) + " indirect " + std::to_string(indirect) + " key";
        // One byte per column, not zero where the column is part of the primary key. Writing them
        // out makes a wrong key description show up as a difference.
        for (int i = 0; i < primary_count; ++i) text += " " + std::to_string(primary[i]);
        for (int side = 0; side < 2; ++side) {
            text += side == 0 ? " old:" : " new:";
            for (int i = 0; i < columns; ++i) {
                sqlite3_value* value = nullptr;
                // An insert has no old values and a delete no new ones, so that side is treated as
                // absent without asking SQLite.
                const int got = side == 0
                                    ? (op == SQLITE_INSERT ? SQLITE_MISUSE : sqlite3changeset_old(iterator, i, &value))
                                    : (op == SQLITE_DELETE ? SQLITE_MISUSE : sqlite3changeset_new(iterator, i, &value));
                // In an update a column that did not change has no value. It is written as a dash,
                // which keeps it apart from a real NULL and from an empty text.
                if (got != SQLITE_OK || value == nullptr) {
                    text += " -";
                    continue;
                }
                // The length is passed along with the bytes, so a blob containing zero bytes is
                // kept whole. The type code goes in front: the text wall is written as 3:wall, and
                // a blob with the same bytes starts with 4.
                const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_blob(value));
                text += " " + std::to_string(sqlite3_value_type(value)) + ":" +
                        std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
            }
        }
        out.push_back(std::move(text));
    }
    // Finalizing returns an error met while stepping, so a record that breaks off partway fails
    // here and not just by a shorter list.
    EXPECT_EQ(sqlite3changeset_finalize(iterator), SQLITE_OK);
    return out;
}

// A copy of one database holding the worlds (their random bytes the same in every copy).
PoolHandle worlds_copy(const TempDir& dir) {
    // Both statics are set up once, at the first call. The worlds contain randomblob values, which
    // differ each time they are inserted; two databases filled separately would never give equal
    // records, but copies of one file do.
    static TempDir origin_dir;
    static const std::filesystem::path origin = [] {
        PoolHandle pool = testing::fresh_database(origin_dir);
        exec_ok(*pool, kWorlds);
        const std::filesystem::path file = origin_dir / "worlds.sqlite3";
        // VACUUM INTO writes the complete database to a single new file, so a plain file copy of
        // it needs no log file beside it.
        exec_ok(*pool, "VACUUM INTO '" + file.string() + "'");
        return file;
    }();
    std::filesystem::copy_file(origin, dir / "vantarel.sqlite3");
    return testing::open_pool(dir / "vantarel.sqlite3");
}

// The same writes recorded by SQLite's session extension, on a copy of its own.
UndoChangeset session_record(const std::string& sql) {
    TempDir dir;
    PoolHandle pool = worlds_copy(dir);
    auto changes = pool->run([&](Connection& c) -> SqlResult<UndoChangeset> {
        sqlite3_session* session = nullptr;
        EXPECT_EQ(sqlite3session_create(c.handle(), "main", &session), SQLITE_OK);
        // A session records only the tables attached to it and writes them in the order of
        // attaching. The lists are the undo code's own, the world tables first and then those
        // holding references that the schema may clear.
        for (const std::string_view table : kUndoWorldTables)
            sqlite3session_attach(session, std::string(table).c_str());
        for (const ClearedReference& reference : kClearedReferences)
            sqlite3session_attach(session, std::string(reference.table).c_str());
        // The result is looked at only after the session has been deleted, so a failing statement
        // does not leave the session behind on the connection.
        auto ran = c.execute(sql);
        int size = 0;
        void* bytes = nullptr;
        EXPECT_EQ(sqlite3session_changeset(session, &size, &bytes), SQLITE_OK);
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        // Copies the bytes before SQLite's buffer is freed. With no changes the size is 0 and the
        // copy is empty.
        UndoChangeset out(first, first + size);
        sqlite3_free(bytes);
        // A session must be deleted before its connection closes, so it ends here, inside the
        // callback, and not after the pool has the connection back.
        sqlite3session_delete(session);
        if (!ran) return Unexpected(std::move(ran).error());
        return out;
    });
    EXPECT_TRUE(changes);
    return changes ? *changes : UndoChangeset{};
}

// The counterpart of session_record: the same statements on another copy of the same file, watched
// by the undo's own recorder. The changes are read while the recorder is still alive and on the
// connection it was started on.
UndoChangeset recorder_record(const std::string& sql) {
    TempDir dir;
    PoolHandle pool = worlds_copy(dir);
    auto changes = pool->run([&](Connection& c) -> SqlResult<UndoChangeset> {
        auto recorder = start_undo_session(c);
        if (!recorder) return Unexpected(std::move(recorder).error());
        if (auto ran = c.execute(sql); !ran) return Unexpected(std::move(ran).error());
        return recorded_changes(**recorder);
    });
    EXPECT_TRUE(changes) << (changes ? ""
                                     : changes.error().message() + " " + changes.error().result_code().value_or(""));
    return changes ? *changes : UndoChangeset{};
}

// The undo's record holds what SQLite's session extension would have written for the same writes: the
// same bytes where each table has one changed row, the same changes where the order of rows within a
// table is the extension's hash order.
TEST(UndoRecord, HoldsWhatTheSessionExtensionWrites) {
    // The later cases test how several writes to one row fold into one change. Made then removed,
    // or changed and changed back, leaves nothing. Removed and made again with other values is an
    // update, as for light-b going from 3, 3 to 4, 3. A new primary key is a delete of light-b and
    // an insert of light-c; if light-b is then made again, its delete becomes an update.
    const char* cases[] = {
        "UPDATE boxes SET grid_x = 9, revision = revision + 1 WHERE id = 'box-1'",
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)"
        " VALUES ('seg-new', 'room-a', 20, 20, 'vertical', 'wall', 2, 2)",
        "DELETE FROM wall_posters WHERE id = 'poster-net'",
        "INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri)"
        " VALUES ('room-b', 'wall_poster', 'poster-net-2', 'world_uri', 'https://example.net/w.json');"
        "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at)"
        " VALUES ('poster-net-2', 'seg-b', 'positive', 'internet_world', 'Far', 2, 2)",
        "DELETE FROM boxes WHERE room_id = 'room-b'; DELETE FROM managed_global_references WHERE world_id = 'room-b';"
        "DELETE FROM rooms WHERE id = 'room-b'; DELETE FROM folder_sources WHERE id = 'src-2'",
        "UPDATE app_preferences SET walk_speed = 12.5 WHERE id = 1",
        // A row made and changed; made and removed; changed and changed back; removed and made again.
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)"
        " VALUES ('seg-new', 'room-a', 20, 20, 'vertical', 'wall', 2, 2); UPDATE plan_segments SET grid_x = 21"
        " WHERE id = 'seg-new'",
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)"
        " VALUES ('seg-new', 'room-a', 20, 20, 'vertical', 'wall', 2, 2); DELETE FROM plan_segments"
        " WHERE id = 'seg-new'",
        "UPDATE boxes SET grid_x = grid_x + 1 WHERE id = 'box-1'; UPDATE boxes SET grid_x = grid_x - 1 WHERE id = 'box-1'",
        "UPDATE boxes SET grid_x = 9 WHERE id = 'box-1'; UPDATE boxes SET grid_z = 7 WHERE id = 'box-1'",
        "DELETE FROM plan_lights WHERE id = 'light-b'; INSERT INTO plan_lights (id, room_id, grid_x, grid_z,"
        " created_at, updated_at) VALUES ('light-b', 'room-b', 4, 3, 2, 2)",
        "DELETE FROM plan_lights WHERE id = 'light-b'; INSERT INTO plan_lights (id, room_id, grid_x, grid_z,"
        " created_at, updated_at) VALUES ('light-b', 'room-b', 3, 3, 1, 1)",
        "UPDATE app_preferences SET walk_speed = 12.5 WHERE id = 1; UPDATE app_preferences SET walk_speed = 13.0"
        " WHERE id = 1",
        "UPDATE plan_lights SET id = 'light-c' WHERE id = 'light-b'",
        "UPDATE plan_lights SET id = 'light-c' WHERE id = 'light-b'; INSERT INTO plan_lights (id, room_id, grid_x, grid_z,"
        " created_at, updated_at) VALUES ('light-b', 'room-b', 5, 5, 2, 2)",
    };
    for (const char* sql : cases) {
        const UndoChangeset expected = session_record(sql);
        const UndoChangeset recorded = recorder_record(sql);
        std::vector<std::string> want = read_changes(expected);
        std::vector<std::string> got = read_changes(recorded);
        // With one change or none there is no row order to differ in, so the bytes must agree
        // exactly. For none, both records must be empty.
        if (want.size() <= 1) EXPECT_EQ(recorded, expected) << sql;
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << sql;
        // Equal lengths cover what the decoded lists cannot show, such as a table header written
        // without any change after it.
        EXPECT_EQ(recorded.size(), expected.size()) << sql;
    }
}

}  // namespace
}  // namespace vantarel::storage
