// Copying a world: which rows the copy carries and under which ids, the password and name checks, and a
// copy that cannot be shown being taken back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/worlds/switching/switch_test_support.hpp"

namespace vantarel::commands {
namespace {

using testing::q;

// The world the tests copy has a fixed id, so raw SQL can name its rows and the outer face's id
// can be built from it. The ids of copies are not known beforehand and are read from each reply
// through shown_world.
constexpr const char* kSource = "0190a000-0000-7000-8000-0000000000a1";

// password_member is spliced in unquoted after the name, so it has to be a whole JSON member with
// its leading comma, such as ,"password":null. The default leaves the member out altogether, which
// the password test checks separately from an explicit null.
std::string copy_args(const std::string& room, const std::string& name, const std::string& password_member = "") {
    return R"({"roomId":)" + q(room) + R"(,"name":)" + q(name) + password_member + "}";
}

// Furnishing is a separate call, not part of a constructor, because the password and name tests
// need only a bare world. Those that do furnish read the copy's rows back with SQL and compare
// them with the values set here, so changing a value here means changing the expectations below.
class CopyWorldTest : public testing::WorldSwitchTest {
protected:
    // A world with a bit of everything a copy carries or leaves out.
    void furnish_source() {
        add_world(kSource, "Original", 12, 14);
        const std::string s = kSource;
        // The player stands at 4.0, 4.0 facing 3.0 while the entry pose is 1.5, -2.0 facing 0.25.
        // The two must differ, or a copy that kept the player's place could not be told from one
        // that starts the player at the entrance. Revision 7 likewise shows that the copy starts
        // again at 1.
        exec(
            "UPDATE rooms SET entry_x = 1.5, entry_z = -2.0, entry_yaw = 0.25, player_x = 4.0, player_z = 4.0, "
            "player_yaw = 3.0, floor_color = '#123456', boundary_north_color = '#654321', revision = 7 WHERE id = '" +
            s + "'");
        // Both extra arguments are pasted into the statement as they are: each begins with a
        // comma, names and values must match in number, and text values bring their own SQL
        // quotes. Revision 5 is there to be seen reset to 1 in the copy.
        const auto segment = [&](const std::string& id, int x, int z, const std::string& kind,
                                 const std::string& extra_columns, const std::string& extra_values) {
            exec(
                "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, revision, created_at, "
                "updated_at" +
                extra_columns + ") VALUES ('" + id + "', '" + s + "', " + std::to_string(x) + ", " + std::to_string(z) +
                ", 'horizontal', '" + kind + "', 5, 1, 1" + extra_values + ")");
        };
        // Each segment has its own grid_x (2, 3, 4, 6 and 8), which gives the queries sorted by
        // position a fixed order and lets a test pick out single segments by column.
        segment("wall-a", 2, 2, "wall", ", label", ", 'Study'");
        // This door leads back into its own world, so its target has to change to the copy's id,
        // while the target of portal-home has to stay as it is.
        segment("portal-self", 4, 2, "door", ", portal_target_room_id", ", '" + s + "'");
        segment("portal-home", 6, 2, "door", ", portal_target_room_id", ", '" + home + "'");
        segment("net-door", 8, 2, "door", ", internet_target_url", ", 'https://example.org/world.json'");
        // An outer face already has its world's id at the front of its own. Its copy must
        // therefore swap that id for the new one, giving the copy's id followed by
        // :boundary:north:3, where an inner wall such as wall-a just gains a prefix.
        segment(s + ":boundary:north:3", 3, -1, "wall", ", boundary_side", ", 'north'");
        // The lock sits on a door that is copied, so its absence from the copy shows that locks
        // are left out even though their segment comes along.
        exec(
            "INSERT INTO door_locks (segment_id, locked_side, question, answer_salt, answer_hash, encrypted_answer, "
            "nonce, created_at, updated_at) VALUES ('portal-self', 'negative', 'Who?', randomblob(16), "
            "randomblob(32), randomblob(16), randomblob(12), 1, 1)");
        exec("INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('lamp', '" + s +
             "', 5, 5, 1, 1)");
        exec(
            "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, "
            "created_at, updated_at) VALUES ('line', '" +
            s + "', 0, 0, 3, 3, '#ABCDEF', 1, 1)");
        exec(
            "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, revision, created_at, "
            "updated_at) VALUES ('cab', '" +
            s + "', 'cabinet', 6, 8, 1, 3, 1, 1)");
        // No storage scope is given here, so the column's default applies. This is the source
        // whose box and mounted poster the copy is expected to carry, still pointing at src-p and
        // not at a duplicate of it.
        exec(
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, "
            "updated_at) VALUES ('src-p', 'linux', X'2F61', randomblob(32), 'Shared', 1, 1)");
        // This source belongs to the one world through local_world_id. The box and the mounted
        // poster that show it are expected to stay behind, which is why both kinds of content
        // exist once for each source.
        exec(
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, storage_scope, "
            "local_world_id, created_at, updated_at) VALUES ('src-l', 'linux', X'2F62', randomblob(32), 'Local', "
            "'local_world', '" +
            s + "', 1, 1)");
        exec(
            "INSERT INTO boxes (id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, "
            "grid_z, rotation_quarter_turns, revision, created_at, updated_at) VALUES ('box-p', '" +
            s + "', 'src-p', 'Papers', '#FFAA00', 'wide', 1, 0, 9, 2, 6, 1, 1)");
        exec(
            "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, storage_scope, created_at, "
            "updated_at) VALUES ('box-l', '" +
            s + "', 'src-l', '#00AAFF', 9, 9, 'local_world', 1, 1)");
        exec(
            "INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, revision, created_at, "
            "updated_at) VALUES ('poster', 'wall-a', 'negative', 'website', 'Docs', 'https://example.org', 4, 1, 1)");
        // A face row repeats the wall and side of its poster, so a copy has to rewrite the poster
        // id and the segment id here in step with wall_posters. The insert names no columns and so
        // depends on their order in the table.
        exec("INSERT INTO wall_poster_faces VALUES ('normal', 'poster', 'wall-a', 'negative', 0)");
        exec(
            "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
            "bytes, created_at, updated_at) VALUES ('art', 'normal', 'poster', 'image/png', 4, zeroblob(32), 1, 1, "
            "X'89504E47', 1, 1)");
        // An internet-world poster whose address lives only in its link.
        exec("INSERT INTO world_standard_links VALUES ('" + s +
             "', 'wall_poster', 'net-poster', 'world_uri', 'https://example.org/w.json')");
        // Hanging this poster on the outer face tests the special id rule through a reference: its
        // segment_id must become the copy's own face, not the old face's id with a prefix in
        // front.
        exec(
            "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) VALUES "
            "('net-poster', '" +
            s + ":boundary:north:3', 'negative', 'internet_world', 'Elsewhere', 1, 1)");
        exec("INSERT INTO wall_poster_faces VALUES ('normal', 'net-poster', '" + s +
             ":boundary:north:3', 'negative', 0)");
        // Writes the mounted poster and its face together. The box it names, such as
        // box-of-mounted, has no row in boxes, yet its id must still take the copy's prefix. Box
        // revision 4, revision 3 and scroll 0.5 all differ from the 1, 1 and 0.0 expected in the
        // copy.
        const auto mounted = [&](const std::string& id, const std::string& segment_id, const std::string& source) {
            exec(
                "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, color, size_preset, "
                "last_grid_x, last_grid_y, last_grid_z, box_revision, revision, created_at, updated_at, "
                "document_scroll_ratio) VALUES ('" +
                id + "', '" + segment_id + "', 'positive', 'box-of-" + id + "', '" + source +
                "', '#102030', 'normal', 1, 0, 1, 4, 3, 1, 1, 0.5)");
            exec("INSERT INTO wall_poster_faces VALUES ('source', '" + id + "', '" + segment_id + "', 'positive', 0)");
        };
        // These two take the positive sides because poster and net-poster already hang on the
        // negative sides of the same walls, so no face carries two posters.
        mounted("mounted", "wall-a", "src-p");
        mounted("mounted-local", s + ":boundary:north:3", "src-l");
    }
};

TEST_F(CopyWorldTest, CarriesTheShellPlanAndWorkspaceContentUnderPrefixedIds) {
    furnish_source();
    // The spaces around the name are deliberate: the copy's row is expected to read Twin, trimmed
    // at both ends.
    const auto reply = ok("copy_world", copy_args(kSource, "  Twin  "));
    const std::string c = shown_world(reply);
    expect_switched_to(c);
    EXPECT_EQ(undo_label(), "Copy world");

    // The shell: a new name, last place, the arrival pose as the player's, no password, revision 1.
    EXPECT_EQ(one("SELECT name, sort_order = (SELECT MAX(sort_order) FROM rooms), grid_width, grid_depth, "
                  "floor_color, boundary_north_color, entry_x, entry_z, entry_yaw, player_x, player_z, player_yaw, "
                  "password_salt IS NULL, revision FROM rooms WHERE id = '" +
                  c + "'"),
              "Twin|1|12|14|#123456|#654321|1.5|-2.0|0.25|1.5|-2.0|0.25|1|1");

    // Segments: prefixed, the outer face by its own id in the copy; portals into the world follow it.
    EXPECT_EQ(rows("SELECT id, label, portal_target_room_id, internet_target_url, boundary_side, revision FROM "
                   "plan_segments WHERE room_id = '" +
                   c + "' ORDER BY grid_x, grid_z"),
              (std::vector<std::string>{
                  c + ":wall-a|Study|NULL|NULL|NULL|1",
                  c + ":boundary:north:3|NULL|NULL|NULL|north|1",
                  c + ":portal-self|NULL|" + c + "|NULL|NULL|1",
                  c + ":portal-home|NULL|" + home + "|NULL|NULL|1",
                  c + ":net-door|NULL|NULL|https://example.org/world.json|NULL|1",
              }));
    // The copy's doors are unlocked.
    EXPECT_EQ(count("door_locks", "segment_id LIKE '" + c + ":%'"), "0");
    EXPECT_EQ(one("SELECT id || ' ' || revision FROM plan_lights WHERE room_id = '" + c + "'"), c + ":lamp 1");
    EXPECT_EQ(one("SELECT id || ' ' || color FROM floor_lines WHERE room_id = '" + c + "'"), c + ":line #ABCDEF");
    EXPECT_EQ(one("SELECT id, kind, grid_x, grid_z, rotation_quarter_turns, revision FROM cabinets WHERE room_id = '" +
                  c + "'"),
              c + ":cab|cabinet|6|8|1|1");
    // Only the box of the workspace-wide source comes along, showing the same source.
    EXPECT_EQ(rows("SELECT id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, grid_z, "
                   "rotation_quarter_turns, revision FROM boxes WHERE room_id = '" +
                   c + "'"),
              (std::vector<std::string>{c + ":box-p|src-p|Papers|#FFAA00|wide|1|0|9|2|1"}));

    // Posters keep their wall and side; the artwork bytes are copied; the link-only address too.
    EXPECT_EQ(
        rows("SELECT id, segment_id, side, kind, revision FROM wall_posters WHERE id LIKE '" + c + ":%' ORDER BY id"),
        (std::vector<std::string>{c + ":net-poster|" + c + ":boundary:north:3|negative|internet_world|1",
                                  c + ":poster|" + c + ":wall-a|negative|website|1"}));
    EXPECT_EQ(
        one("SELECT id, poster_owner, poster_id, hex(bytes) FROM poster_assets WHERE poster_id LIKE '" + c + ":%'"),
        c + ":art|normal|" + c + ":poster|89504E47");
    // The link names the world twice over: world_id becomes the bare id of the copy, while
    // entity_id takes the prefix that its poster's id takes. Both must change for the link to
    // belong to the copied poster.
    EXPECT_EQ(one("SELECT world_id, entity_id, target_uri FROM world_standard_links WHERE world_id = '" + c + "'"),
              c + "|" + c + ":net-poster|https://example.org/w.json");
    // The mounted workspace-wide source: its box id follows the rule, its box revision and scroll start over.
    EXPECT_EQ(rows("SELECT id, segment_id, box_id, folder_source_id, box_revision, revision, document_scroll_ratio "
                   "FROM source_wall_posters WHERE id LIKE '" +
                   c + ":%'"),
              (std::vector<std::string>{c + ":mounted|" + c + ":wall-a|" + c + ":box-of-mounted|src-p|1|1|0.0"}));
    // The source world has four faces and the copy three: the face of mounted-local is left out
    // together with its poster, so no face row is left naming a poster that was not copied.
    EXPECT_EQ(rows("SELECT poster_owner, poster_id, segment_id, side, ordinal FROM wall_poster_faces WHERE poster_id "
                   "LIKE '" +
                   c + ":%' ORDER BY poster_id"),
              (std::vector<std::string>{"source|" + c + ":mounted|" + c + ":wall-a|positive|0",
                                        "normal|" + c + ":net-poster|" + c + ":boundary:north:3|negative|0",
                                        "normal|" + c + ":poster|" + c + ":wall-a|negative|0"}));
    // The source world is untouched.
    EXPECT_EQ(one("SELECT revision || ' ' || player_x FROM rooms WHERE id = '" + std::string(kSource) + "'"), "7 4.0");
    EXPECT_EQ(count("door_locks", "segment_id = 'portal-self'"), "1");

    // A single undo has to take back the whole copy, including posters, which carry no room id and
    // are found by the prefix of their own id.
    undo();
    EXPECT_EQ(count("rooms", "id = '" + c + "'"), "0");
    EXPECT_EQ(count("wall_posters", "id LIKE '" + c + ":%'"), "0");
}

// Each copy's rows take its own world id before the id they had in the world first copied, so the ids of
// a copy of a copy stay as short as a copy's: every row can still be synchronised (at most 128 bytes).
TEST_F(CopyWorldTest, ACopyOfACopyKeepsOnePrefixAndRenamesTheOuterFaces) {
    furnish_source();
    const std::string first = shown_world(ok("copy_world", copy_args(kSource, "First")));
    // The ids being copied now already start with the first copy's id. That prefix has to be
    // replaced, so wall-a becomes the second id followed by :wall-a, with no trace of the first.
    const std::string second = shown_world(ok("copy_world", copy_args(first, "Second")));
    EXPECT_EQ(
        rows("SELECT id FROM plan_segments WHERE room_id = '" + second + "' AND grid_x IN (2, 3) ORDER BY grid_x"),
        (std::vector<std::string>{second + ":wall-a", second + ":boundary:north:3"}));
    // In the first copy this portal already led to the first copy itself, so following the world
    // again means it now names the second, neither the first nor kSource.
    EXPECT_EQ(one("SELECT portal_target_room_id FROM plan_segments WHERE id = '" + second + ":portal-self'"), second);
    // What hangs on the copied rows names them by the same rule.
    EXPECT_EQ(rows("SELECT poster_owner || '|' || poster_id || '|' || segment_id FROM wall_poster_faces WHERE "
                   "poster_id LIKE '" +
                   second + ":%' ORDER BY poster_id"),
              (std::vector<std::string>{"source|" + second + ":mounted|" + second + ":wall-a",
                                        "normal|" + second + ":net-poster|" + second + ":boundary:north:3",
                                        "normal|" + second + ":poster|" + second + ":wall-a"}));
    // The box id has no row of its own to be renamed with, so it is checked separately that its
    // old prefix was replaced too.
    EXPECT_EQ(one("SELECT box_id FROM source_wall_posters WHERE id = '" + second + ":mounted'"),
              second + ":box-of-mounted");
    // Copies of copies, four deep: no id grows.
    std::string last = second;
    // Each round copies the result of the one before. The outer face has the longest suffix, 17
    // characters, so with a world id of 36 characters the longest id is 53 in every generation;
    // stacked prefixes would add 37 with each copy.
    for (const char* name : {"Third", "Fourth"}) last = shown_world(ok("copy_world", copy_args(last, name)));
    EXPECT_EQ(one("SELECT max(length(id)) FROM (SELECT id FROM plan_segments WHERE room_id = '" + last +
                  "' UNION ALL SELECT id FROM plan_lights WHERE room_id = '" + last +
                  "' UNION ALL SELECT id FROM boxes WHERE room_id = '" + last + "')"),
              one("SELECT max(length(id)) FROM (SELECT id FROM plan_segments WHERE room_id = '" + first +
                  "' UNION ALL SELECT id FROM plan_lights WHERE room_id = '" + first +
                  "' UNION ALL SELECT id FROM boxes WHERE room_id = '" + first + "')"));
    // Copying the same world twice gives disjoint rows.
    const std::string again = shown_world(ok("copy_world", copy_args(kSource, "Again")));
    // Five is the number of segments furnish_source lays out, so the later copy has its full set
    // although four other copies already hold rows derived from the same ids.
    EXPECT_EQ(count("plan_segments", "room_id = '" + again + "'"), "5");
    // Home, the source, First, Second, Third, Fourth and Again make seven.
    EXPECT_EQ(count("rooms"), "7");
}

TEST_F(CopyWorldTest, AProtectedWorldIsCopiedOnlyWithItsPasswordAndTheCopyIsOpen) {
    add_world(kSource, "Vault");
    protect(kSource, "open sesame");
    // A known entry on top of the undo history makes it visible if a refused copy records a step
    // of its own: the label would then no longer be kEarlierChange.
    seed_undo_entry();
    EXPECT_EQ(refusal("copy_world", copy_args(kSource, "Twin")), testing::kPasswordRequired);
    EXPECT_EQ(refusal("copy_world", copy_args(kSource, "Twin", R"(,"password":null)")), testing::kPasswordRequired);
    EXPECT_EQ(refusal("copy_world", copy_args(kSource, "Twin", R"(,"password":"wrong")")), testing::kWrongPassword);
    // Home and Vault only: none of the three refusals left a world behind. This and the two checks
    // after it must come before the successful copy, which adds a world and switches to it.
    EXPECT_EQ(count("rooms"), "2");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
    const std::string c = shown_world(ok("copy_world", copy_args(kSource, "Twin", R"(,"password":"open sesame")")));
    EXPECT_EQ(one("SELECT password_salt IS NULL AND password_hash IS NULL FROM rooms WHERE id = '" + c + "'"), "1");
    // An open world ignores a password.
    ok("copy_world", copy_args(home, "Plain", R"(,"password":"anything")"));
}

TEST_F(CopyWorldTest, TheNameIsCheckedBeforeTheWorldIsLookedUp) {
    seed_undo_entry();
    const std::string missing = "0190a000-0000-7000-8000-00000000dead";
    // Both the name and the world are bad here, so the reply shows which check comes first. The
    // next call repairs only the name and gets the not-found refusal instead.
    EXPECT_EQ(refusal("copy_world", copy_args(missing, " ")), testing::kInvalidWorldName);
    EXPECT_EQ(refusal("copy_world", copy_args(missing, "Twin")), testing::kNotFound);
    // Uses a world that exists, so the 81 characters of the name are the only reason left for a
    // refusal.
    EXPECT_EQ(refusal("copy_world", copy_args(home, std::string(81, 'x'))), testing::kInvalidWorldName);
    EXPECT_EQ(count("rooms"), "1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    // A name another world has is accepted.
    ok("copy_world", copy_args(home, "My room"));
}

TEST_F(CopyWorldTest, ACopyThatCannotBeShownIsTakenBackWhole) {
    furnish_source();
    seed_undo_entry();
    // The counts are joined into one string so that a single comparison covers eight tables.
    // folder_sources is among them although copies share their sources, so a source row added by
    // the failed copy would show as well.
    const std::string before = count("plan_segments") + " " + count("boxes") + " " + count("wall_posters") + " " +
                               count("source_wall_posters") + " " + count("wall_poster_faces") + " " +
                               count("poster_assets") + " " + count("world_standard_links") + " " +
                               count("folder_sources");
    // The failure is tied to the name Doomed, so the copy below must ask for exactly that name.
    // Both helpers have to be set up after the furnishing and before the copy they are meant to
    // observe.
    refuse_activating("Doomed");
    note_new_rows();
    EXPECT_EQ(refusal_code("copy_world", copy_args(kSource, "Doomed")), "database");
    // Looks for leftovers by the id of the world that was briefly made, since the refusal returns
    // no id to search for. The counts below then also catch rows that do not mention that id.
    EXPECT_EQ(rows_naming_world(noted_world()), "");
    EXPECT_EQ(count("rooms", "name = 'Doomed'"), "0");
    EXPECT_EQ(count("plan_segments") + " " + count("boxes") + " " + count("wall_posters") + " " +
                  count("source_wall_posters") + " " + count("wall_poster_faces") + " " + count("poster_assets") + " " +
                  count("world_standard_links") + " " + count("folder_sources"),
              before);
    // The entry seeded before the attempt is still the latest, so a copy that was taken back
    // leaves nothing to undo.
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

}  // namespace
}  // namespace vantarel::commands
