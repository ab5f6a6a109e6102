/*
 * Writes rows straight into the test database with SQL, so that a test decides the exact state a
 * command finds, and reads back counts and the undo entry afterwards. The constructor lays down
 * the rooms and the folder source that later rows name, so a test body can start with segments;
 * posters, shortcuts and locks name a segment by id and come after it. The undo helpers reach the
 * single slot through the write gate and let go of it when they return. Since the SQL is built by
 * joining strings, ids and names must not contain a single quote.
 */
#pragma once
// A world of its own ("room", 20 by 20, not the active one) and a 10 by 10 one ("small"), with helpers
// that store the things a floor-plan edit must respect: segments, boxes, storage containers, posters,
// mounted shortcuts and door locks.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/database/database.hpp"
#include "storage/undo/undo_restore.hpp"
#include "support/command_test_support.hpp"

namespace vantarel::commands::testing {

// The error records the floor-plan edits answer with, byte for byte.
inline constexpr const char* kInvalidPosition =
    R"({"code":"validation","message":"This position is outside the room grid.","retryable":false})";
inline constexpr const char* kIntersectsBox =
    R"({"code":"conflict","message":"This wall or door intersects an object. Move the object first.","retryable":false})";
inline constexpr const char* kCrossesContainer =
    R"({"code":"conflict","message":"The storage box or cabinet needs a clear floor area and cannot cross a wall.","retryable":false})";
inline constexpr const char* kOccupied =
    R"({"code":"conflict","message":"A floor-plan element already occupies this grid position.","retryable":false})";
inline constexpr const char* kElementNotFound =
    R"({"code":"not_found","message":"This floor-plan element no longer exists.","retryable":false})";
// Carries the same code as the occupied and intersects records but is marked retryable, so
// comparing the code alone would not tell them apart.
inline constexpr const char* kRevisionConflict =
    R"({"code":"conflict","message":"This item changed in the meantime. Try again.","retryable":true})";
inline constexpr const char* kOuterWallUnchangeable =
    R"({"code":"validation","message":"The outer walls cannot take a door or a window, nor be removed.","retryable":false})";
inline constexpr const char* kInvalidPlanMove =
    R"({"code":"validation","message":"Only doors and windows can be moved on the floor plan.","retryable":false})";
inline constexpr const char* kWallHasShortcut =
    R"({"code":"conflict","message":"Drag the folder or file shortcut back into the world before changing this wall.","retryable":false})";
inline constexpr const char* kClearSelection =
    R"({"code":"conflict","message":"The floor plan changed before it could be cleared. Refresh the map and try again.","retryable":true})";
inline constexpr const char* kNotFound =
    R"({"code":"not_found","message":"This object no longer exists.","retryable":false})";

inline constexpr const char* kEarlierChange = "Earlier change";

class SegmentCommandTest : public vantarel::testing::CommandTest {
protected:
    SegmentCommandTest() {
        exec(
            "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES "
            "('room', 'Plan', 5, 20, 20, 1, 1), ('small', 'Small', 6, 10, 10, 1, 1)");
        // box() and shortcut() write 'src' as their folder source, so this row is put in place
        // before a test body can call either.
        exec(
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, source_kind, "
            "created_at, updated_at) VALUES ('src', 'linux', X'2F61', randomblob(32), 'Photos', 'directory', 1, 1)");
    }

