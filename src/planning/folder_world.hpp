#pragma once
// The plan of a world built from a folder tree: walled rooms for the top-level folders in lanes beside a
// central corridor, the loose top-level entries in a central hall at the south end, every position
// checked against the placement rules and the whole world proven walkable. The plan holds grid positions
// only; the writing step adds identifiers and stores it.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "error/result.hpp"
#include "planning/folder_scan.hpp"
#include "planning/room_layout.hpp"

namespace vantarel::planning {

using records::PlanSegmentKind;
using records::PlanSegmentOrientation;

struct PlannedBox {
    std::string color;
    std::uint64_t entry = 0;
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation_quarter_turns = 0;
    BoxSize size = BoxSize::Normal;
    friend bool operator==(const PlannedBox&, const PlannedBox&) = default;
};

struct PlannedSegment {
    std::string color;
    std::string negative_color;
    std::string positive_color;
    std::optional<std::string> label;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    std::int32_t span = 1;
    PlanSegmentOrientation orientation = PlanSegmentOrientation::Horizontal;
    PlanSegmentKind kind = PlanSegmentKind::Wall;
    friend bool operator==(const PlannedSegment&, const PlannedSegment&) = default;
};

struct PlannedFloorLine {
    std::string color;
    std::int32_t start_grid_x = 0;
    std::int32_t start_grid_z = 0;
    std::int32_t end_grid_x = 0;
    std::int32_t end_grid_z = 0;
    friend bool operator==(const PlannedFloorLine&, const PlannedFloorLine&) = default;
};

struct PlannedRoom {
    Cell door_cell;
    Cell centre;
    std::int32_t area = 0;
    friend bool operator==(const PlannedRoom&, const PlannedRoom&) = default;
};

struct PlannedFolderWorld {
    std::vector<PlannedBox> boxes;
    std::vector<CabinetSlot> cabinets;
    std::vector<PlannedSegment> segments;
    std::vector<PlannedFloorLine> floor_lines;
    std::vector<Cell> lights;
    std::vector<PlannedRoom> rooms;
    double entry_x = 0;
    double entry_z = 0;
    double entry_yaw = 0;
    std::uint64_t room_count = 0;
    std::uint64_t hall_folder_count = 0;
    std::int32_t grid_width = 0;
    std::int32_t grid_depth = 0;
    std::int32_t landing_grid_x = 0;
    std::int32_t landing_grid_z = 0;
    friend bool operator==(const PlannedFolderWorld&, const PlannedFolderWorld&) = default;
};

// Fixed surfaces every folder world gets when it is written.
inline constexpr std::string_view kFolderWorldCeilingColor = "#DCECF8";
inline constexpr std::string_view kFolderWorldFloorColor = "#DDEFD8";
inline constexpr std::string_view kFolderWorldNorthWallColor = "#9A5B38";
inline constexpr std::string_view kFolderWorldSouthWallColor = "#C87532";
inline constexpr std::string_view kFolderWorldWestWallColor = "#7B4A2E";
inline constexpr std::string_view kFolderWorldEastWallColor = "#D99045";
inline constexpr std::string_view kFloorLineColor = "#2563EB";
inline constexpr std::int32_t kMaxFolderRooms = 234;
inline constexpr std::int32_t kMaxHallCabinets = 78;

PlannedSegment plan_wall_piece(std::int32_t x, std::int32_t z, PlanSegmentOrientation orientation,
                               const std::string& negative, const std::string& positive);
PlannedSegment plan_folder_door(std::int32_t x, std::int32_t z, const std::string& folder_name,
                                const std::string& negative, const std::string& positive);
void plan_floor_line(std::vector<PlannedFloorLine>& lines, Cell a, Cell b);

// Shared, thread-safe memory of results that depend only on their inputs (room sizes per entry-size
// sequence). Optional: a planner without one makes its own for the call.
class HallFailureMemo {
public:
    // Whether a hall of this width, depth and cabinet count is known to fail for floor boxes of these
    // sizes (one character per box, in order).
    bool known_to_fail(std::int32_t width, std::int32_t depth, std::size_t cabinets, const std::string& floor_sizes);
    // A failure at the last of these floor sizes (empty: whatever the floor boxes are).
    void remember(std::int32_t width, std::int32_t depth, std::size_t cabinets, std::string failing_prefix);

private:
    std::mutex mutex_;
    std::map<std::tuple<std::int32_t, std::int32_t, std::size_t>, std::vector<std::string>> failing_;
};

class PlanningCache {
public:
    RoomSizeSearch room_sizes;
    HallFailureMemo hall_failures;
};

// The smallest world (area, then depth, then width) over every width from 26 to 200, with the folders
// in `hall_folders` (indices into tree.rooms) shown in the hall; nothing when no width gives a world.
std::optional<PlannedFolderWorld> search_world_size(const ScannedFolderTree& tree, std::int64_t now,
                                                    const std::vector<bool>& hall_folders, PlanningCache& cache);

Result<PlannedFolderWorld> plan_folder_world(const ScannedFolderTree& tree, std::int64_t now);
Result<PlannedFolderWorld> plan_folder_world(const ScannedFolderTree& tree, std::int64_t now, PlanningCache& cache);

// FolderWorldTooLarge unless, from the arrival cell, every room door, every cabinet access cell and a
// neighbour of every loose box can be reached on foot.
Result<void> check_folder_world_reachable(const PlannedFolderWorld& world);

}  // namespace vantarel::planning
