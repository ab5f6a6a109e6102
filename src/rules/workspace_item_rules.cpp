/*
 * Validates the parts of a workspace item and converts a screen between its stored transform and
 * the grid cells it covers. validate_workspace_item_input runs the single checks in turn and stops
 * at the first failure. workspace_screen_cell and screen_transform_for_cell are inverses and must
 * be changed together; the cell they share is what check_workspace_screen_footprint tests against
 * the room and its obstacles.
 */
#include "rules/workspace_item_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <variant>

#include "json/parse.hpp"
#include "rules/workspace_transform.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::rules {
namespace {

using namespace records::workspace;

// Absorbs floating-point rounding when a cell or a turn is worked back from a transform.
constexpr double kWholeTolerance = 1e-6;
constexpr double kHalfPi = 1.5707963267948966;
constexpr std::uint32_t kMaxSelection = 1'048'576;
constexpr double kMaxVideoSeconds = 604'800;
constexpr std::size_t kMaxLayoutBytes = 4096;

Result<void> invalid() { return fail(ErrorKind::InvalidWorkspaceItem); }

// A closed range that also refuses NaN and the infinities.
bool within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

// There is no default case, so a compiler that checks enum switches can point out a new kind. The
// final return covers a value outside the enum.
bool suits(WorkspaceItemKind kind, const ViewerStateVariant& state) {
    switch (kind) {
    case WorkspaceItemKind::Text: return std::holds_alternative<TextViewerState>(state);
    case WorkspaceItemKind::Pdf: return std::holds_alternative<PdfViewerState>(state);
    case WorkspaceItemKind::Image:
    case WorkspaceItemKind::Svg: return std::holds_alternative<ImageViewerState>(state);
    case WorkspaceItemKind::LocalVideo: return std::holds_alternative<LocalVideoViewerState>(state);
    case WorkspaceItemKind::Youtube: return std::holds_alternative<YoutubeViewerState>(state);
    case WorkspaceItemKind::Terminal: return std::holds_alternative<TerminalViewerState>(state);
    case WorkspaceItemKind::NativeApp: return std::holds_alternative<NativeAppViewerState>(state);
    case WorkspaceItemKind::ExpandedFolder: return std::holds_alternative<ExpandedFolderViewerState>(state);
    }
    return false;
}

// An absent selection end counts as 0 and so passes. The scroll ratio needs within because NaN
// must be refused; the integer members can be compared directly.
bool members_in_range(const TextViewerState& s) {
    return (s.view_mode == "source" || s.view_mode == "preview") && within(s.scroll_ratio, 0, 1) &&
           s.zoom_percent >= 75 && s.zoom_percent <= 200 && s.selection_start.value_or(0) <= kMaxSelection &&
           s.selection_end.value_or(0) <= kMaxSelection;
}
bool members_in_range(const PdfViewerState& s) {
    return s.page >= 1 && s.page <= 4096 && within(s.scroll_ratio, 0, 1) && s.zoom_percent >= 25 &&
           s.zoom_percent <= 400;
}
bool members_in_range(const ImageViewerState& s) { return within(s.zoom, 0.1, 32); }
bool members_in_range(const LocalVideoViewerState& s) {
    return within(s.position_seconds, 0, kMaxVideoSeconds) && within(s.volume, 0, 1);
}
bool members_in_range(const YoutubeViewerState& s) {
    return !s.position_seconds || within(*s.position_seconds, 0, kMaxVideoSeconds);
}
// Nothing to check, but the overload is needed: std::visit compiles only if each alternative has
// one.
bool members_in_range(const TerminalViewerState&) { return true; }
bool members_in_range(const NativeAppViewerState&) { return true; }
bool members_in_range(const ExpandedFolderViewerState& s) {
    if (s.page > 100'000 || !validate_reference_text(s.directory_ref)) return false;
    if (!s.layout_json) return true;
    // The size is tested first, so that no more than 4096 bytes are ever parsed. The layout only
    // has to be well-formed JSON; its content is not examined.
    return s.layout_json->size() <= kMaxLayoutBytes && json::parse(*s.layout_json).has_value();
}

// The nearest integer to v when v lies within the tolerance of one and fits 32 bits.
std::optional<std::int32_t> whole(double v) {
    const double r = std::round(v);
    // 2.0000004 gives 2, while 2.01 gives nothing.
    if (!std::isfinite(v) || std::fabs(v - r) > kWholeTolerance) return std::nullopt;
    // Converting a double outside the 32-bit range to an integer is undefined behaviour, so the
    // value is clamped first: 3e9 comes out as 2147483647.
    const double clamped = std::clamp(r, double(std::numeric_limits<std::int32_t>::min()),
                                      double(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(clamped);
}

// A screen covers five cells in a row, along x at even turns and along z at odd ones, with the
// cell as the minimum corner.
FloorRect screen_rect(const ScreenCell& c) {
    const bool odd = c.quarter_turns % 2 != 0;
    return {c.grid_x, c.grid_z, odd ? 1 : 5, odd ? 5 : 1};
}

}  // namespace

bool parses_as_uuid(std::string_view text) { return util::Uuid::parse(text).has_value(); }

Result<void> require_uuid_text(std::string_view text) {
    if (!parses_as_uuid(text)) return invalid();
    return {};
}

// Counts Unicode scalars, not bytes, and does not trim, so spaces at the ends count towards the
// limit. Malformed UTF-8 is refused by the decoding itself.
Result<void> validate_display_text(std::string_view text, std::size_t max_scalars) {
    auto scalars = util::decode_utf8(text);
    if (!scalars || scalars->empty() || scalars->size() > max_scalars) return invalid();
    if (std::any_of(scalars->begin(), scalars->end(), util::is_control_character)) return invalid();
    return {};
}

// Absent is valid but present and empty is not. The limit here is in bytes, and both kinds of
// slash are refused so that a reference remains a single name.
Result<void> validate_reference_text(const std::optional<std::string>& text) {
    if (!text) return {};
    if (text->empty() || text->size() > kMaxReferenceBytes || !util::is_valid_utf8(*text) ||
        util::contains_control_character(*text) || text->find_first_of("/\\") != std::string::npos)
        return invalid();
    return {};
}

// Rebuilds the path from its components, dropping empty ones and inner dots: "a//b/./c/" becomes
// "a/b/c". A ".." is refused wherever it stands, not resolved, and a leading "." is refused too,
// so "./a" fails.
Result<std::string> validate_relative_path(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos)
        return Unexpected(CoreError(ErrorKind::InvalidWorkspaceItem));
    std::string out;
    bool first = true;
    std::size_t start = 0;
    // The bound includes path.size() because a trailing slash leaves start exactly there. substr
    // then yields an empty component, which is skipped, and start moves past the end.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        if (component == "..") return Unexpected(CoreError(ErrorKind::InvalidWorkspaceItem));
        if (component == ".") {
            if (first) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceItem));
            continue;
        }
        first = false;
        if (!out.empty()) out += '/';
        out += component;
    }
    if (out.empty()) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceItem));
    return out;
}

