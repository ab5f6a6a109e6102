// Deleting a world through the dispatcher: the checks in their order, the world state that follows,
// the undo step, and the sessions that end with the world (and only those).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/state_objects.hpp"
#include "support/command_test_support.hpp"
#include "support/session_registries.hpp"
#include "use_cases/managed_materialisation.hpp"

namespace vantarel::commands {
namespace {

// Expected refusals, matched character for character. A missing password and a wrong one share the
// code `permission_denied` and differ only in their message.
constexpr const char* kLastWorld =
    R"({"code":"conflict","message":"Create another world before deleting this one.","retryable":false})";
constexpr const char* kRevisionConflict =
    R"({"code":"conflict","message":"This item changed in the meantime. Try again.","retryable":true})";
constexpr const char* kPasswordRequired =
    R"({"code":"permission_denied","message":"Enter the password to open this world.","retryable":false})";
constexpr const char* kWrongPassword =
    R"({"code":"permission_denied","message":"The world password is incorrect.","retryable":false})";
constexpr const char* kNotFound = R"({"code":"not_found","message":"This object no longer exists.","retryable":false})";
// Adds the quotes but escapes nothing, so the ids and passwords used here must not contain quotes
// or backslashes.
std::string q(const std::string& text) { return "\"" + text + "\""; }

// Deletion tests need at least two worlds, because the last one cannot go. The fixture provides
// the template world as `home`, and each test adds the others it needs.
class DeleteWorldTest : public testing::CommandTest {
protected:
    DeleteWorldTest() {
        home = world_id();
        // Makes the template world the active one explicitly, so that tests can tell deleting the
        // active world from deleting another.
        exec("UPDATE app_preferences SET active_room_id = '" + home + "'");
    }

    // A world listed at `sort_order` (the template world stands at 0), created at `created_at`.
    void add_world(const std::string& id, int sort_order, int created_at = 1) {
        // The revision is not named and takes the column's default, which is why tests ask
        // `revision` for it instead of writing a number.
        exec("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES ('" + id +
             "', 'World " + id + "', " + std::to_string(sort_order) + ", 20, 20, " + std::to_string(created_at) +
             ", 1)");
    }
    std::int64_t revision(const std::string& id) {
        return std::stoll(one("SELECT revision FROM rooms WHERE id = '" + id + "'"));
    }
    // Without a password the field is sent as JSON `null`, not left out and not as an empty
    // string.
    static std::string arguments(const std::string& id, std::int64_t revision,
                                 const std::optional<std::string>& password = std::nullopt) {
        return "{\"roomId\":" + q(id) + ",\"password\":" + (password ? q(*password) : std::string("null")) +
               ",\"revision\":" + std::to_string(revision) + "}";
    }
    // Sets the password through the real command, so the stored form is the one that deletion
    // checks against. Read the world's revision after this call, not before it.
    void protect(const std::string& id, const std::string& password) {
        ok("set_world_password", "{\"roomId\":" + q(id) + ",\"currentPassword\":null,\"newPassword\":" + q(password) +
                                     ",\"revision\":" + std::to_string(revision(id)) + "}");
    }
    // Keeps the order of the answer, so comparing the result checks the navigation order as well
    // as which worlds are left.
    static std::vector<std::string> room_ids(const json::Document& state) {
        std::vector<std::string> ids;
        for (const json::Value& room : state.root().find("rooms")->as_array())
            ids.emplace_back(room.find("id")->as_string());
        return ids;
    }
    // `sql` is whatever follows FROM, so a WHERE clause can come along. The result is text: adding
    // two counts joins them, and `0` with `1` gives `01`, not 1.
    std::string count(const std::string& sql) { return one("SELECT COUNT(*) FROM " + sql); }

