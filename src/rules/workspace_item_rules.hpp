#pragma once
// The checks every workspace-session command shares: texts, references, relative paths, viewer states
// by item kind, the wall-screen transform and its cells on the floor grid, the footprint a screen needs
// free, and the open-item limits. Pure functions; every refusal is InvalidWorkspaceItem unless noted.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/commands/workspace_session.hpp"
#include "rules/footprint.hpp"

namespace vantarel::rules {

using records::WorkspaceItemKind;
using records::workspace::WorkspaceTransformDto;
using records::workspace::WorkspaceViewerState;

inline constexpr std::size_t kMaxTitleScalars = 120;
inline constexpr std::size_t kMaxContentTypeScalars = 80;
inline constexpr std::size_t kMaxReferenceBytes = 256;
inline constexpr std::int64_t kMaxOpenItemsCeiling = 64;

// Any usual written form of a UUID (32 digits, hyphenated, braced, "urn:uuid:"), digits of either case.
bool parses_as_uuid(std::string_view text);
Result<void> require_uuid_text(std::string_view text);

// 1 to `max_scalars` Unicode scalar values, none of them a control character.
Result<void> validate_display_text(std::string_view text, std::size_t max_scalars);
// Absent passes; else 1 to 256 bytes, no control character, no "/" or "\".
Result<void> validate_reference_text(const std::optional<std::string>& text);
// Plain name components only: not empty, no root, no "..", no leading ".", no NUL. Repeated and trailing
// separators and interior "." components are dropped. Answers the path with those dropped.
Result<std::string> validate_relative_path(std::string_view path);
// The variant belongs to the kind and its members lie in their ranges.
Result<void> validate_viewer_state_for_kind(WorkspaceItemKind kind, const WorkspaceViewerState& state);
// The wall-screen transform's compact text for `transform_json`, or none for no transform.
Result<std::optional<std::string>> checked_workspace_transform(const std::optional<WorkspaceTransformDto>& transform);
Result<void> validate_workspace_item_input(const records::WorkspaceItemCreateInput& input);

// A screen's cell (smallest x and z of its footprint) and quarter turns.
struct ScreenCell {
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    std::int32_t quarter_turns = 0;
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// The cell of a stored screen transform in a room `width` x `depth` cells.
Result<ScreenCell> workspace_screen_cell(const WorkspaceTransformDto& transform, std::int32_t width,
                                         std::int32_t depth);
// The screen transform standing on that cell: the inverse of workspace_screen_cell.
WorkspaceTransformDto screen_transform_for_cell(const ScreenCell& cell, std::int32_t width, std::int32_t depth);

// What stands in a world that a screen must keep clear of.
struct ScreenObstacles {
    std::span<const BoxPlacement> boxes;
    std::span<const records::StorageContainerDto> containers;
    std::span<const ScreenCell> screens;
    std::span<const PlanSegmentPlacement> segments;
};

// Room bounds (InvalidPosition), then boxes, storage containers and other screens (PositionOccupied),
// then wall segments strictly inside the footprint (PlanIntersectsBox); the first hit decides.
Result<void> check_workspace_screen_footprint(const ScreenCell& cell, std::int32_t width, std::int32_t depth,
                                              const ScreenObstacles& obstacles);

// How many items of a kind one world may hold; image and svg share their limit.
std::int64_t workspace_kind_limit(WorkspaceItemKind kind);

}  // namespace vantarel::rules
