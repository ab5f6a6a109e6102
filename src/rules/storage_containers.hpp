#pragma once
// What moving and filling a storage container decides on its own: the container's floor area, where
// a carried box lands when its container moves or turns, where a new container for a set of tidied
// boxes goes, and how those boxes are laid out inside it. Pure functions; equal inputs give equal
// answers, ties included.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "rules/footprint.hpp"

namespace vantarel::rules {

// Cells along x and along z.
struct ContainerFootprint {
    std::int32_t width = 0;
    std::int32_t depth = 0;
    friend bool operator==(const ContainerFootprint&, const ContainerFootprint&) = default;
};

// Storage box 4 x 4 at any rotation; cabinet 4 x 1, or 1 x 4 at an odd rotation.
ContainerFootprint container_footprint(StorageContainerKind kind, std::int32_t rotation_quarter_turns);

// Where a box held by `before` stands once the container is `after`: it keeps its level and its place
// relative to the container, turning rigidly with it about the minimum corner by the difference of the
// two rotations.
BoxPlacement carry_held_box(const StorageContainerDto& before, const StorageContainerDto& after,
                            const BoxPlacement& box);

// A box chosen for tidying.
struct TidiedBox {
    std::string id;
    BoxPlacement placement;
};

// The mean cell of the boxes, each coordinate truncated toward zero; (0, 0) for none.
Cell tidying_target(std::span<const TidiedBox> boxes);

// Bigger footprints first, then taller boxes, then greater ids (byte order, a prefix counting smaller).
// Equal keys keep their given order.
std::vector<TidiedBox> tidying_order(std::span<const TidiedBox> boxes);

// The floor that stays while boxes are tidied away: what the new container may not cover.
struct TidyingFloor {
    RoomSize room;
    std::span<const BoxPlacement> staying;
    std::span<const PlanSegmentPlacement> segments;
    std::span<const StorageContainerDto> containers;
};

// The first cell, nearest the target in the free-cell search order, and rotation (0 for a storage box,
// 0 then 1 for a cabinet) where `container` (its position and rotation replaced) passes the container
// placement rule; none when no cell does.
std::optional<StorageContainerDto> find_container_position(const StorageContainerDto& container,
                                                           const TidyingFloor& floor, Cell target);

// The boxes, in the order given, placed inside the new container: a cabinet fills its four cells level
// by level; a storage box puts each box at the first free place in rows of increasing z, each row by
// increasing x. Every box keeps its size and rotation. CleanupCapacityExceeded when one does not fit.
Result<std::vector<BoxPlacement>> lay_out_in_container(const StorageContainerDto& container,
                                                       std::span<const TidiedBox> ordered, const TidyingFloor& floor);

}  // namespace vantarel::rules
