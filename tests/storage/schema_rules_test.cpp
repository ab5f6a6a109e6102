// The rules the schema itself enforces: guard triggers with their exact messages, clean-up triggers,
// CHECK constraints, uniqueness and foreign-key actions.

#include <gtest/gtest.h>

#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {
using namespace testing;

// Two worlds; in world r1 three adjacent horizontal walls s1..s3 and a vertical one v1 at the same
// cell as s1; a portable source f1 with a box b1.
const char* kRulesWorld = R"sql(
INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES
    ('r1', 'One', 20, 20, 1, 1), ('r2', 'Two', 20, 20, 1, 1);
INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) VALUES
    ('s1', 'r1', 1, 1, 'horizontal', 'wall', 1, 1),
    ('s2', 'r1', 2, 1, 'horizontal', 'wall', 1, 1),
    ('s3', 'r1', 3, 1, 'horizontal', 'wall', 1, 1),
    ('v1', 'r1', 1, 1, 'vertical', 'wall', 1, 1);
INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, updated_at)
    VALUES ('f1', 'linux', x'2f61', zeroblob(32), 'a', 1, 1);
INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at)
    VALUES ('b1', 'r1', 'f1', '#E6B84A', 5, 5, 1, 1);
)sql";

// Ends at VALUES, so callers append one or more tuples of eight values in this column order. A
// poster without a website address passes NULL as the sixth.
const std::string kPoster =
    "INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, "
    "created_at, updated_at) VALUES ";

// GoogleTest builds a new fixture object for each test, so every TEST_F starts from its own
// migrated database holding just the rows of kRulesWorld and the seed rows. Nothing a test inserts
// or deletes is visible to another.
class SchemaRules : public ::testing::Test {
protected:
    void SetUp() override {
        pool_ = fresh_database(dir_);
        exec_ok(*pool_, kRulesWorld);
    }
    // Members are destroyed in reverse order, so the pool handle declared after the directory goes
    // first. Swapping the two would tear down the directory while the handle to the database
    // inside it still exists.
    TempDir dir_;
    PoolHandle pool_;
};

// The cases fill this positionally as name, setup, statement and message. The last three are all
// strings, so swapping two of them still compiles and shows up only as a failing case.
struct Refusal {
    const char* name;
    std::string setup;      // runs first and must succeed
    std::string statement;  // must fail
    std::string message;    // exact engine message
};