    // Records which sessions the commands end. The base class is built before this initialiser
    // runs, so `states` is ready to use.
    std::shared_ptr<testing::SessionLog> sessions = testing::record_sessions(states);
    std::string home;
};

TEST_F(DeleteWorldTest, TheLastWorldStays) {
    seed_undo_entry();
    // The revision is current and the world has no password, so being the only world is what stops
    // the deletion.
    EXPECT_EQ(refusal("delete_world", arguments(home, revision(home))), kLastWorld);
    EXPECT_EQ(count("rooms"), "1");
    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_TRUE(sessions->entries().empty());
}

TEST_F(DeleteWorldTest, DeletingTheActiveWorldHandsOverToTheFirstRemainingWorld) {
    // Navigation order: sort_order, then creation time.
    add_world("late", 1, 9);
    // Ties with `late` on sort_order and wins on creation time, 2 against 9. It is inserted
    // second, so plain insertion order would give a different answer.
    add_world("early", 1, 2);
    add_world("last", 4);
    // A door in a world that stays, leading to the one being deleted. The door itself must survive
    // and lose only its target.
    exec(
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, portal_target_room_id, "
        "created_at, updated_at) VALUES ('door-home', 'last', 2, 2, 'horizontal', 'door', '" +
        home + "', 1, 1)");
    // Guards the set-up: if home were not active, the checks on the handover below would prove
    // nothing.
    ASSERT_EQ(one("SELECT active_room_id FROM app_preferences"), home);
    // The managed root folder's own box, as opening the world registers it.
    const std::vector<std::string> template_boxes = rows("SELECT id FROM boxes");
    // Registers the managed root, which adds a box whose id is not known beforehand. The loop
    // below finds it as the id that was missing from the list taken just before.
    ASSERT_TRUE(use_cases::ensure_managed_root_source(*state, home));
    std::string home_box;
    for (const std::string& id : rows("SELECT id FROM boxes"))
        if (std::find(template_boxes.begin(), template_boxes.end(), id) == template_boxes.end()) home_box = id;
    ASSERT_FALSE(home_box.empty());

    // With home gone, the remaining worlds sort as `early` (1, created 2), `late` (1, created 9)
    // and `last` (4), so `early` becomes active.
    const json::Document state = ok("delete_world", arguments(home, revision(home)));
    EXPECT_EQ(state.root().find("activeRoomId")->as_string(), "early");
    EXPECT_EQ(room_ids(state), (std::vector<std::string>{"early", "late", "last"}));
    // The next world has no password, so its view comes along in the same answer; compare the test
    // with a locked successor, where it is null.
    ASSERT_TRUE(state.root().find("bootstrap")->is_object());
    EXPECT_EQ(state.root().find("bootstrap")->find("room")->find("id")->as_string(), "early");
    EXPECT_TRUE(state.root().find("preferences")->find("graphics")->is_object());

    // The answer and the stored preference are checked separately, since the next start reads the
    // database and not this answer.
    EXPECT_EQ(one("SELECT active_room_id FROM app_preferences"), "early");
    EXPECT_EQ(count("rooms WHERE id = '" + home + "'"), "0");
    // The managed root's only box moved along; the door that led to the world leads nowhere now.
    EXPECT_EQ(one("SELECT room_id FROM boxes WHERE id = '" + home_box + "'"), "early");
    EXPECT_EQ(one("SELECT COALESCE(portal_target_room_id, 'none') FROM plan_segments WHERE id = 'door-home'"), "none");

    EXPECT_EQ(undo_label(), "Delete world");
    // The log is compared with its order: terminals end before portals, both for the deleted world
    // and for no other.
    EXPECT_EQ(sessions->entries(), (std::vector<std::string>{"terminals world " + home, "portals world " + home}));
    // Not a world switch: the world-load gate is left as it was.
    EXPECT_FALSE(states.world_load->delivered());
}

TEST_F(DeleteWorldTest, DeletingAnotherWorldKeepsTheActiveOne) {
    add_world("other", 1);
    const json::Document state = ok("delete_world", arguments("other", revision("other")));
    // Home was active and still exists, so no handover takes place, and the stored preference
    // stays as it was.
    EXPECT_EQ(state.root().find("activeRoomId")->as_string(), home);
    EXPECT_EQ(room_ids(state), std::vector<std::string>{home});
    EXPECT_EQ(one("SELECT active_room_id FROM app_preferences"), home);
    EXPECT_EQ(sessions->entries(), (std::vector<std::string>{"terminals world other", "portals world other"}));
}

TEST_F(DeleteWorldTest, TheNextWorldsViewIsWithheldWhileItHasAPassword) {
    add_world("locked", 1);
    protect("locked", "eight chars");
    // Home itself has no password, so none is passed. The lock on the successor does not block the
    // deletion; it only affects what the answer may show.
    const json::Document state = ok("delete_world", arguments(home, revision(home)));
    EXPECT_EQ(state.root().find("activeRoomId")->as_string(), "locked");
    EXPECT_TRUE(state.root().find("bootstrap")->is_null());
}

TEST_F(DeleteWorldTest, TheRevisionIsCheckedBeforeThePassword) {
    add_world("locked", 1);
    protect("locked", "eight chars");
    // Read once, after the password is set. The refusals below must leave this value valid,
    // because the final deletion uses it again.
    const std::int64_t current = revision("locked");
    seed_undo_entry();
    // Both the revision and the password would be refused. The conflict is reported, so the
    // revision check comes first.
    EXPECT_EQ(refusal("delete_world", arguments("locked", current - 1)), kRevisionConflict);
    EXPECT_EQ(refusal("delete_world", arguments("locked", current)), kPasswordRequired);
    EXPECT_EQ(refusal("delete_world", arguments("locked", current, "not it")), kWrongPassword);
    // An id without a row is reported as missing, whatever revision is sent along.
    EXPECT_EQ(refusal("delete_world", arguments("missing", 1)), kNotFound);
    EXPECT_EQ(count("rooms WHERE id = 'locked'"), "1");
    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_TRUE(sessions->entries().empty());

    // Succeeds with the revision read before the four refusals, which shows that a failed attempt
    // does not change the world.
    ok("delete_world", arguments("locked", current, "eight chars"));
    EXPECT_EQ(count("rooms WHERE id = 'locked'"), "0");
}

TEST_F(DeleteWorldTest, APasswordGivenForAnOpenWorldIsIgnored) {
    add_world("open", 1);
    // The world has no password, so the text sent is not held against it and the deletion goes
    // through.
    ok("delete_world", arguments("open", revision("open"), "anything"));
    EXPECT_EQ(count("rooms WHERE id = 'open'"), "0");
}

TEST_F(DeleteWorldTest, UndoBringsTheWorldAndItsContentBack) {
    add_world("other", 1);
    // One light and one cabinet stand for the world's content, each in a table of its own, so undo
    // has to restore more than the room row.
    exec(
        "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('lamp', 'other', 3, 3, 1, "
        "1)");
    exec(
        "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, created_at, updated_at) VALUES ('chest', 'other', "
        "'box', 6, 6, 1, 1)");
    ok("delete_world", arguments("other", revision("other")));
    // The counts are joined as text, `00` here and `11` after the undo, so each row is checked on
    // its own and one cannot make up for the other.
    EXPECT_EQ(count("plan_lights WHERE id = 'lamp'") + count("cabinets WHERE id = 'chest'"), "00");
    undo();
    EXPECT_EQ(count("rooms WHERE id = 'other'"), "1");
    EXPECT_EQ(count("plan_lights WHERE id = 'lamp'") + count("cabinets WHERE id = 'chest'"), "11");
}

TEST_F(DeleteWorldTest, EverythingTheWorldHeldGoesAndPeersLearnOfIt) {
    // Fills as many tables as possible that refer to a world, directly or through its walls, boxes
    // and sources. Deleting it must then leave nothing behind but the rows named at the end. A new
    // table that refers to worlds belongs in this set-up too.
    add_world("gone", 1);
    const std::string segment =
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, "
        "portal_target_room_id, created_at, updated_at) VALUES ";
    // Three cases: a wall and a door inside the world, which go with it, and a door at home
    // leading to it, which must stay and lose its target.
    exec(segment +
         "('gone-wall', 'gone', 2, 2, 'horizontal', 'wall', NULL, 1, 1), ('gone-door', 'gone', 4, 2, "
         "'horizontal', 'door', '" +
         home + "', 1, 1), ('door-to-gone', '" + home + "', 3, 3, 'horizontal', 'door', 'gone', 1, 1)");
    // Reaches the world only through its segment: the row has no room id, so it has to go by way
    // of `gone-door`.
    exec(
        "INSERT INTO door_locks (segment_id, locked_side, question, answer_salt, answer_hash, encrypted_answer, "
        "nonce, created_at, updated_at) VALUES ('gone-door', 'negative', 'Who?', randomblob(16), randomblob(32), "
        "randomblob(16), randomblob(12), 1, 1)");
    exec(
        "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('lamp', 'gone', 5, 5, "
        "1, 1)");
    exec(
        "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, "
        "created_at, updated_at) VALUES ('line', 'gone', 0, 0, 3, 3, '#ABCDEF', 1, 1)");
    exec(
        "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, created_at, updated_at) VALUES ('chest', 'gone', "
        "'box', 8, 8, 1, 1)");
    // Sources shown only here, also shown at home, mounted on a wall here, and the world's own device-local
    // content (one with its box, one whose box the user took away).
    const auto source = [&](const std::string& id, const std::string& scope) {
        // The scope decides the owner: `local_world` ties the source to `gone`, while a `portable`
        // one belongs to no world and stores NULL.
        exec(
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, storage_scope, "
            "local_world_id, created_at, updated_at) VALUES ('" +
            id + "', 'linux', CAST('/" + id + "' AS BLOB), randomblob(32), '" + id + "', '" + scope + "', " +
            (scope == "local_world" ? std::string("'gone'") : std::string("NULL")) + ", 1, 1)");
    };
    for (const char* id : {"src-only", "src-shared", "src-mounted"}) source(id, "portable");
    // `src-local` gets a box below, while `src-hidden` gets none and is tied to the world by its
    // sync entry.
    for (const char* id : {"src-local", "src-hidden"}) source(id, "local_world");
    const auto box = [&](const std::string& id, const std::string& room, const std::string& src, int x,
                         const std::string& scope) {
        exec(
            "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, storage_scope, created_at, "
            "updated_at) VALUES ('" +
            id + "', '" + room + "', '" + src + "', '#FFAA00', " + std::to_string(x) + ", 12, '" + scope + "', 1, 1)");
    };
    // `src-shared` has a box in both worlds, so its source must outlive the deletion, whereas
    // `src-only` loses its last box and goes. `src-mounted` has no box at all; its wall poster is
    // what uses it.
    box("box-only", "gone", "src-only", 1, "portable");
    box("box-shared", "gone", "src-shared", 2, "portable");
    box("box-shared-home", home, "src-shared", 3, "portable");
    box("box-local", "gone", "src-local", 4, "local_world");
    // Takes the negative side of `gone-wall`; the mounted source below takes the positive side, so
    // one wall carries both kinds of poster.
    exec(
        "INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, created_at, updated_at) VALUES "
        "('poster', 'gone-wall', 'negative', 'website', 'Docs', 'https://example.org', 1, 1)");
    // No columns are listed, so the values follow the table's own column order. The same holds for
    // the other inserts written this way.
    exec("INSERT INTO wall_poster_faces VALUES ('normal', 'poster', 'gone-wall', 'negative', 0)");
    // The image belongs to the poster and not to the world, two steps away from the room: asset,
    // poster, wall. The size of 4 matches the four bytes given.
    exec(
        "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, bytes, "
        "created_at, updated_at) VALUES ('art', 'normal', 'poster', 'image/png', 4, zeroblob(32), 1, 1, X'89504E47', "
        "1, 1)");
    exec(
        "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, color, size_preset, "
        "last_grid_x, last_grid_y, last_grid_z, box_revision, revision, created_at, updated_at) VALUES ('mounted', "
        "'gone-wall', 'positive', 'box-of-mounted', 'src-mounted', '#102030', 'normal', 1, 0, 1, 1, 1, 1, 1)");
    exec("INSERT INTO wall_poster_faces VALUES ('source', 'mounted', 'gone-wall', 'positive', 0)");
    exec("INSERT INTO world_standard_identities VALUES ('gone', 'world', 'gone', 'std-world')");
    exec("INSERT INTO world_standard_metadata (world_id, created_at, updated_at) VALUES ('gone', 1, 1)");
    exec("INSERT INTO workspace_sessions (room_id, created_at, updated_at) VALUES ('gone', 1, 1)");
    // A reference from the deleted world to the source that survives: the reference must go
    // without taking `src-shared` with it.
    exec(
        "INSERT INTO managed_global_references (folder_source_id, world_id, created_at, updated_at) VALUES "
        "('src-shared', 'gone', 1, 1)");
    exec("INSERT INTO local_world_sync_state (world_id, updated_at) VALUES ('gone', 1)");
    // This entry links the world to `src-hidden` with its representation suppressed, so the source
    // has to be found without the help of a box.
    exec(
        "INSERT INTO local_world_sync_entries (world_id, entry_key, top_level_key, platform, locator_native, "
        "locator_hash, display_name, source_kind, relative_depth, folder_source_id, representation_suppressed, "
        "last_seen_generation, created_at, updated_at) VALUES ('gone', randomblob(32), randomblob(32), 'linux', "
        "X'2F68', randomblob(32), 'hidden', 'directory', 1, 'src-hidden', 1, 1, 1, 1)");
    // Synchronisation bookkeeping: a box and a source each known under an older id too, and the placement
    // another device asked for.
    exec(
        "INSERT INTO portable_placement_aliases (alias_placement_id, canonical_placement_id, canonical_source_id, "
        "placement_kind, updated_at) VALUES ('box-only', 'box-only', 'src-only', 'explicit', 1), ('old-box', "
        "'box-only', 'src-only', 'explicit', 1)");
    exec(
        "INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, updated_at) VALUES ('src-only', "
        "'src-only', 1), ('old-src', 'src-only', 1)");
    exec(
        "INSERT INTO portable_box_placement_intents (entity_id, room_id, folder_source_id, size_preset, "
        "desired_grid_x, desired_grid_y, desired_grid_z, desired_rotation_quarter_turns, lamport_clock, device_id, "
        "operation_id, vector_clock_json, payload_json, updated_at) VALUES ('box-only', 'gone', 'src-only', "
        "'normal', 1, 0, 12, 0, 3, '0190a000-0000-7000-8000-0000000000d1', '0190a000-0000-7000-8000-0000000000e1', "
        "'{}', '{}', 1)");
    // The set-up wrote to tables that feed the outbox. Clearing it here lets the list at the end
    // be compared as a whole, so that an extra row fails the test just as a missing one does.
    exec("DELETE FROM portable_workspace_outbox");

    // Note two entries expected in the outbox: `box-shared` gets a tombstone although its source
    // lives on, because the box itself was in the deleted world, and `door-to-gone` is sent with
    // 0, as a changed segment and not a removed one.
    ok("delete_world", arguments("gone", revision("gone")));

    // Only the placement intent still names the world: the next publication settles it with the box's tombstone.
    EXPECT_EQ(rows_naming_world("gone"), "portable_box_placement_intents.room_id=1 ");
    // Four counts joined as text, one digit per table. These rows hang on walls, posters or
    // identities, and so need a check by their own ids.
    EXPECT_EQ(count("door_locks") + count("wall_poster_faces WHERE poster_id IN ('poster', 'mounted')") +
                  count("poster_assets WHERE id = 'art'") + count("world_standard_identities WHERE entity_id = 'gone'"),
              "0000");
    // Of the five sources only the one still shown at home is left: the two device-local ones, the
    // mounted one and the one whose last box went are gone.
    EXPECT_EQ(rows("SELECT id FROM folder_sources WHERE id LIKE 'src-%' ORDER BY id"),
              std::vector<std::string>{"src-shared"});
    EXPECT_EQ(one("SELECT room_id FROM boxes WHERE id = 'box-shared-home'"), home);
    // Older ids keep folding onto the deleted box and source, so a replayed change cannot bring them back.
    EXPECT_EQ(rows("SELECT alias_placement_id || '>' || canonical_placement_id FROM portable_placement_aliases ORDER "
                   "BY 1"),
              (std::vector<std::string>{"box-only>box-only", "old-box>box-only"}));
    EXPECT_EQ(rows("SELECT alias_source_id || '>' || canonical_source_id FROM portable_source_aliases ORDER BY 1"),
              (std::vector<std::string>{"old-src>src-only", "src-only>src-only"}));
    // What other devices learn: a tombstone for each shared thing that went, nothing for device-local ones,
    // and the door at home that no longer leads anywhere.
    EXPECT_EQ(rows("SELECT entity_kind || ':' || entity_id || ':' || tombstone FROM portable_workspace_outbox ORDER "
                   "BY 1"),
              (std::vector<std::string>{"box:box-only:1", "box:box-shared:1", "cabinet:chest:1", "floor_line:line:1",
                                        "light:lamp:1", "poster_asset:art:1", "room:gone:1", "segment:door-to-gone:0",
                                        "segment:gone-door:1", "segment:gone-wall:1", "source:src-mounted:1",
                                        "source:src-only:1", "source_wall_poster:mounted:1", "wall_poster:poster:1"}));
}

TEST_F(DeleteWorldTest, ABadArgumentIsRefusedBeforeTheBody) {
    add_world("other", 1);
    // A revision of 1.5 fails while the arguments are being read, so the refusal is a plain JSON
    // string and not an object with code and message.
    EXPECT_EQ(
        refusal("delete_world", R"({"roomId":"other","password":null,"revision":1.5})"),
        R"("invalid args `revision` for command `delete_world`: invalid type: floating point `1.5`, expected i64")");
    EXPECT_EQ(count("rooms WHERE id = 'other'"), "1");
}

TEST_F(DeleteWorldTest, NothingIsDeletedBesideAnInternetWorld) {
    add_world("other", 1);
    show_internet_world();
    // The world exists, is not the last one, and the revision is current, so the block on local
    // access is the only reason to refuse.
    EXPECT_EQ(refusal("delete_world", arguments("other", revision("other"))), testing::kLocalAccessBlocked);
    EXPECT_EQ(count("rooms WHERE id = 'other'"), "1");
}

}  // namespace
}  // namespace vantarel::commands
