#pragma once
// Worlds and segments laid out by hand for the surface commands, the undo entry they leave, and the
// error records they answer with.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "storage/database/database.hpp"
#include "support/command_test_support.hpp"

namespace vantarel::testing {

// The records the interface receives for the refusals of these commands.
inline constexpr std::string_view kPlanElementNotFound =
    R"({"code":"not_found","message":"This floor-plan element no longer exists.","retryable":false})";
inline constexpr std::string_view kWorldNotFound =
    R"({"code":"not_found","message":"This object no longer exists.","retryable":false})";
inline constexpr std::string_view kInvalidColor =
    R"({"code":"validation","message":"Use a color in the format #RRGGBB.","retryable":false})";
inline constexpr std::string_view kRevisionConflict =
    R"({"code":"conflict","message":"This item changed in the meantime. Try again.","retryable":true})";
inline constexpr std::string_view kInvalidDoor =
    R"({"code":"validation","message":"This item is not a door.","retryable":false})";
inline constexpr std::string_view kInvalidDoorSettings =
    R"({"code":"validation","message":"Check the room name, question, code, and unlock time.","retryable":false})";
inline constexpr std::string_view kInvalidPortalTarget =
    R"({"code":"validation","message":"Choose another existing world as the portal destination.","retryable":false})";
inline constexpr std::string_view kInvalidInternetWorldUrl =
    R"({"code":"validation","message":"Use a public HTTPS internet-world URL without credentials, a fragment, localhost, or an IP-literal host.","retryable":false})";
inline constexpr std::string_view kCorruptData =
    R"({"code":"unsupported","message":"The local Vantarel data cannot be read safely.","retryable":false})";

// One segment drawn by hand; stored with the schema's default colours (#98A497) and revision 1.
struct DrawnSegment {
    DrawnSegment(std::string id_, int x_, int z_, char orientation_ = 'h', std::string kind_ = "wall", int span_ = 1,
                 std::optional<std::string> boundary_side_ = std::nullopt)
        : id(std::move(id_)),
          x(x_),
          z(z_),
          orientation(orientation_),
          kind(std::move(kind_)),
          span(span_),
          boundary_side(std::move(boundary_side_)) {}
    std::string id;
    int x;
    int z;
    char orientation;  // 'h' horizontal, 'v' vertical
    std::string kind;  // "wall", "door" or "window" (a wall with is_window set)
    int span;
    std::optional<std::string> boundary_side;
};

class SurfaceTest : public CommandTest {
protected:
    // A world of its own, without anything drawn in it.
    void add_world(const std::string& id, int width = 20, int depth = 20) {
        exec("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES ('" + id +
             "', 'World " + id + "', 9, " + std::to_string(width) + ", " + std::to_string(depth) + ", 1, 1)");
    }

    void draw(const std::string& world, const DrawnSegment& s) {
        const bool window = s.kind == "window";
        exec(
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, is_window, "
            "boundary_side, created_at, updated_at) VALUES ('" +
            s.id + "', '" + world + "', " + std::to_string(s.x) + ", " + std::to_string(s.z) + ", '" +
            (s.orientation == 'h' ? "horizontal" : "vertical") + "', '" + (window ? "wall" : s.kind) + "', " +
            std::to_string(s.span) + ", " + (window ? "1" : "0") + ", " +
            (s.boundary_side ? "'" + *s.boundary_side + "'" : "NULL") + ", 1, 1)");
    }
};

inline std::string json_text(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace vantarel::testing