    // A stored segment; answers its id.
    std::string segment(const std::string& id, int x, int z, const std::string& orientation,
                        const std::string& kind = "wall", int span = 1, const std::string& room = "room",
                        const std::string& extra_columns = "", const std::string& extra_values = "") {
        // Both extra strings are appended as they stand: when used, each starts with a comma, and
        // their entries must match in number and order, as with ", is_window" and ", 1". Revision
        // is not among the fixed columns, so it takes the table's default unless named there.
        exec("INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, updated_at" +
             extra_columns + ") VALUES ('" + id + "', '" + room + "', " + std::to_string(x) + ", " + std::to_string(z) +
             ", '" + orientation + "', '" + kind + "', " + std::to_string(span) + ", 1, 1" + extra_values + ")");
        return id;
    }
    // A face of the outer wall, stored where the caller says (normally one step outside the grid).
    std::string boundary(const std::string& side, int index, int x, int z, const std::string& orientation, int span = 1,
                         const std::string& room = "room") {
        // The id is derived from the arguments: side west with index 3 in 'room' gives
        // room:boundary:west:3, which a test can then send to a command. The row is stored as kind
        // wall, and boundary_side marks it as an outer face.
        return segment(room + ":boundary:" + side + ":" + std::to_string(index), x, z, orientation, "wall", span, room,
                       ", boundary_side", ", '" + side + "'");
    }
    void box(const std::string& id, int x, int y, int z, const std::string& size, int turns = 0,
             const std::string& room = "room") {
        exec(
            "INSERT INTO boxes (id, room_id, folder_source_id, color, size_preset, grid_x, grid_y, grid_z, "
            "rotation_quarter_turns, created_at, updated_at) VALUES ('" +
            id + "', '" + room + "', 'src', '#E6B84A', '" + size + "', " + std::to_string(x) + ", " +
            std::to_string(y) + ", " + std::to_string(z) + ", " + std::to_string(turns) + ", 1, 1)");
    }
    void container(const std::string& id, const std::string& kind, int x, int z, int turns = 0) {
        exec(
            "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, created_at, updated_at) "
            "VALUES ('" +
            id + "', 'room', '" + kind + "', " + std::to_string(x) + ", " + std::to_string(z) + ", " +
            std::to_string(turns) + ", 1, 1)");
    }
    // An ordinary poster anchored on the first segment with a face on each, and one artwork.
    void poster(const std::string& id, const std::vector<std::string>& segments, const std::string& side = "negative") {
        // The list must not be empty, because front() names the anchoring segment.
        exec("INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) VALUES ('" + id +
             "', '" + segments.front() + "', '" + side + "', 'terminal', 'T', 1, 1)");
        // Ordinals follow the order of the list: for {a, b}, a gets 0 and b gets 1.
        for (std::size_t i = 0; i < segments.size(); ++i)
            exec(
                "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES ('normal', '" +
                id + "', '" + segments[i] + "', '" + side + "', " + std::to_string(i) + ")");
        exec(
            "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, bytes, "
            "created_at, updated_at) VALUES ('" +
            id + "-art', 'normal', '" + id + "', 'image/png', 1, zeroblob(32), 1, 1, x'00', 1, 1)");
    }
    // A folder shortcut mounted flat on the segment, standing for a box that is gone from the floor.
    void shortcut(const std::string& id, const std::string& segment_id) {
        // box_id is made up as the shortcut's id plus "-box" and no row is inserted for it here,
        // so the size, position and box revision in this row are what remains of the box.
        exec(
            "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, color, size_preset, "
            "last_grid_x, last_grid_y, last_grid_z, box_revision, created_at, updated_at) VALUES ('" +
            id + "', '" + segment_id + "', 'positive', '" + id +
            "-box', 'src', '#E6B84A', 'normal', 1, 0, 1, 1, 1, 1)");
        // The owner 'source' separates this face from those that poster() writes with 'normal'
        // into the same table.
        exec("INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES ('source', '" +
             id + "', '" + segment_id + "', 'positive', 0)");
    }
    // The zero-filled blobs merely fill their columns at 16, 32, 16 and 12 bytes; the row is meant
    // to be found or missed, not unlocked.
    void lock(const std::string& segment_id) {
        exec(
            "INSERT INTO door_locks (segment_id, locked_side, question, answer_salt, answer_hash, encrypted_answer, "
            "nonce, created_at, updated_at) VALUES ('" +
            segment_id + "', 'negative', 'Who?', zeroblob(16), zeroblob(32), zeroblob(16), zeroblob(12), 1, 1)");
    }

    // The default condition 1 is true for every row. The answer is text, so compare it with "1",
    // not with a number.
    std::string count(const std::string& table, const std::string& where = "1") {
        return one("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    }

    // The label of the one undo entry, or nothing.
    std::optional<std::string> undo_label() {
        auto hold = state->write_gate->acquire().get();
        const auto& slot = hold.undo_slot();
        // Copies the label, since slot is a reference that must not be used once the hold is gone.
        return slot ? std::optional<std::string>(slot->label) : std::nullopt;
    }
    // Stands in for an earlier change of the user's that a refused or idle edit must not push out.
    void remember_earlier_change() {
        // Overwrites whatever the slot holds. The entry has a label but nothing recorded to
        // restore, so it serves for comparing labels, not for undo_last_change().
        auto hold = state->write_gate->acquire().get();
        hold.undo_slot() = storage::UndoEntry{kEarlierChange, {}};
    }
    // What undoing the last change does to the database: its recorded rows are taken back.
    void undo_last_change() {
        storage::UndoChangeset changes;
        {
            // The inner block ends the hold before the restore runs on the database, which is why
            // the changes are copied out first.
            auto hold = state->write_gate->acquire().get();
            // A failed ASSERT returns from this helper alone; the calling test goes on to its next
            // line.
            ASSERT_TRUE(hold.undo_slot().has_value());
            changes = hold.undo_slot()->changes;
        }
        auto restored = storage::undo_recorded_change(db(), changes);
        ASSERT_TRUE(restored) << restored.error().debug_form();
    }
};

}  // namespace vantarel::commands::testing
