#pragma once
// Where each entry of a folder goes inside its walled room (or in the central hall), and how large the
// room must be. Small ("normal") entries go into wall cabinets once there are enough of them; every other
// entry stands on the floor next to a walkway. Room-local coordinates: (0, 0) is the north-west cell.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "records/commands/floor_plan.hpp"
#include "records/enums.hpp"
#include "rules/footprint.hpp"

namespace vantarel::planning {

using records::BoxSize;
using rules::Cell;

enum class LayoutMode { FolderRoom, CentralHall };

struct CabinetSlot {
    std::array<Cell, 8> access_cells{};
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation_quarter_turns = 0;
    friend bool operator==(const CabinetSlot&, const CabinetSlot&) = default;
};

struct FolderRoomBox {
    std::size_t entry = 0;
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation_quarter_turns = 0;
    BoxSize size = BoxSize::Normal;
    friend bool operator==(const FolderRoomBox&, const FolderRoomBox&) = default;
};

struct FolderRoomLayout {
    std::vector<FolderRoomBox> boxes;
    std::vector<CabinetSlot> cabinets;
    std::size_t folder_index = 0;
    std::int32_t width = 0;
    std::int32_t depth = 0;
};

// One entry to lay out: its index in the scanned table and its box size.
struct LayoutEntry {
    std::size_t entry = 0;
    BoxSize size = BoxSize::Normal;
    friend bool operator==(const LayoutEntry&, const LayoutEntry&) = default;
};

// A set of room cells held as a bitmap; cells outside the room are never members.
class CellGrid {
public:
    CellGrid() = default;
    CellGrid(std::int32_t width, std::int32_t depth)
        : width_(width), depth_(depth), bits_(static_cast<std::size_t>(width) * static_cast<std::size_t>(depth)) {}
    bool inside(std::int64_t x, std::int64_t z) const { return x >= 0 && z >= 0 && x < width_ && z < depth_; }
    bool contains(std::int64_t x, std::int64_t z) const {
        return inside(x, z) && bits_[static_cast<std::size_t>(z * width_ + x)] != 0;
    }
    void insert(std::int64_t x, std::int64_t z) {
        if (inside(x, z)) bits_[static_cast<std::size_t>(z * width_ + x)] = 1;
    }
    std::int32_t width() const { return width_; }
    std::int32_t depth() const { return depth_; }

private:
    std::int32_t width_ = 0;
    std::int32_t depth_ = 0;
    std::vector<std::uint8_t> bits_;
};

// The cabinet of a slot as the container checks see it ("planned-cabinet-<number>").
records::StorageContainerDto planned_cabinet_record(const CabinetSlot& slot, std::size_t number);

std::vector<CabinetSlot> cabinet_wall_slots(std::int32_t width, std::int32_t depth, LayoutMode mode);
std::size_t cabinet_wall_slot_count(std::int32_t width, std::int32_t depth, LayoutMode mode);
std::array<Cell, 4> cabinet_footprint_cells(const CabinetSlot& slot);

// Whether a cell next to the rectangle's sides (corners excluded) is in the set.
bool footprint_ring_touches(const rules::FloorRect& rect, const CellGrid& cells);

// Boxes (cabinet boxes first) and chosen cabinets, or nothing when the entries do not fit.
std::optional<FolderRoomLayout> layout_folder_room(std::span<const LayoutEntry> entries, std::int32_t width,
                                                   std::int32_t depth, std::size_t cabinet_threshold,
                                                   const CellGrid& reserved, LayoutMode mode);

// Where a layout that yields nothing stopped: before any floor box (too few cabinet slots), or at the
// floor box with this position among the floor boxes. Floor boxes are placed one after another, so a
// list whose floor boxes start with the same sizes up to that point fails the same way.
struct LayoutFailure {
    bool before_floor_boxes = true;
    std::size_t floor_box = 0;
};

std::optional<FolderRoomLayout> layout_folder_room(std::span<const LayoutEntry> entries, std::int32_t width,
                                                   std::int32_t depth, std::size_t cabinet_threshold,
                                                   const CellGrid& reserved, LayoutMode mode, LayoutFailure& failure);

// The 3 x 4 block inside a folder room's door.
CellGrid door_reserved_cells(std::int32_t width, std::int32_t depth);

// The smallest room (area, then depth, then width) from 8 up to `largest_width` wide and 8 to 190 deep.
// Results depend only on the entries' sizes, so they are computed once per distinct size sequence and
// shared by every caller through this cache.
class RoomSizeSearch {
public:
    RoomSizeSearch();
    ~RoomSizeSearch();
    RoomSizeSearch(RoomSizeSearch&&) noexcept;
    RoomSizeSearch& operator=(RoomSizeSearch&&) noexcept;

    std::optional<FolderRoomLayout> search(std::span<const LayoutEntry> entries, std::size_t folder_index,
                                           std::int32_t largest_width);
    // The same search in two steps for callers that ask for one folder many times: intern() names the
    // folder's size sequence once, best() answers with the boxes' entries given as positions in the
    // entry list (consecutive duplicates removed) and no folder index. The layout stays owned here.
    std::size_t intern(std::span<const LayoutEntry> entries);
    const FolderRoomLayout* best(std::size_t id, std::int32_t largest_width);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantarel::planning