Result<void> validate_viewer_state_for_kind(WorkspaceItemKind kind, const WorkspaceViewerState& state) {
    // Range checks alone are not enough: a state can be in range and still belong to another kind
    // of viewer.
    if (!suits(kind, state.state)) return invalid();
    if (!std::visit([](const auto& s) { return members_in_range(s); }, state.state)) return invalid();
    return {};
}

// Validates before writing the text form. An absent transform gives an absent text, which is a
// success and not an error.
Result<std::optional<std::string>> checked_workspace_transform(const std::optional<WorkspaceTransformDto>& transform) {
    VANTAREL_TRY(validate_workspace_transform(transform));
    if (!transform) return std::optional<std::string>();
    auto text = transform_to_text(*transform);
    if (!text) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceItem));
    return std::optional<std::string>(std::move(*text));
}

Result<void> validate_workspace_item_input(const records::WorkspaceItemCreateInput& input) {
    VANTAREL_TRY(require_uuid_text(input.world_id));
    VANTAREL_TRY(require_uuid_text(input.object_id));
    VANTAREL_TRY(validate_display_text(input.title, kMaxTitleScalars));
    VANTAREL_TRY(validate_display_text(input.content_type, kMaxContentTypeScalars));
    VANTAREL_TRY(validate_reference_text(input.source_ref));
    VANTAREL_TRY(validate_workspace_transform(input.transform));
    return validate_viewer_state_for_kind(input.item_kind, input.viewer_state);
}

