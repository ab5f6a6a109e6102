// The outbox triggers: which changes record which entity, with tombstone and generation, and that the
// suppression switch silences all of them.

#include <gtest/gtest.h>

#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {
using namespace testing;

// Holds the parent rows that the tests refer to: a room, a wall segment in it, a folder source and
// a poster on that wall. These inserts fire the triggers themselves, so the script ends by
// clearing the outbox.
const char* kBase = R"sql(
INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('r1', 'One', 20, 20, 1, 1);
INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)
    VALUES ('s0', 'r1', 0, 0, 'horizontal', 'wall', 1, 1);
INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, updated_at)
    VALUES ('f0', 'linux', x'2f', zeroblob(32), 'root', 1, 1);
INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at)
    VALUES ('p0', 's0', 'negative', 'terminal', 'T', 1, 1);
DELETE FROM portable_workspace_outbox;
)sql";

// One portable entity with the statements that create, change and delete its row. The outbox must
// report it under this kind and id. An empty statement means that the step is skipped.
struct PortableTable {
    const char* kind;
    const char* id;
    std::string insert, update, remove;
};

// Entries depend on the base rows alone and not on one another, so they can be reordered or
// extended freely as long as a new one does the same. The preferences row already exists after the
// migrations, so its entry has just an update.
const std::vector<PortableTable> kTables = {
    {"room", "r9",
     "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('r9', 'N', 5, 5, 1, 1)",
     "UPDATE rooms SET name = 'M' WHERE id = 'r9'", "DELETE FROM rooms WHERE id = 'r9'"},
    {"source", "f9",
     "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, updated_at) VALUES ('f9', 'linux', x'00', randomblob(32), 'n', 1, 1)",
     "UPDATE folder_sources SET display_name = 'm' WHERE id = 'f9'", "DELETE FROM folder_sources WHERE id = 'f9'"},
    {"box", "b9",
     "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) VALUES ('b9', 'r1', 'f0', '#E6B84A', 1, 1, 1, 1)",
     "UPDATE boxes SET grid_x = 2 WHERE id = 'b9'", "DELETE FROM boxes WHERE id = 'b9'"},
    {"segment", "s9",
     "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) VALUES ('s9', 'r1', 3, 3, 'vertical', 'wall', 1, 1)",
     "UPDATE plan_segments SET kind = 'door' WHERE id = 's9'", "DELETE FROM plan_segments WHERE id = 's9'"},
    {"light", "l9",
     "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('l9', 'r1', 1, 1, 1, 1)",
     "UPDATE plan_lights SET grid_x = 2 WHERE id = 'l9'", "DELETE FROM plan_lights WHERE id = 'l9'"},
    {"floor_line", "fl9",
     "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, created_at, updated_at) VALUES ('fl9', 'r1', 0, 0, 1, 1, '#000000', 1, 1)",
     "UPDATE floor_lines SET color = '#FFFFFF' WHERE id = 'fl9'", "DELETE FROM floor_lines WHERE id = 'fl9'"},
    {"cabinet", "c9",
     "INSERT INTO cabinets (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('c9', 'r1', 4, 4, 1, 1)",
     "UPDATE cabinets SET kind = 'box' WHERE id = 'c9'", "DELETE FROM cabinets WHERE id = 'c9'"},
    {"wall_poster", "p9",
     "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) VALUES ('p9', 's0', 'positive', 'display', 'D', 1, 1)",
     "UPDATE wall_posters SET title = 'E' WHERE id = 'p9'", "DELETE FROM wall_posters WHERE id = 'p9'"},
    {"source_wall_poster", "sp9",
     "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, color, size_preset, last_grid_x, last_grid_y, last_grid_z, box_revision, created_at, updated_at) VALUES ('sp9', 's0', 'positive', 'old-box', 'f0', '#E6B84A', 'normal', 1, 0, 1, 1, 1, 1)",
     "UPDATE source_wall_posters SET frame = 'none' WHERE id = 'sp9'",
     "DELETE FROM source_wall_posters WHERE id = 'sp9'"},
    {"poster_asset", "a9",
     "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, bytes, created_at, updated_at) VALUES ('a9', 'normal', 'p0', 'image/png', 1, zeroblob(32), 1, 1, x'00', 1, 1)",
     "UPDATE poster_assets SET width = 2 WHERE id = 'a9'", "DELETE FROM poster_assets WHERE id = 'a9'"},
    {"incoming", "1",
     "INSERT INTO managed_sync_config (id, home_room_id, created_at, updated_at) VALUES (1, 'r1', 1, 1)",
     "UPDATE managed_sync_config SET landing_grid_x = 7", ""},
    {"preferences", "1", "", "UPDATE app_preferences SET walk_speed = 9.0", ""},
};

