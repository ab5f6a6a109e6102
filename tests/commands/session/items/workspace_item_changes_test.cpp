// Changing, placing, focusing and closing open items, called as the interface calls them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/workspace_session_support.hpp"

namespace vantarel::testing {
namespace {

constexpr std::string_view kInvalidItem = "This workspace item contains invalid or unsupported session state.";
constexpr std::string_view kNotFound = "This object no longer exists.";
constexpr std::string_view kConflict = "This item changed in the meantime. Try again.";
constexpr std::string_view kOutside = "This position is outside the room grid.";
constexpr std::string_view kOccupied = "An object already occupies this position.";
constexpr std::string_view kWall = "This wall or door intersects an object. Move the object first.";

// A world of 30 x 30 cells with nothing in it but the two boxes, parked in a corner.
class ItemChangesTest : public SessionTest {
protected:
    ItemChangesTest() {
        // The 30 cells matter to `screen_at`, whose offset of 15 is half of them.
        exec("UPDATE rooms SET grid_width = 30, grid_depth = 30 WHERE id = '" + world + "'");
        exec("DELETE FROM plan_segments WHERE room_id = '" + world + "'");
        park_boxes();
    }
    // Both boxes in the far column, out of every screen's way.
    void park_boxes() {
        // Puts back height, size and rotation as well as the cell, so it also undoes whatever an
        // earlier case did to a box. The file box goes to column 27, the other to 29.
        exec("UPDATE boxes SET grid_x = CASE id WHEN '" + file_box +
             "' THEN 27 ELSE 29 END, grid_y = 0, grid_z = 28, "
             "size_preset = 'normal', rotation_quarter_turns = 0 WHERE room_id = '" +
             world + "'");
    }
    // The transform of the screen standing on cell (x, z) with k quarter turns in this world.
    static std::string screen_at(int x, int z, int k) {
        // An unturned screen covers five cells along x and one along z, an odd turn swaps the two.
        // The transform holds the centre, measured from the middle of the room. Cell (10, 12)
        // unturned gives x = 10 + 2.5 - 15 = -2.5 and z = 12 + 0.5 - 15 = -2.5; turned once it
        // gives -4.5 and -0.5. The height of the centre, 1.775, is half of 3.55, so the screen
        // stands on the floor.
        const bool odd = k % 2 != 0;
        return "{\"x\":" + json::to_compact(x + (odd ? 0.5 : 2.5) - 15) +
               ",\"y\":1.775,\"z\":" + json::to_compact(z + (odd ? 2.5 : 0.5) - 15) +
               ",\"rotationX\":0,\"rotationY\":" + json::to_compact(k * 1.5707963267948966) +
               ",\"rotationZ\":0,\"width\":4.9,\"height\":3.55}";
    }
    json::Document spatial_item(std::string kind = "pdf", std::string lifecycle = "open", std::string transform = "") {
        ItemInput in;
        in.kind = kind;
        in.presentation = "spatial";
        in.lifecycle = lifecycle;
        in.transform = transform.empty() ? screen_at(0, 0, 0) : transform;
        // An expanded folder is created on the folder box; the other kinds keep the default
        // object.
        if (kind == "expanded_folder") in.object_id = folder_box;
        return create(in);
    }
    // The revision goes in as bare text, so it has to be a number. The cells and turns are not
    // checked here, which lets tests send values outside the grid.
    std::string move_args(const std::string& id, int x, int z, int k, const std::string& revision) {
        return "{\"input\":{\"workspaceItemId\":\"" + id + "\",\"gridX\":" + std::to_string(x) +
               ",\"gridZ\":" + std::to_string(z) + ",\"rotationQuarterTurns\":" + std::to_string(k) +
               ",\"expectedRevision\":" + revision + "}}";
    }
    // Repeats the item's own mode, status and revision from an earlier reply, so an update built
    // from the latest reply is valid and one from an older reply is stale. `pinned` is always sent
    // as true. `changes` is inserted as it is before the closing braces and needs a leading comma
    // when not empty.
    std::string update_args(const json::Document& item, const std::string& changes) {
        std::string args = "{\"input\":{\"id\":\"" + text_of(item, "id") + "\",\"worldId\":\"" + world +
                           "\",\"presentationMode\":\"" + text_of(item, "presentationMode") +
                           "\",\"lifecycleStatus\":\"" + text_of(item, "lifecycleStatus") + "\",\"pinned\":true," +
                           "\"viewerState\":" + viewer_state_for(text_of(item, "itemKind")) +
                           ",\"expectedRevision\":" + text_of(item, "revision");
        // An item without a placement has a null transform, which is left out of the request.
        if (item.root().find("transform") && !item.root().find("transform")->is_null())
            args += ",\"transform\":" + json::to_compact(*item.root().find("transform"));
        return args + changes + "}}";
    }
};

TEST_F(ItemChangesTest, AScreenMovesToFreeCellsOfTheFloorGrid) {
    auto item = spatial_item();
    const std::string id = text_of(item, "id");
    auto moved = ok("update_workspace_transform", move_args(id, 10, 12, 0, "1"));
    // Compared as text, so the order of the keys and the form of the numbers (0.0, not 0) are part
    // of what is checked. The centre is that of cell (10, 12): 12.5 - 15 on both axes.
    EXPECT_EQ(
        one("SELECT transform_json FROM workspace_items"),
        R"({"x":-2.5,"y":1.775,"z":-2.5,"rotationX":0.0,"rotationY":0.0,"rotationZ":0.0,"width":4.9,"height":3.55})");
    EXPECT_EQ(text_of(moved, "revision"), "2");
    ok("update_workspace_transform", move_args(id, 10, 12, 1, "2"));
    EXPECT_EQ(
        one("SELECT transform_json FROM workspace_items"),
        R"({"x":-4.5,"y":1.775,"z":-0.5,"rotationX":0.0,"rotationY":1.5707963267948966,"rotationZ":0.0,"width":4.9,"height":3.55})");
    // Turned in place and moved along its own length: its own cells never block it.
    ok("update_workspace_transform", move_args(id, 10, 12, 0, "3"));
    // From columns 10-14 to 11-15: four of the five cells are its own.
    ok("update_workspace_transform", move_args(id, 11, 12, 0, "4"));
    // Four moves have raised the revision from 1 to 5, so 4 is stale. The target is where the
    // screen already stands, which does not excuse the old revision.
    EXPECT_EQ(error_message("update_workspace_transform", move_args(id, 11, 12, 0, "4")), kConflict);
}

TEST_F(ItemChangesTest, FootprintsAgainstRoomBoundsObjectsScreensAndWalls) {
    struct Case {
        std::string name;
        std::vector<std::string> setup;  // SQL run before the move; BOX is the file box, FOLDER the folder box
        int x, z, k;
        std::string_view refusal;  // empty: the move succeeds
    };
    // Left open after the room: each case adds cell, orientation, kind and both times, and closes
    // the bracket.
    const std::string segment =
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, "
        "updated_at) VALUES ('seg-1', 'WORLD', ";
    // Unturned at (10, 12) the screen covers columns 10-14 of row 12; turned, column 10 of rows
    // 12-16. From column 25 it ends in 29, the last of 30, and from 26 it would need a column 30.
    // A segment lies on the line before its cell: vertical at 12 runs between columns 11 and 12,
    // inside the screen, while at 10 it only touches the edge. In the same way a horizontal one at
    // row 12 borders the unturned screen, and one at row 14 cuts the turned one.
    const std::vector<Case> cases = {
        {"last cell of the row", {}, 25, 0, 0, {}},
        {"one past the row", {}, 26, 0, 0, kOutside},
        {"one past the column when turned", {}, 0, 26, 1, kOutside},
        {"below zero", {}, -1, 0, 0, kOutside},
        {"a large box beside the screen",
         {"UPDATE boxes SET grid_x = 12, grid_z = 11, size_preset = 'large' WHERE id = 'BOX'"},
         10,
         12,
         0,
         {}},
        {"a large box turned into it",
         {"UPDATE boxes SET grid_x = 12, grid_z = 11, size_preset = 'large', rotation_quarter_turns = 1 WHERE id = 'BOX'"},
         10,
         12,
         0,
         kOccupied},
        {"a wide box turned into it",
         {"UPDATE boxes SET grid_x = 14, grid_z = 11, size_preset = 'wide', rotation_quarter_turns = 3 WHERE id = 'BOX'"},
         10,
         12,
         0,
         kOccupied},
        {"a box stacked above it",
         {"UPDATE boxes SET grid_x = 12, grid_y = 2, grid_z = 12 WHERE id = 'BOX'"},
         10,
         12,
         0,
         kOccupied},
        {"a wall inside the footprint", {segment + "12, 12, 'vertical', 'wall', 1, 1)"}, 10, 12, 0, kWall},
        {"a wall on its edge", {segment + "10, 12, 'vertical', 'wall', 1, 1)"}, 10, 12, 0, {}},
        {"a horizontal wall across a one-cell-deep screen",
         {segment + "11, 12, 'horizontal', 'door', 1, 1)"},
         10,
         12,
         0,
         {}},
        {"a horizontal wall across a turned screen",
         {segment + "10, 14, 'horizontal', 'wall', 1, 1)"},
         10,
         12,
         1,
         kWall},
    };
    for (const Case& c : cases) {
        // Each case starts with no screens, no walls and parked boxes; anything left over could
        // block the next move and give a wrong reason for the refusal.
        exec("DELETE FROM workspace_items");
        exec("DELETE FROM plan_segments WHERE room_id = '" + world + "'");
        park_boxes();
        // Taken as a copy because the markers are replaced in the text, and the table of cases is
        // const.
        for (std::string sql : c.setup) {
            // The markers are matched together with their quotes and only at their first place,
            // which is enough as each statement holds one marker.
            for (auto [from, to] :
                 {std::pair<std::string, std::string>{"'BOX'", "'" + file_box + "'"}, {"'WORLD'", "'" + world + "'"}})
                if (auto at = sql.find(from); at != std::string::npos) sql.replace(at, from.size(), to);
            exec(sql);
        }
        // Starts on columns 0-4 of row 20, apart from every target, wall and box in the table, so
        // a move has to prove itself on the new cells.
        auto item = spatial_item("pdf", "open", screen_at(0, 20, 0));
        auto reply = call("update_workspace_transform", move_args(text_of(item, "id"), c.x, c.z, c.k, "1"));
        if (c.refusal.empty()) {
            EXPECT_TRUE(reply.resolved) << c.name << ": " << reply.json;
        } else {
            EXPECT_FALSE(reply.resolved) << c.name;
            EXPECT_NE(reply.json.find(c.refusal), std::string::npos) << c.name << ": " << reply.json;
            // A refused move must leave the item unwritten, so the same revision can be used
            // again.
            EXPECT_EQ(one("SELECT revision FROM workspace_items"), "1") << c.name;
        }
    }
}

TEST_F(ItemChangesTest, OtherScreensBlockWhileSpatialWhateverTheirStatus) {
    auto moving = spatial_item("pdf");
    // Covers columns 11-15 of row 12 and so shares 11-14 with the target of the move. Being
    // minimized does not free those cells.
    auto minimized = spatial_item("text", "minimized", screen_at(11, 12, 0));
    EXPECT_EQ(error_message("update_workspace_transform", move_args(text_of(moving, "id"), 10, 12, 0, "1")), kOccupied);
    // As an overlay it no longer stands in the room, and the very same move, with the same
    // revision, goes through.
    exec("UPDATE workspace_items SET presentation_mode = 'overlay' WHERE id = '" + text_of(minimized, "id") + "'");
    ok("update_workspace_transform", move_args(text_of(moving, "id"), 10, 12, 0, "1"));
    // A screen off this world's cells makes every other move refuse until it is dealt with.
    exec(
        "UPDATE workspace_items SET presentation_mode = 'spatial', transform_json = "
        "'{\"x\":0,\"y\":1.775,\"z\":0,\"rotationX\":0,\"rotationY\":0,\"rotationZ\":0,\"width\":4.9,\"height\":3.55}' "
        "WHERE id = '" +
        text_of(minimized, "id") + "'");
    // A centre at x = 0 would put the other screen's first column at 0 + 15 - 2.5 = 12.5, which is
    // no cell. The revision is current and the target is where the moving screen began, so the
    // refusal comes from the other screen alone.
    EXPECT_EQ(error_message("update_workspace_transform", move_args(text_of(moving, "id"), 0, 0, 0, "2")),
              kInvalidItem);
}

TEST_F(ItemChangesTest, OnlyOpenSpatialScreensMoveAndTheRevisionIsCheckedFirst) {
    auto minimized = spatial_item("pdf", "minimized");
    EXPECT_EQ(error_message("update_workspace_transform", move_args(text_of(minimized, "id"), 10, 12, 0, "1")),
              kInvalidItem);
    // Everything is wrong here: status, cell and revision. The answer is the conflict, so a caller
    // with an old copy is told that first.
    EXPECT_EQ(error_message("update_workspace_transform", move_args(text_of(minimized, "id"), 99, 99, 0, "7")),
              kConflict);
    // Open and spatial like a movable screen, but an expanded folder is not placed by this
    // command.
    auto folder_item = spatial_item("expanded_folder");
    EXPECT_EQ(error_message("update_workspace_transform", move_args(text_of(folder_item, "id"), 10, 12, 0, "1")),
              kInvalidItem);
    for (int k : {4, -1})
        EXPECT_EQ(error_message("update_workspace_transform", move_args(text_of(minimized, "id"), 10, 12, k, "1")),
                  kInvalidItem);
    EXPECT_EQ(
        error_message("update_workspace_transform", move_args("0190aaaa-0000-7000-8000-000000000000", 10, 12, 0, "1")),
        kNotFound);
}

TEST_F(ItemChangesTest, UpdatingChangesPresentationButNeverThePlacement) {
    auto item = spatial_item();
    // Taken before the update to show below that changing an item does not count as focusing it.
    const std::string focused = one("SELECT last_focused_at FROM workspace_items");
    auto updated = ok("update_workspace_item", update_args(item, ""));
    EXPECT_EQ(text_of(updated, "revision"), "2");
    EXPECT_EQ(text_of(updated, "pinned"), "true");
    EXPECT_EQ(one("SELECT last_focused_at FROM workspace_items"), focused);

    // Leaving the transform out would drop the placement: refused.
    std::string without = update_args(updated, "");
    // Cuts from the comma before the key through the first closing brace. This fits because the
    // transform is a flat object, so its first closing brace is its own.
    without.erase(without.find(",\"transform\":"),
                  without.find(",\"transform\":") < without.size()
                      ? without.find('}', without.find(",\"transform\":")) + 1 - without.find(",\"transform\":")
                      : 0);
    // The revision sent is the current one, so the missing transform is what is refused.
    EXPECT_EQ(error_message("update_workspace_item", without), kInvalidItem);
    // Stale revision, other world, other kind's state, upper-case id.
    EXPECT_EQ(error_message("update_workspace_item", update_args(item, "")), kConflict);
    // Each of the following requests is built afresh from the latest reply and then spoiled in one
    // place, so its error can be tied to that place.
    std::string other_world = update_args(updated, "");
    other_world.replace(other_world.find(world), world.size(), "0190aaaa-0000-7000-8000-000000000000");
    EXPECT_EQ(error_message("update_workspace_item", other_world), kNotFound);
    std::string other_state = update_args(updated, "");
    other_state.replace(other_state.find(viewer_state_for("pdf")), viewer_state_for("pdf").size(),
                        viewer_state_for("text"));
    EXPECT_EQ(error_message("update_workspace_item", other_state), kInvalidItem);
    std::string upper = update_args(updated, "");
    const std::string id = text_of(updated, "id");
    std::string upper_id = id;
    for (char& ch : upper_id) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    upper.replace(upper.find(id), id.size(), upper_id);
    EXPECT_EQ(error_message("update_workspace_item", upper), kNotFound);
    // None of the refused updates has written anything; a partial write would show up as a higher
    // revision.
    EXPECT_EQ(one("SELECT revision FROM workspace_items"), "2");

    // Any status may follow any other.
    std::string unavailable = update_args(updated, "");
    // Six characters, as the quotes are replaced along with the word; the status is the first
    // place where "open" stands in quotes.
    unavailable.replace(unavailable.find("\"open\""), 6, "\"unavailable\"");
    auto marked = ok("update_workspace_item", unavailable);
    EXPECT_EQ(text_of(marked, "lifecycleStatus"), "unavailable");
}

TEST_F(ItemChangesTest, FocusAndCloseMoveTheActiveItemAndTheSessionRevision) {
    auto first = create(ItemInput{});
    ItemInput text;
    text.kind = "text";
    auto second = create(text);
    // The starting point for the counts below: each successful focus, and the closing of the
    // active item, adds one.
    EXPECT_EQ(session_revision(), "3");
    const std::string focus_first = "{\"worldId\":\"" + world + "\",\"itemId\":\"" + text_of(first, "id") + "\"}";
    EXPECT_EQ(answer("focus_workspace_item", focus_first), "null");
    EXPECT_EQ(one("SELECT active_item_id || ' ' || revision FROM workspace_sessions"), text_of(first, "id") + " 4");
    // Focus raises the session's revision and not the item's, so revisions the interface holds for
    // its items remain valid. The closing of this item further down relies on that.
    EXPECT_EQ(one("SELECT revision FROM workspace_items WHERE id = '" + text_of(first, "id") + "'"), "1");
    // A null item is a valid focus: it leaves the session with no active item and counts as a
    // change, 4 to 5.
    EXPECT_EQ(answer("focus_workspace_item", "{\"worldId\":\"" + world + "\",\"itemId\":null}"), "null");
    // In SQL joining NULL to text gives NULL, so the missing item needs a word of its own for the
    // revision to show.
    EXPECT_EQ(one("SELECT COALESCE(active_item_id, 'none') || ' ' || revision FROM workspace_sessions"), "none 5");

    // An item of another world is not found, and the session stays as it was.
    exec(
        "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES "
        "('0190aaaa-0000-7000-8000-00000000000b', 'Second', 9, 20, 20, 1, 1)");
    EXPECT_EQ(
        error_message("focus_workspace_item", "{\"worldId\":\"0190aaaa-0000-7000-8000-00000000000b\",\"itemId\":\"" +
                                                  text_of(first, "id") + "\"}"),
        kNotFound);
    // The second world exists but had no session; the refused focus must not have created one for
    // it.
    EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_sessions"), "1");
    // A well-formed id of no world (one deleted, say) is not found either, as when its session is loaded,
    // with an item or without.
    const std::string no_world = "\"worldId\":\"0190aaaa-0000-7000-8000-00000000000c\"";
    EXPECT_EQ(error_message("load_workspace_session", "{" + no_world + "}"), kNotFound);
    // With a null item there is no item to look up, so this refusal can only come from the world.
    for (const std::string& item : {std::string("null"), "\"" + text_of(first, "id") + "\""})
        EXPECT_EQ(error_message("focus_workspace_item", "{" + no_world + ",\"itemId\":" + item + "}"), kNotFound)
            << item;
    EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_sessions"), "1");

    // Closing: stale revision refused; closing the active item clears it; its draft goes, its reference stays.
    ok("focus_workspace_item", "{\"worldId\":\"" + world + "\",\"itemId\":\"" + text_of(second, "id") + "\"}");
    // Written straight to the table, as only its removal is of interest here. The focus above has
    // brought the session to revision 6.
    exec("INSERT INTO workspace_recovery_drafts VALUES ('" + text_of(second, "id") + "', zeroblob(32), 'x', 1, 1, 1)");
    EXPECT_EQ(
        error_message("close_workspace_item", "{\"itemId\":\"" + text_of(second, "id") + "\",\"expectedRevision\":9}"),
        kConflict);
    EXPECT_EQ(answer("close_workspace_item", "{\"itemId\":\"" + text_of(second, "id") + "\",\"expectedRevision\":1}"),
              "null");
    // 6 to 7: the refused close added nothing, the real one took a single step that also cleared
    // the active item.
    EXPECT_EQ(one("SELECT COALESCE(active_item_id, 'none') || ' ' || revision FROM workspace_sessions"), "none 7");
    EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_recovery_drafts"), "0");
    EXPECT_EQ(answer("close_workspace_item", "{\"itemId\":\"" + text_of(first, "id") + "\",\"expectedRevision\":1}"),
              "null");
    // Documents end no native session; a terminal ends those of its poster, a program window its own.
    EXPECT_TRUE(native_sessions->entries().empty());
    const std::string poster = "0190aaaa-0000-7000-8000-0000000000aa";
    // Both are placed on the same poster, so the entries below differ only by the kind of item
    // that was closed.
    const std::string terminal = insert_item("terminal", poster);
    const std::string program = insert_item("native_app", poster);
    EXPECT_EQ(error_message("close_workspace_item", "{\"itemId\":\"" + terminal + "\",\"expectedRevision\":2}"),
              kConflict);
    // The revision is checked before any native session is ended; otherwise a stale request would
    // stop a running terminal and then fail.
    EXPECT_TRUE(native_sessions->entries().empty());
    ok("close_workspace_item", "{\"itemId\":\"" + terminal + "\",\"expectedRevision\":1}");
    ok("close_workspace_item", "{\"itemId\":\"" + program + "\",\"expectedRevision\":1}");
    // One entry for each close, in order: closing the terminal ends only the poster's terminals,
    // closing the program window only its portals.
    EXPECT_EQ(native_sessions->entries(),
              (std::vector<std::string>{"terminals poster " + poster, "portals poster " + poster}));
    // Unlike discarding a draft, closing an item twice is an error.
    EXPECT_EQ(
        error_message("close_workspace_item", "{\"itemId\":\"" + text_of(first, "id") + "\",\"expectedRevision\":1}"),
        kNotFound);
}

}  // namespace
}  // namespace vantarel::testing