// Each case prepares its own database, records a snapshot, runs the statement that must fail,
// compares the error text and takes the snapshot again. The pool of the fixture is not used here.
TEST_F(SchemaRules, GuardTriggersAbortWithTheirMessages) {
    // The link names poster p9 before that poster exists, and the schema accepts this. That makes
    // it possible to store the link first.
    const std::string link =
        "INSERT INTO world_standard_links VALUES ('r1', 'wall_poster', 'p9', 'world_uri', 'vantarel://w');";
    // The link comes first because an internet_world poster without a direct address is accepted
    // only when its link is already there. The reverse order would be refused by the same guard
    // that the case using this setup tests through a deletion.
    const std::string linked_world_poster =
        link +
        "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) "
        "VALUES ('p9', 's1', 'negative', 'internet_world', 'World', 1, 1);";
    // The source cases show that scope and world go together: a local_world source names a world
    // and a portable one names none, so changing either column alone is refused in both
    // directions. The internet_world cases break the need for an address or a link by insert, by
    // change of kind, by removing the address and by deleting the link. The face cases show that
    // face 0 has to lie on the segment and side of its own poster, and the last case that artwork
    // needs an existing poster.
    const std::vector<Refusal> cases = {
        {"local source without world", "",
         "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, "
         "updated_at, storage_scope) VALUES ('f2', 'linux', x'00', randomblob(32), 'b', 1, 1, 'local_world')",
         "invalid local-world source scope"},
        {"portable source with world", "",
         "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, "
         "updated_at, local_world_id) VALUES ('f2', 'linux', x'00', randomblob(32), 'b', 1, 1, 'r1')",
         "invalid local-world source scope"},
        {"scope changed alone", "", "UPDATE folder_sources SET storage_scope = 'local_world' WHERE id = 'f1'",
         "invalid local-world source scope"},
        {"world set alone", "", "UPDATE folder_sources SET local_world_id = 'r1' WHERE id = 'f1'",
         "invalid local-world source scope"},
        {"internet world without address or link", "",
         "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) "
         "VALUES ('p1', 's1', 'negative', 'internet_world', 'World', 1, 1)",
         "internet-world poster requires world URI"},
        {"poster turned into an unlinked internet world",
         kPoster + "('p1', 's1', 'negative', 'website', 'Site', 'https://a.example', 1, 1)",
         "UPDATE wall_posters SET kind = 'internet_world', website_url = NULL WHERE id = 'p1'",
         "internet-world poster requires world URI"},
        {"address removed from unlinked internet world",
         "INSERT INTO wall_posters (id, segment_id, side, kind, title, internet_target_url, created_at, updated_at) "
         "VALUES ('p1', 's1', 'negative', 'internet_world', 'World', 'https://w.example', 1, 1)",
         "UPDATE wall_posters SET internet_target_url = NULL WHERE id = 'p1'",
         "internet-world poster requires world URI"},
        {"link of an address-less internet world deleted", linked_world_poster,
         "DELETE FROM world_standard_links WHERE entity_id = 'p9'", "internet-world poster requires world URI"},
        {"face 0 on another segment", kPoster + "('p1', 's1', 'negative', 'website', 'Site', 'https://a', 1, 1)",
         "INSERT INTO wall_poster_faces VALUES ('normal', 'p1', 's2', 'negative', 0)",
         "wall poster face owner is invalid"},
        {"face 0 on the other side", kPoster + "('p1', 's1', 'negative', 'website', 'Site', 'https://a', 1, 1)",
         "INSERT INTO wall_poster_faces VALUES ('normal', 'p1', 's1', 'positive', 0)",
         "wall poster face owner is invalid"},
        {"face without owner", "", "INSERT INTO wall_poster_faces VALUES ('source', 'nobody', 's1', 'negative', 0)",
         "wall poster face owner is invalid"},
        {"artwork without owner", "",
         "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
         "bytes, created_at, updated_at) VALUES ('a1', 'normal', 'nobody', 'image/png', 1, zeroblob(32), 1, 1, x'00', 1, 1)",
         "poster asset owner is invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A database per case is needed because several setups insert a poster with the same id p1
        // on the same side of s1. In a shared database the second of them would already fail in
        // its setup.
        TempDir dir;
        auto pool = fresh_database(dir);
        exec_ok(*pool, kRulesWorld);
        if (!c.setup.empty()) exec_ok(*pool, c.setup);
        // Four row counts and one text. The counts reveal a row that was inserted or deleted, but
        // an UPDATE leaves them alone, so the last part joins scope and world of the sources: f1
        // gives "portable", and a change of scope that stuck would give "local_world". The
        // coalesce is needed because joining a NULL world would turn the whole value into NULL.
        const auto before =
            rows(*pool,
                 "SELECT count(*) FROM folder_sources UNION ALL SELECT count(*) FROM wall_posters "
                 "UNION ALL SELECT count(*) FROM wall_poster_faces UNION ALL "
                 "SELECT count(*) FROM world_standard_links UNION ALL "
                 "SELECT group_concat(storage_scope || coalesce(local_world_id, '')) FROM folder_sources");
        // The result of exec is empty on success and holds the engine's message on failure. A
        // statement that wrongly succeeds therefore fails this comparison as well, and so does one
        // refused for another reason with another message.
        EXPECT_EQ(exec(*pool, c.statement), std::optional<std::string>(c.message));
        // Nothing of the refused statement is left behind.
        EXPECT_EQ(rows(*pool,
                       "SELECT count(*) FROM folder_sources UNION ALL SELECT count(*) FROM wall_posters "
                       "UNION ALL SELECT count(*) FROM wall_poster_faces UNION ALL "
                       "SELECT count(*) FROM world_standard_links UNION ALL "
                       "SELECT group_concat(storage_scope || coalesce(local_world_id, '')) FROM folder_sources"),
                  before);
    }
}

// The counterpart of the refusals above: one batch whose statements build on each other, so their
// order matters. The source f2 returns to portable by changing scope and world in a single UPDATE;
// two separate ones would be refused at the first. Face 1 of p1 may lie on s2 although the poster
// belongs to s1, since the tie to the poster's own segment concerns face 0.
TEST_F(SchemaRules, GuardsLetTheValidFormsThrough) {
    exec_ok(*pool_,
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, "
            "updated_at, storage_scope, local_world_id) VALUES ('f2', 'linux', x'00', randomblob(32), 'b', 1, 1, "
            "'local_world', 'r1');"
            "UPDATE folder_sources SET storage_scope = 'portable', local_world_id = NULL WHERE id = 'f2';"
            // Linked first, then the address-less internet-world poster.
            "INSERT INTO world_standard_links VALUES ('r1', 'wall_poster', 'p1', 'world_uri', 'vantarel://w');"
            "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) "
            "VALUES ('p1', 's1', 'negative', 'internet_world', 'World', 1, 1);"
            "INSERT INTO wall_poster_faces VALUES ('normal', 'p1', 's1', 'negative', 0);"
            "INSERT INTO wall_poster_faces VALUES ('normal', 'p1', 's2', 'negative', 1);"
            // With a direct address no link is needed.
            "INSERT INTO wall_posters (id, segment_id, side, kind, title, internet_target_url, created_at, updated_at) "
            "VALUES ('p2', 's3', 'positive', 'internet_world', 'W', 'https://w.example', 1, 1);");
    // Both faces belong to p1. The poster p2 was inserted without any.
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM wall_poster_faces"), "2");
}

// The poster gets one of each kind of dependent row: faces, artwork and a standard link. It has no
// direct address, so deleting its link alone would be refused, as the guard test shows. Here the
// poster itself is deleted and that guard must not get in the way of removing the link with it.
TEST_F(SchemaRules, DeletingAPosterLeavesNoChildren) {
    exec_ok(
        *pool_,
        "INSERT INTO world_standard_links VALUES ('r1', 'wall_poster', 'p1', 'world_uri', 'vantarel://w');"
        "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) "
        "VALUES ('p1', 's1', 'negative', 'internet_world', 'World', 1, 1);"
        "INSERT INTO wall_poster_faces VALUES ('normal', 'p1', 's1', 'negative', 0), ('normal', 'p1', 's2', 'negative', 1);"
        "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
        "bytes, created_at, updated_at) VALUES ('a1', 'normal', 'p1', 'image/png', 1, zeroblob(32), 1, 1, x'00', 1, 1);"
        "DELETE FROM wall_posters WHERE id = 'p1';");
    // The three counts are joined into one text, one digit each for faces, artwork and links. Had
    // the deletion left everything behind, the result would be 211.
    EXPECT_EQ(one(*pool_,
                  "SELECT (SELECT count(*) FROM wall_poster_faces) || (SELECT count(*) FROM poster_assets) || "
                  "(SELECT count(*) FROM world_standard_links)"),
              "000");
}

// Poster p1 is anchored on s1 and reaches over to s2 with its second face. That gives the two
// segments different roles: deleting the anchor takes the poster along, while deleting the
// neighbour is refused as long as the face is there. The refused deletion has to come first,
// because after s1 is gone no face is left to hold s2 back.
TEST_F(SchemaRules, SegmentDeletionCascadesThroughPostersButNotAcrossForeignFaces) {
    exec_ok(*pool_,
            kPoster +
                "('p1', 's1', 'negative', 'website', 'Site', 'https://a', 1, 1);"
                "INSERT INTO wall_poster_faces VALUES ('normal', 'p1', 's1', 'negative', 0), "
                "('normal', 'p1', 's2', 'negative', 1);"
                "INSERT INTO world_standard_links VALUES ('r1', 'segment', 's3', 'world_uri', 'vantarel://x');");
    // The neighbour carrying a further face cannot go first.
    EXPECT_EQ(exec(*pool_, "DELETE FROM plan_segments WHERE id = 's2'"),
              std::optional<std::string>("FOREIGN KEY constraint failed"));
    // The anchor can: its poster goes by cascade and takes both faces.
    exec_ok(*pool_, "DELETE FROM plan_segments WHERE id = 's1'");
    // The first digit counts posters and the second faces, so 01 would mean that the face on s2
    // outlived its poster.
    EXPECT_EQ(one(*pool_, "SELECT (SELECT count(*) FROM wall_posters) || (SELECT count(*) FROM wall_poster_faces)"),
              "00");
    // No poster stands on s3, so this isolates the clean-up of the link that names the segment
    // itself.
    exec_ok(*pool_, "DELETE FROM plan_segments WHERE id = 's3'");
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM world_standard_links"), "0");
}

// World r2 is given contents that may disappear with it, and r1 gets a portal that leads to r2 and
// a cabinet. The first deletion must succeed and clear the portal. The later ones must be refused,
// because a world is not deleted together with its boxes or cabinets.
TEST_F(SchemaRules, WorldDeletionCascadesOrIsRefused) {
    exec_ok(
        *pool_,
        "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('l1', 'r2', 1, 1, 1, 1);"
        "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, "
        "created_at, updated_at) VALUES ('fl', 'r2', 0, 0, 1, 0, '#000000', 1, 1);"
        "INSERT INTO world_standard_identities VALUES ('r2', 'world', 'r2', 'std-r2');"
        "INSERT INTO world_standard_metadata (world_id, created_at, updated_at) VALUES ('r2', 1, 1);"
        "UPDATE plan_segments SET portal_target_room_id = 'r2' WHERE id = 's1';"
        "INSERT INTO cabinets (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('c1', 'r1', 2, 2, 1, 1);");
    // The portal on s1 lies in r1, so it is a reference from outside the deleted world. It must
    // neither block the deletion nor keep the id of a world that no longer exists.
    exec_ok(*pool_, "DELETE FROM rooms WHERE id = 'r2'");
    // Four digits count the lights, floor lines, identities and metadata that remain. The coalesce
    // makes the emptied portal target visible as "cleared"; without it a NULL would turn the whole
    // joined text into NULL.
    EXPECT_EQ(
        one(*pool_,
            "SELECT (SELECT count(*) FROM plan_lights) || (SELECT count(*) FROM floor_lines) || "
            "(SELECT count(*) FROM world_standard_identities) || (SELECT count(*) FROM world_standard_metadata) || "
            "coalesce((SELECT portal_target_room_id FROM plan_segments WHERE id = 's1'), 'cleared')"),
        "0000cleared");
    // r1 still holds a box and a cabinet.
    EXPECT_EQ(exec(*pool_, "DELETE FROM rooms WHERE id = 'r1'"),
              std::optional<std::string>("FOREIGN KEY constraint failed"));
    // Only b1 exists, so this removes the box from r1 and leaves the cabinet c1. The second
    // attempt shows that the refusal did not depend on the box alone.
    exec_ok(*pool_, "DELETE FROM boxes");
    EXPECT_EQ(exec(*pool_, "DELETE FROM rooms WHERE id = 'r1'"),
              std::optional<std::string>("FOREIGN KEY constraint failed"));
}

// Statements each table must refuse, with one accepted neighbour where the edge matters.
TEST_F(SchemaRules, ConstraintsRefuseOutOfRangeRows) {
    // Callers append ten values. The accepted row has a salt of 16 bytes, a hash of 32 and a nonce
    // of 12, and the refused ones miss one of these limits by a single step. In SQLite
    // printf('%.160c', 'q') repeats the letter 160 times, which is the longest question accepted
    // here; 161 is refused. For the time-out 29 and 86401 are refused and 86400 is accepted.
    const std::string lock =
        "INSERT INTO door_locks (segment_id, locked_side, question, answer_salt, answer_hash, "
        "encrypted_answer, nonce, timeout_seconds, created_at, updated_at) VALUES ";
    // Callers append eleven values. The stated size has to match the stored bytes: x'00' is one
    // byte, so a size of 2 is refused. The picture limit concerns the product of the sides: 5000 x
    // 5000 is 25,000,000 pixels and refused, while 4000 x 6000 is 24,000,000 and accepted although
    // one side is longer.
    const std::string asset =
        "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, "
        "width, height, bytes, created_at, updated_at) VALUES ";
    // The recovery draft cases refer to this item by its id ending in 1. They store an empty text
    // and vary just the byte count next to it, so the limit they test applies to the stated
    // number: 1048576, which is 1024 x 1024, is accepted and one more is refused.
    const std::string draft_item =
        "INSERT INTO workspace_items (id, room_id, item_kind, object_id, content_type, title, presentation_mode, "
        "lifecycle_status, last_used_at, viewer_state_json, created_at, updated_at) VALUES "
        "('00000000-0000-0000-0000-000000000001', 'r1', 'text', '00000000-0000-0000-0000-000000000002', 'text/plain', "
        "'t', 'overlay', 'open', 1, '{}', 1, 1);";
    // Rows the cases rely on: p1 owns the artwork, the workspace item owns the drafts, and the
    // sync state row with id 1 is the first one, to which a later case tries to add a second.
    exec_ok(*pool_, kPoster + "('p1', 's1', 'negative', 'website', 'Site', 'https://a', 1, 1);" + draft_item +
                        "INSERT INTO managed_sync_state (id, updated_at) VALUES (1, 1);");
    // All cases run in order on the same database, and an accepted row stays for those after it.
    // Refused cases therefore stand before the accepted neighbour that uses the same keys: the
    // artwork rows all have id a1, and once the valid one is stored, a further a1 would be refused
    // as a duplicate whatever its size.
    const struct {
        const char* name;
        std::string sql;
        bool accepted;
    } cases[] = {
        {"same edge same orientation",
         "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) VALUES ('x', 'r1', 1, 1, 'horizontal', 'wall', 1, 1)",
         false},
        {"floor line of one point",
         "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, created_at, updated_at) VALUES ('x', 'r1', 3, 3, 3, 3, '#000000', 1, 1)",
         false},
        {"lock salt of 15 bytes",
         lock + "('s1', 'negative', 'q', zeroblob(15), zeroblob(32), zeroblob(16), zeroblob(12), 300, 1, 1)", false},
        {"lock nonce of 11 bytes",
         lock + "('s1', 'negative', 'q', zeroblob(16), zeroblob(32), zeroblob(16), zeroblob(11), 300, 1, 1)", false},
        {"lock empty question",
         lock + "('s1', 'negative', '', zeroblob(16), zeroblob(32), zeroblob(16), zeroblob(12), 300, 1, 1)", false},
        {"lock question of 161",
         lock +
             "('s1', 'negative', printf('%.161c', 'q'), zeroblob(16), zeroblob(32), zeroblob(16), zeroblob(12), 300, 1, 1)",
         false},
        {"lock time-out 29",
         lock + "('s1', 'negative', 'q', zeroblob(16), zeroblob(32), zeroblob(16), zeroblob(12), 29, 1, 1)", false},
        {"lock time-out 86401",
         lock + "('s1', 'negative', 'q', zeroblob(16), zeroblob(32), zeroblob(16), zeroblob(12), 86401, 1, 1)", false},
        {"lock at the limits",
         lock +
             "('s1', 'negative', printf('%.160c', 'q'), zeroblob(16), zeroblob(32), zeroblob(16), zeroblob(12), 86400, 1, 1)",
         true},
        {"second box in one cell",
         "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) VALUES ('b2', 'r1', 'f1', '#E6B84A', 5, 5, 1, 1)",
         false},
        {"same source in another cell",
         "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) VALUES ('b3', 'r1', 'f1', '#E6B84A', 6, 5, 1, 1)",
         true},
        {"box naming a missing world",
         "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) VALUES ('b4', 'nowhere', 'f1', '#E6B84A', 7, 5, 1, 1)",
         false},
        {"website without address", kPoster + "('p2', 's2', 'negative', 'website', 'Site', NULL, 1, 1)", false},
        {"website with program target",
         "INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, target_platform, created_at, updated_at) VALUES ('p2', 's2', 'negative', 'website', 'S', 'https://a', 'linux', 1, 1)",
         false},
        {"program with half a target",
         "INSERT INTO wall_posters (id, segment_id, side, kind, title, target_platform, created_at, updated_at) VALUES ('p2', 's2', 'negative', 'program', 'P', 'linux', 1, 1)",
         false},
        {"program without target",
         "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) VALUES ('p3', 's2', 'negative', 'program', 'P', 1, 1)",
         true},
        {"artwork length differs", asset + "('a1', 'normal', 'p1', 'image/png', 2, zeroblob(32), 1, 1, x'00', 1, 1)",
         false},
        {"artwork 5000 x 5000", asset + "('a1', 'normal', 'p1', 'image/png', 1, zeroblob(32), 5000, 5000, x'00', 1, 1)",
         false},
        {"artwork 4000 x 6000", asset + "('a1', 'normal', 'p1', 'image/png', 1, zeroblob(32), 4000, 6000, x'00', 1, 1)",
         true},
        {"second preferences row", "INSERT INTO app_preferences (id, created_at, updated_at) VALUES (2, 1, 1)", false},
        {"master salt alone", "UPDATE app_preferences SET master_salt = zeroblob(16)", false},
        {"master salt of 15", "UPDATE app_preferences SET master_salt = zeroblob(15), master_hash = zeroblob(32)",
         false},
        {"45 frames", "UPDATE app_preferences SET frame_rate_limit = 45", false},
        {"750 objects", "UPDATE app_preferences SET max_rendered_objects = 750", false},
        {"no frame or object limit", "UPDATE app_preferences SET frame_rate_limit = NULL, max_rendered_objects = NULL",
         true},
        {"draft of 1048577 bytes",
         "INSERT INTO workspace_recovery_drafts VALUES ('00000000-0000-0000-0000-000000000001', zeroblob(32), '', 1048577, 1, 1)",
         false},
        {"draft of 1048576 bytes",
         "INSERT INTO workspace_recovery_drafts VALUES ('00000000-0000-0000-0000-000000000001', zeroblob(32), '', 1048576, 1, 1)",
         true},
        {"second sync state row", "INSERT INTO managed_sync_state (id, updated_at) VALUES (2, 1)", false},
        {"entry key of 31 bytes",
         "INSERT INTO managed_sync_entries (entry_key, top_level_key, platform, locator_native, locator_hash, display_name, source_kind, relative_depth, last_seen_generation, created_at, updated_at) VALUES (zeroblob(31), zeroblob(32), 'linux', x'00', zeroblob(32), 'n', 'file', 1, 1, 1, 1)",
         false},
        {"locator hash of 33 bytes",
         "INSERT INTO managed_sync_entries (entry_key, top_level_key, platform, locator_native, locator_hash, display_name, source_kind, relative_depth, last_seen_generation, created_at, updated_at) VALUES (zeroblob(32), zeroblob(32), 'linux', x'00', zeroblob(33), 'n', 'file', 1, 1, 1, 1)",
         false},
        {"depth 0",
         "INSERT INTO managed_sync_entries (entry_key, top_level_key, platform, locator_native, locator_hash, display_name, source_kind, relative_depth, last_seen_generation, created_at, updated_at) VALUES (zeroblob(32), zeroblob(32), 'linux', x'00', zeroblob(32), 'n', 'file', 0, 1, 1, 1)",
         false},
        {"top-level entry without parent",
         "INSERT INTO managed_sync_entries (entry_key, top_level_key, platform, locator_native, locator_hash, display_name, source_kind, relative_depth, last_seen_generation, created_at, updated_at) VALUES (zeroblob(32), zeroblob(32), 'linux', x'00', zeroblob(32), 'n', 'file', 1, 1, 1, 1)",
         true},
        {"version tombstone with payload",
         "INSERT INTO portable_entity_versions VALUES ('box', 'b', 0, printf('%.36c', 'd'), printf('%.36c', 'o'), zeroblob(32), '{}', 1, '{}', 1)",
         false},
        {"live version without payload",
         "INSERT INTO portable_entity_versions VALUES ('box', 'b', 0, printf('%.36c', 'd'), printf('%.36c', 'o'), zeroblob(32), '{}', 0, NULL, 1)",
         false},
        {"live alias without payload",
         "INSERT INTO portable_source_aliases (alias_source_id, updated_at) VALUES ('x', 1)", true},
        {"second pending publication",
         "INSERT INTO portable_pending_publication VALUES (2, 1, printf('%.36c', 'o'), '{}', zeroblob(32), '{}', 1)",
         false},
    };
    // The name goes into the trace, so a failure tells which row of the table it belongs to, and
    // the loop continues with the remaining cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty result means the statement was accepted. The message is not compared, so a
        // refused case says something about its rule only if the rest of its row is valid. A new
        // case is best copied from an accepted row with one value changed.
        EXPECT_EQ(!exec(*pool_, c.sql).has_value(), c.accepted);
    }
}