class OutboxTriggers : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest builds a new fixture for each test, so every test starts with its own
        // migrated database, the base rows and an empty outbox.
        pool_ = fresh_database(dir_);
        exec_ok(*pool_, kBase);
    }
    // Returns each outbox row as kind|id|tombstone|generation, oldest first. A tombstone of 1
    // marks a deleted entity, and the generation counts the changes recorded for it.
    std::vector<std::string> outbox() {
        return rows(*pool_,
                    "SELECT entity_kind, entity_id, tombstone, generation FROM portable_workspace_outbox ORDER BY id");
    }
    // The directory is declared before the pool because members are destroyed in reverse order:
    // the pool closes its files first, then the directory goes.
    TempDir dir_;
    PoolHandle pool_;
};

TEST_F(OutboxTriggers, InsertUpdateAndDeleteOfEveryPortableTable) {
    for (const auto& table : kTables) {
        SCOPED_TRACE(table.kind);
        // Clearing between entries lets each check compare the whole outbox with exactly one
        // expected row.
        exec_ok(*pool_, "DELETE FROM portable_workspace_outbox");
        const std::string prefix = std::string(table.kind) + "|" + table.id + "|";
        // Counts the changes expected so far. For the room this gives room|r9|0|1 after the
        // insert, room|r9|0|2 after the update and room|r9|1|3 after the delete. The preferences
        // entry has no insert, so its update is generation 1.
        int generation = 0;
        if (!table.insert.empty()) {
            exec_ok(*pool_, table.insert);
            EXPECT_EQ(outbox(), std::vector<std::string>{prefix + "0|" + std::to_string(++generation)});
        }
        exec_ok(*pool_, table.update);
        // Still a single row: a later change raises the generation of the existing entry and does
        // not add a second one.
        EXPECT_EQ(outbox(), std::vector<std::string>{prefix + "0|" + std::to_string(++generation)});
        if (!table.remove.empty()) {
            // The delete keeps the entry as a tombstone and continues its numbering, so the
            // removal itself is recorded as a change.
            exec_ok(*pool_, table.remove);
            EXPECT_EQ(outbox(), std::vector<std::string>{prefix + "1|" + std::to_string(++generation)});
        }
    }
}

TEST_F(OutboxTriggers, SuppressionSilencesEveryTrigger) {
    exec_ok(*pool_, "UPDATE portable_sync_runtime SET suppress_outbox = 1");
    for (const auto& table : kTables) {
        SCOPED_TRACE(table.kind);
        // The order matters, because the update and the delete act on the row that the insert has
        // just made.
        for (const auto* sql : {&table.insert, &table.update, &table.remove})
            if (!sql->empty()) exec_ok(*pool_, *sql);
    }
    // Links have no entry in the table list, since they are recorded under their owner, so their
    // trigger is exercised separately here.
    exec_ok(*pool_, "INSERT INTO world_standard_links VALUES ('r1', 'segment', 's0', 'world_uri', 'vantarel://w')");
    EXPECT_TRUE(outbox().empty());
    // Switching suppression off does not bring back the silenced changes. The update touches r1
    // alone, as r9 was deleted in the loop, and it counts as generation 1.
    exec_ok(*pool_, "UPDATE portable_sync_runtime SET suppress_outbox = 0; UPDATE rooms SET name = 'x'");
    EXPECT_EQ(outbox(), std::vector<std::string>{"room|r1|0|1"});
}

TEST_F(OutboxTriggers, WhatStaysOnThisDevice) {
    // Covers columns and tables that must not be published, including some in tables whose other
    // columns are. Changing walk_speed in app_preferences queues the row, for example, but
    // changing active_room_id does not. One check at the end suffices, because any single trigger
    // that fired would leave a row.
    exec_ok(
        *pool_,
        "UPDATE rooms SET player_x = 3, player_z = 4, player_yaw = 1, password_salt = zeroblob(16), revision = 7;"
        "UPDATE app_preferences SET active_room_id = 'r1', terminal_safety_acknowledged = 1, "
        "max_open_workspace_items = 64, render_distance_chunks = 5, floor_lines_enabled = 0, "
        "master_salt = zeroblob(16), master_hash = zeroblob(32);"
        "UPDATE folder_sources SET locator_native = x'2f2f', status = 'missing', identity_kind = 'linux_dev_ino_v1';"
        "INSERT INTO door_locks (segment_id, locked_side, question, answer_salt, answer_hash, encrypted_answer, "
        "nonce, created_at, updated_at) VALUES ('s0', 'negative', 'q', zeroblob(16), zeroblob(32), zeroblob(16), zeroblob(12), 1, 1);"
        "INSERT INTO world_standard_identities VALUES ('r1', 'world', 'r1', 'x');"
        "INSERT INTO workspace_sessions (room_id, created_at, updated_at) VALUES ('r1', 1, 1);");
    EXPECT_TRUE(outbox().empty());
}

