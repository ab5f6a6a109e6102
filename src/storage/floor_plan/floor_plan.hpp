#pragma once
// The front door of the floor plan: the `plan_segments` table as the floor-plan changes use it (drawn
// walls, doors and windows, and the outer-wall faces, kept as rows with a `boundary_side`, outside the
// grid), the lights, the floor lines and the door locks below. Segments are read with the one column list
// below and decoded by the one segment decoder; only the world view reads their world address with them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secrets.hpp"
#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"

namespace vantarel::storage {

// The columns every segment read selects, for `decode_plan_segment_row`; the world address, which only
// the world view shows, is not among them.
inline constexpr std::string_view kSegmentColumns =
    "SELECT id, room_id, grid_x, grid_z, orientation, kind, span, color, negative_color, positive_color, label, "
    "revision, is_window, portal_target_room_id, internet_target_url, boundary_side";
// A subquery counting the segments of the world bound to its one parameter, for counts across tables.
inline constexpr std::string_view kWorldSegmentCount = "(SELECT COUNT(*) FROM plan_segments WHERE room_id = ?)";
// A subquery of the ids of the world's segments, bound to its one parameter: rows hanging on segments
// are picked by it.
inline constexpr std::string_view kWorldSegmentIds = "SELECT id FROM plan_segments WHERE room_id = ?";
// The ids and revisions of the world's drawn segments (outer-wall faces left out), bound to its one
// parameter, for checking what a user selected.
inline constexpr std::string_view kDrawnSegmentRevisions =
    "SELECT id, revision FROM plan_segments WHERE room_id = ? AND boundary_side IS NULL";

// Every column of a new `plan_segments` row; no destinations, revision 1.
struct NewSegmentRow {
    std::string_view id;
    std::string_view room_id;
    std::int64_t grid_x = 0;
    std::int64_t grid_z = 0;
    records::PlanSegmentOrientation orientation = records::PlanSegmentOrientation::Horizontal;
    std::string_view kind = "wall";  // 'wall' or 'door'; a window is a wall with `is_window`
    std::int64_t span = 1;
    std::string_view color;
    std::string_view negative_color;
    std::string_view positive_color;
    std::optional<std::string_view> label;
    bool is_window = false;
    std::optional<std::string_view> boundary_side;
    std::int64_t now = 0;  // created and updated
    // Where a door leads: another stored world, an internet address.
    std::optional<std::string_view> portal_target_room_id;
    std::optional<std::string_view> internet_target_url;
};
enum class TakenSegmentId { Fail, Keep };
// The one INSERT of a segment row. With TakenSegmentId::Keep a row already under the id stays and
// nothing is written. The engine's failure is answered as it is, so that each caller can name what a
// taken place means to it.
SqlResult<void> insert_segment_row(Connection& c, const NewSegmentRow& row,
                                   TakenSegmentId taken = TakenSegmentId::Fail);

// Copies, in one statement, every segment of the copied world into the new world under its copied id
// (VANTAREL_COPIED_SEGMENT_ID), at revision 1 and the copy's time; a portal into the copied world leads
// into the new one.
Result<void> copy_world_segments(Connection& c, const WorldRowsCopy& copy);

// Where every segment of world `room_id` lies, outer-wall faces included; with `near`, only the segments
// that run through the inside of one of those footprints.
Result<std::vector<rules::PlanSegmentPlacement>> read_world_placements(Connection& c, std::string_view room_id,
                                                                       std::span<const rules::FloorRect> near = {});

// Deletes the drawn segments of world `room_id` (outer-wall faces stay) and answers how many went.
Result<std::int64_t> delete_drawn_segments(Connection& c, std::string_view room_id);

// The columns a poster's anchor is checked by; none when there is no such segment.
struct SegmentAnchorRow {
    std::string id;
    std::string room_id;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    records::PlanSegmentOrientation orientation = records::PlanSegmentOrientation::Horizontal;
    std::optional<records::BoundaryWallSide> boundary_side;
    bool plain_wall_cell = false;  // kind 'wall', span 1, no window
};
Result<std::optional<SegmentAnchorRow>> read_segment_anchor(Connection& c, std::string_view id);

// The outer-wall face row `id` as stored, checked to be exactly the plain wall cell of `side` in world
// `world_id` at (grid_x, grid_z): anything else under this id is CorruptData. A missing row is a
// Database failure.
Result<void> check_boundary_segment_row(Connection& c, std::string_view id, std::string_view world_id,
                                        std::int32_t grid_x, std::int32_t grid_z, records::BoundaryWallSide side);

// The drawn plain wall cell (kind wall, span 1, no window) of the world at that place and orientation.
Result<std::optional<std::string>> find_drawn_wall_cell(Connection& c, std::string_view room_id,
                                                        records::PlanSegmentOrientation orientation,
                                                        std::int32_t grid_x, std::int32_t grid_z);

// The drawn plain wall cells on the grid line `line` of that orientation whose position along it lies
// within [from, to]: each id with that position.
struct WallCellAlong {
    std::string id;
    std::int64_t position = 0;
};
Result<std::vector<WallCellAlong>> list_drawn_wall_cells_along(Connection& c, std::string_view room_id,
                                                               records::PlanSegmentOrientation orientation,
                                                               std::int64_t line, std::int64_t from, std::int64_t to);

// The segment `id` with its face colours, window flag, destinations and outer-wall side; none when
// there is no such segment. A row that does not decode fails with the decoder's error.
Result<std::optional<records::PlanSegmentDto>> find_plan_segment(Connection& c, std::string_view id);

// The segment `id` read back after a change: it must exist (a missing row is a Database failure).
Result<records::PlanSegmentDto> read_changed_segment(Connection& c, std::string_view id);

// The drawn segments (outer-wall faces left out) of world `room_id` on one grid line: horizontal ones
// with grid_z = `line`, vertical ones with grid_x = `line`. In storage order.
Result<std::vector<records::PlanSegmentDto>> read_drawn_line(Connection& c, std::string_view room_id,
                                                             records::PlanSegmentOrientation orientation,
                                                             std::int32_t line);
// Every segment of world `room_id`, in storage order.
Result<std::vector<records::PlanSegmentDto>> read_world_segments(Connection& c, std::string_view room_id);

// Where the drawn segments of world `room_id` lie (outer-wall faces never hold an edge of the drawing).
Result<std::vector<rules::PlanSegmentPlacement>> read_drawn_placements(Connection& c, std::string_view room_id);
// Where every segment of world `room_id` but `except_id` lies.
Result<std::vector<rules::PlanSegmentPlacement>> read_other_placements(Connection& c, std::string_view room_id,
                                                                       std::string_view except_id);

// Inserts new wall sections (kind wall, span 1, revision 1, `color` on all three colour columns).
// PlanElementOccupied when a section's place is already taken.
Result<void> insert_drawn_walls(Connection& c, std::span<const records::PlanSegmentDto> walls);

// Inserts a whole segment as planned for a new world: kind (a window is a wall with its window flag
// set), span, face colours and label; revision 1, created and updated at `now`.
Result<void> insert_plan_segment(Connection& c, const records::PlanSegmentDto& segment, std::int64_t now);

// Moves the segment at `revision` to a new first vertex, raising its revision.
Result<void> move_plan_segment_to(Connection& c, std::string_view id, std::int32_t grid_x, std::int32_t grid_z,
                                  std::int64_t revision);

// A plain drawn wall section: kind wall, span 1, no window, no outer-wall side.
struct WallNeighbour {
    std::string id;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
};
// The plain wall section right beside `piece` on its line, the one on the positive side first.
Result<std::optional<WallNeighbour>> find_wall_neighbour(Connection& c, const records::PlanSegmentDto& piece);

// Makes the section `id` at `revision` a door two sections wide starting at (grid_x, grid_z): the
// neighbour's row goes and the door loses its label. RevisionConflict when either row moved on or went.
Result<void> make_door(Connection& c, std::string_view id, std::int64_t revision, std::string_view neighbour_id,
                       std::int32_t grid_x, std::int32_t grid_z);

// Sets or clears the window flag of the plain wall section `id` at `revision`.
Result<void> set_window_flag(Connection& c, std::string_view id, std::int64_t revision, bool window);

// What a segment is, read without decoding the whole row; a row whose world, kind or revision cannot
// be read is a Database failure.
struct SegmentState {
    std::string room_id;
    std::string kind;
    std::int64_t revision = 0;
    bool on_boundary = false;
};
Result<std::optional<SegmentState>> find_segment_state(Connection& c, std::string_view id);

// Writes the label of the door `id` at `revision`. RevisionConflict when no door row at that revision
// changed (the caller tells the reasons apart).
Result<void> update_door_label(Connection& c, std::string_view id, const std::optional<std::string>& label,
                               std::int64_t revision);

// Writes both destination columns of the segment `id` at `revision`: setting one clears the other.
Result<void> update_door_destination(Connection& c, std::string_view id,
                                     const std::optional<std::string>& target_room_id,
                                     const std::optional<std::string>& internet_target_url, std::int64_t revision);

// Writes the face colours given (a face without one keeps its colour) to each segment, raising its
// revision; a segment that is not there is passed over.
Result<void> paint_segment_faces(Connection& c, std::span<const std::string> ids,
                                 const std::optional<std::string>& negative_color,
                                 const std::optional<std::string>& positive_color);

// Erases the segment at `revision`: RevisionConflict when it moved on, PlanElementNotFound when it is gone.
Result<void> erase_plan_segment(Connection& c, std::string_view id, std::int64_t revision);

// Whether `id` is a door segment (kind door, span 2).
Result<bool> is_door_segment(Connection& c, std::string_view id);

// The `plan_lights` table: ceiling lights over the grid points of a world, one per point.
// How many lights hang in world `room_id`.
Result<std::int64_t> count_plan_lights(Connection& c, std::string_view room_id);

// The light `id`; none when there is no such light.
Result<std::optional<records::PlanLightDto>> find_plan_light(Connection& c, std::string_view id);

// Whether a light of world `room_id` other than `except_id` hangs over the point.
Result<bool> plan_light_at(Connection& c, std::string_view room_id, std::string_view except_id, std::int32_t grid_x,
                           std::int32_t grid_z);

// Inserts a new light (its revision is stored as 1), created and updated now or at `now`.
// PlanElementOccupied when one already hangs there.
Result<void> insert_plan_light(Connection& c, const records::PlanLightDto& light);
Result<void> insert_plan_light(Connection& c, const records::PlanLightDto& light, std::int64_t now);
// The same with the engine's failure as it is, for a caller that names a taken place itself.
SqlResult<void> insert_plan_light_row(Connection& c, const records::PlanLightDto& light, std::int64_t now);

// Moves the light at `revision` to the point, raising its revision. PlanElementOccupied when another
// light took the point meanwhile; RevisionConflict when the light moved on or went.
Result<void> move_plan_light_to(Connection& c, std::string_view id, std::int32_t grid_x, std::int32_t grid_z,
                                std::int64_t revision);

// Erases the light at `revision`: RevisionConflict when it moved on, PlanElementNotFound when it is gone.
Result<void> erase_plan_light(Connection& c, std::string_view id, std::int64_t revision);

// Copies every light of the copied world into the new world at revision 1, created and updated at the
// copy's time, each taking its copied row id.
Result<void> copy_world_plan_lights(Connection& c, const WorldRowsCopy& copy);

// The id and revision of every light of a world, bound to its one parameter, for a selection check.
inline constexpr std::string_view kWorldLightRevisions = "SELECT id, revision FROM plan_lights WHERE room_id = ?";

// Removes every light of the world; answers how many went.
Result<std::int64_t> remove_world_plan_lights(Connection& c, std::string_view room_id);

// The `floor_lines` table: straight coloured lines painted between two grid points of a world.
// Inserts a new line (its revision is stored as 1), created and updated now or at `now`.
Result<void> insert_floor_line(Connection& c, const records::FloorLineDto& line);
Result<void> insert_floor_line(Connection& c, const records::FloorLineDto& line, std::int64_t now);

// Erases the line at `revision`: RevisionConflict when it moved on, PlanElementNotFound when it is gone.
Result<void> erase_floor_line(Connection& c, std::string_view id, std::int64_t revision);

// Copies every floor line of the copied world into the new world at revision 1, created and updated at
// the copy's time, each taking its copied row id.
Result<void> copy_world_floor_lines(Connection& c, const WorldRowsCopy& copy);

// The id and revision of every line of a world, bound to its one parameter, for a selection check.
inline constexpr std::string_view kWorldFloorLineRevisions = "SELECT id, revision FROM floor_lines WHERE room_id = ?";

// Removes every line of the world; answers how many went.
Result<std::int64_t> remove_world_floor_lines(Connection& c, std::string_view room_id);

// The `door_locks` table. A lock keeps its answer twice, never in the clear: as an Argon2id key against
// which typed answers are tested, and encrypted under the master key. The lock record read back carries
// the question, the side, the unlock time and the revision only.
struct DoorLockRow {
    std::string segment_id;
    records::DoorSide locked_side = records::DoorSide::Negative;
    std::string question;
    crypto::DoorAnswerHash hashed;
    crypto::EncryptedDoorAnswer encrypted;
    std::int32_t timeout_seconds = 0;
};

// Creates the lock of the door or replaces everything of it but its creation time, raising its
// revision, and answers the lock as stored.
Result<records::DoorLockDto> upsert_door_lock(Connection& c, const DoorLockRow& lock);

// Deletes the lock of the door; false when it had none.
Result<bool> delete_door_lock(Connection& c, std::string_view segment_id);

// The stored salt and key of the door's answer; none when the door has no lock.
struct StoredAnswerHash {
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> hash;
};
Result<std::optional<StoredAnswerHash>> find_door_answer_hash(Connection& c, std::string_view segment_id);

// The door's answer as encrypted under the master key.
struct SealedDoorAnswer {
    std::string segment_id;
    std::vector<std::uint8_t> ciphertext_and_tag;
    std::vector<std::uint8_t> nonce;
};
Result<std::optional<SealedDoorAnswer>> find_sealed_door_answer(Connection& c, std::string_view segment_id);
// Every lock's sealed answer, by segment id.
Result<std::vector<SealedDoorAnswer>> read_sealed_door_answers(Connection& c);

// Stores a newly encrypted answer of the door's lock, raising its revision.
Result<void> reseal_door_answer(Connection& c, std::string_view segment_id, const crypto::EncryptedDoorAnswer& sealed);

}  // namespace vantarel::storage