// Stores one entry in world r1 and then the same entry in r2. Both worlds exist in kRulesWorld, so
// a missing world cannot be the cause of the refusal.
TEST_F(SchemaRules, LocalMirrorsShareOneLocatorHashSpace) {
    // Callers append twelve values beginning with the world id, which lets the two rows below
    // differ in that value alone.
    const std::string entry =
        "INSERT INTO local_world_sync_entries (world_id, entry_key, top_level_key, platform, "
        "locator_native, locator_hash, display_name, source_kind, relative_depth, "
        "last_seen_generation, created_at, updated_at) VALUES ";
    // The first row must be accepted. This shows that its key lengths, depth and other values are
    // valid, so the refusal that follows comes from repeating them.
    exec_ok(*pool_,
            entry + "('r1', zeroblob(32), zeroblob(32), 'linux', x'00', zeroblob(32), 'n', 'file', 1, 1, 1, 1)");
    // Only the world differs from the stored row. If every unique key of the table included the
    // world, this insert would succeed, so the refusal shows uniqueness that reaches across
    // worlds.
    EXPECT_TRUE(
        exec(*pool_,
             entry + "('r2', zeroblob(32), zeroblob(32), 'linux', x'00', zeroblob(32), 'n', 'file', 1, 1, 1, 1)")
            .has_value());
}

}  // namespace
}  // namespace vantarel::storage