TEST_F(OutboxTriggers, LocalWorldRowsAreNotPublishedUntilPortable) {
    // The local source goes through insert, rename and delete, so this also shows that removing a
    // local row leaves no tombstone.
    exec_ok(
        *pool_,
        "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at, "
        "storage_scope) VALUES ('b1', 'r1', 'f0', '#E6B84A', 1, 1, 1, 1, 'local_world');"
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, "
        "updated_at, storage_scope, local_world_id) VALUES ('f1', 'linux', x'00', randomblob(32), 'n', 1, 1, 'local_world', 'r1');"
        "UPDATE folder_sources SET display_name = 'renamed' WHERE id = 'f1';"
        "DELETE FROM folder_sources WHERE id = 'f1';");
    EXPECT_TRUE(outbox().empty());
    // The change of scope is an update, yet it is recorded as generation 1, because the earlier
    // insert was never queued. From this moment the box is published like any other.
    exec_ok(*pool_, "UPDATE boxes SET storage_scope = 'portable' WHERE id = 'b1'");
    EXPECT_EQ(outbox(), std::vector<std::string>{"box|b1|0|1"});
}

TEST_F(OutboxTriggers, RoomUpdatesRecordOnlyPublishedColumns) {
    exec_ok(*pool_, "UPDATE rooms SET player_x = 1");
    EXPECT_TRUE(outbox().empty());
    // Each column is changed by its own statement, so four published columns give generation 4. If
    // one of them were not watched by the trigger, the count would come out lower.
    for (const char* column : {"floor_material = 'wood'", "ceiling_style = 'wood_slats'", "entry_yaw = 1.5",
                               "boundary_east_color = '#000000'"})
        exec_ok(*pool_, std::string("UPDATE rooms SET ") + column);
    EXPECT_EQ(outbox(), std::vector<std::string>{"room|r1|0|4"});
}

TEST_F(OutboxTriggers, DeleteThenReinsertKeepsOneLiveRow) {
    // The base segment and its poster go first, because s5 takes the same cell and orientation as
    // s0. The outbox is then cleared, so just the three steps on s5 are counted: insert 1, delete
    // 2, insert 3.
    exec_ok(*pool_,
            "DELETE FROM wall_posters; DELETE FROM plan_segments WHERE id = 's0';"
            "DELETE FROM portable_workspace_outbox;"
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) "
            "VALUES ('s5', 'r1', 0, 0, 'horizontal', 'wall', 1, 1);"
            "DELETE FROM plan_segments WHERE id = 's5';"
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) "
            "VALUES ('s5', 'r1', 0, 0, 'horizontal', 'wall', 1, 1);");
    // The second insert turns the tombstone back to 0 on the same row. The generation goes on to 3
    // and does not restart, so the new segment counts as a later change than its deletion.
    EXPECT_EQ(outbox(), std::vector<std::string>{"segment|s5|0|3"});
    EXPECT_EQ(one(*pool_, "SELECT created_at <= updated_at FROM portable_workspace_outbox"), "1");
}

TEST_F(OutboxTriggers, WorldLinkRecordsItsOwner) {
    exec_ok(*pool_, "INSERT INTO world_standard_links VALUES ('r1', 'wall_poster', 'p0', 'world_uri', 'vantarel://w')");
    // The entry names the poster that owns the link and not the link itself, so a changed link is
    // published as a change to its owner.
    EXPECT_EQ(outbox(), std::vector<std::string>{"wall_poster|p0|0|1"});
    exec_ok(*pool_, "UPDATE world_standard_links SET target_uri = 'vantarel://v'");
    EXPECT_EQ(outbox(), std::vector<std::string>{"wall_poster|p0|0|2"});
}

TEST_F(OutboxTriggers, ARolledBackChangeLeavesNoOutboxRow) {
    // The triggers write in the same transaction as the change that fired them, so the rollback
    // removes the outbox row together with the new room name.
    exec_ok(*pool_, "BEGIN; UPDATE rooms SET name = 'x'; ROLLBACK;");
    EXPECT_TRUE(outbox().empty());
}

}  // namespace
}  // namespace vantarel::storage