Result<ScreenCell> workspace_screen_cell(const WorkspaceTransformDto& t, std::int32_t width, std::int32_t depth) {
    VANTAREL_TRY(validate_workspace_transform(t));
    const double quotient = t.rotation_y / kHalfPi;
    const auto k = whole(quotient);
    // Turns are not wrapped: a negative angle or a full turn is refused, though it would look the
    // same as one from 0 to 3.
    if (!k || *k < 0 || *k > 3) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceItem));
    const bool odd = *k % 2 != 0;
    // The transform holds the screen's centre relative to the room's centre, so half the room is
    // added and half the screen taken away. In a room 10 wide and 8 deep, x = -0.5 and z = -0.5
    // without a turn give cell (-0.5 + 5 - 2.5, -0.5 + 4 - 0.5) = (2, 3).
    const auto x = whole(t.x + width / 2.0 - (odd ? 0.5 : 2.5));
    const auto z = whole(t.z + depth / 2.0 - (odd ? 2.5 : 0.5));
    if (!x || !z) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceItem));
    return ScreenCell{*x, *z, *k};
}

// The cell is not checked against the room here. Cell (2, 3) at one turn in a 10 x 8 room gives x
// = 2 + 0.5 - 5 = -2.5 and z = 3 + 2.5 - 4 = 1.5.
WorkspaceTransformDto screen_transform_for_cell(const ScreenCell& cell, std::int32_t width, std::int32_t depth) {
    const bool odd = cell.quarter_turns % 2 != 0;
    WorkspaceTransformDto t;
    t.x = cell.grid_x + (odd ? 0.5 : 2.5) - width * 0.5;
    // Half of the height 3.55 set below, so the two values have to change together. The width 4.9
    // stays just under the five cells covered.
    t.y = 1.775;
    t.z = cell.grid_z + (odd ? 2.5 : 0.5) - depth * 0.5;
    t.rotation_y = cell.quarter_turns * kHalfPi;
    t.width = 4.9;
    t.height = 3.55;
    return t;
}

// The order decides which error is reported: leaving the room comes before an occupied cell, and
// that before a crossing wall. When an existing screen is moved, the caller must leave it out of
// the obstacles, or it would collide with its own old place.
Result<void> check_workspace_screen_footprint(const ScreenCell& cell, std::int32_t width, std::int32_t depth,
                                              const ScreenObstacles& obstacles) {
    const FloorRect r = screen_rect(cell);
    if (r.x < 0 || r.z < 0 || r.x + r.width > width || r.z + r.depth > depth) return fail(ErrorKind::InvalidPosition);
    for (const auto& box : obstacles.boxes)
        if (box_rect(box).overlaps(r)) return fail(ErrorKind::PositionOccupied);
    for (const auto& container : obstacles.containers)
        if (container_rect(container).overlaps(r)) return fail(ErrorKind::PositionOccupied);
    for (const auto& screen : obstacles.screens)
        if (screen_rect(screen).overlaps(r)) return fail(ErrorKind::PositionOccupied);
    for (const auto& segment : obstacles.segments)
        if (segment_crosses(segment, r)) return fail(ErrorKind::PlanIntersectsBox);
    return {};
}

std::int64_t workspace_kind_limit(WorkspaceItemKind kind) {
    switch (kind) {
    case WorkspaceItemKind::Text: return 16;
    case WorkspaceItemKind::Image:
    case WorkspaceItemKind::Svg: return 24;
    case WorkspaceItemKind::Youtube: return 4;
    // Covers the remaining kinds, and a kind added later gets 8 without any warning.
    default: return 8;
    }
}

}  // namespace vantarel::rules
