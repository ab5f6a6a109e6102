#pragma once
// Storage boxes, cabinets and the boxes around them laid out by hand in the world "plain", the
// commands' arguments, and the error records the interface receives.

#include <string>
#include <string_view>
#include <vector>

#include "commands/boxes/placement/box_test_support.hpp"

namespace vantarel::testing {

inline constexpr std::string_view kPlanElementNotFound =
    R"({"code":"not_found","message":"This floor-plan element no longer exists.","retryable":false})";
inline constexpr std::string_view kCabinetOccupied =
    R"({"code":"conflict","message":"Empty this storage box or cabinet before removing it.","retryable":false})";
inline constexpr std::string_view kCleanupCapacityExceeded =
    R"({"code":"validation","message":"The selected objects do not fit in this new box or cabinet.","retryable":false})";
inline constexpr std::string_view kInvalidCleanupSelection =
    R"({"code":"validation","message":"Select only loose floor objects without anything stacked on top.","retryable":false})";
inline constexpr std::string_view kCleanupSpaceUnavailable =
    R"({"code":"conflict","message":"There is no safe clear floor area for the new box or cabinet.","retryable":false})";

class ContainerTest : public BoxTest {
protected:
    // Empties "plain" again between the cases of a table: no container, box or source, and with
    // `walls_too` no wall either.
    void clear_world(bool walls_too) {
        exec("DELETE FROM cabinets");
        exec("DELETE FROM boxes");
        exec("DELETE FROM folder_sources");
        if (walls_too) exec("DELETE FROM plan_segments WHERE room_id = 'plain'");
    }
    void resize_plain(int width, int depth) {
        exec("UPDATE rooms SET grid_width = " + std::to_string(width) + ", grid_depth = " + std::to_string(depth) +
             " WHERE id = 'plain'");
    }

    void add_door(const std::string& id, int x, int z, char orientation) {
        add_wall(id, x, z, orientation);
        exec("UPDATE plan_segments SET kind = 'door' WHERE id = '" + id + "'");
    }

    // "x,y,z r<rotation> v<revision>" of a box.
    std::string box_at(const std::string& id) {
        return one(
            "SELECT grid_x || ',' || grid_y || ',' || grid_z || ' r' || rotation_quarter_turns || ' v' || "
            "revision FROM boxes WHERE id = '" +
            id + "'");
    }
    // "x,z r<rotation> v<revision>" of a container, or "" when it is gone.
    std::string container_at(const std::string& id) {
        auto found = rows(
            "SELECT grid_x || ',' || grid_z || ' r' || rotation_quarter_turns || ' v' || revision "
            "FROM cabinets WHERE id = '" +
            id + "'");
        return found.empty() ? std::string() : found.front();
    }
    // Rows of the table in the world "plain" (the default world has contents of its own).
    std::string count(const std::string& table) {
        return one("SELECT COUNT(*) FROM " + table + " WHERE room_id = 'plain'");
    }
};

inline std::string id_revision(const std::string& id, long long revision = 1) {
    return "{\"id\":\"" + id + "\",\"revision\":" + std::to_string(revision) + "}";
}

}  // namespace vantarel::testing
