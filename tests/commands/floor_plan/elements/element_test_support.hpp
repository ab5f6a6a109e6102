#pragma once
// The worlds and helpers of the floor-plan tests, with the refusals that doors, windows, ceiling lights
// and floor lines add, and a way to check the ids the core makes for new elements.

#include <gtest/gtest.h>

#include <string>

#include "commands/floor_plan/segments/segment_test_fixture.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands::testing {

inline constexpr const char* kDoorNeedsAdjacentWall =
    R"({"code":"validation","message":"A door requires two adjacent wall sections.","retryable":false})";
inline constexpr const char* kInvalidWindow =
    R"({"code":"validation","message":"Only an individual wall section can be converted into a window.","retryable":false})";
inline constexpr const char* kLightLimitReached =
    R"({"code":"conflict","message":"This world already has the maximum of 14 ceiling lights.","retryable":false})";
inline constexpr const char* kCorruptData =
    R"({"code":"unsupported","message":"The local Vantarel data cannot be read safely.","retryable":false})";
inline constexpr const char* kInvalidColor =
    R"({"code":"validation","message":"Use a color in the format #RRGGBB.","retryable":false})";

inline std::string id_revision_args(const std::string& id, long long revision) {
    return R"({"id":")" + id + R"(","revision":)" + std::to_string(revision) + "}";
}

class ElementCommandTest : public SegmentCommandTest {
protected:
    // The answer with the new element's id, which must be a fresh time-ordered UUID, put as "NEW".
    std::string answer_with_new_id(const std::string& command, const std::string& arguments, std::string* id_out) {
        std::string json = answer(command, arguments);
        const std::string key = R"("id":")";
        const auto start = json.find(key);
        if (start == std::string::npos) {
            ADD_FAILURE() << "no id in " << json;
            return json;
        }
        const auto end = json.find('"', start + key.size());
        const std::string id = json.substr(start + key.size(), end - start - key.size());
        auto parsed = util::Uuid::parse_canonical(id);
        EXPECT_TRUE(parsed && id[14] == '7') << id;  // a time-ordered identifier (version 7)
        if (id_out) *id_out = id;
        return json.replace(start + key.size(), id.size(), "NEW");
    }
    void light(const std::string& id, int x, int z, const std::string& room = "room", int revision = 1) {
        exec("INSERT INTO plan_lights (id, room_id, grid_x, grid_z, revision, created_at, updated_at) VALUES ('" + id +
             "', '" + room + "', " + std::to_string(x) + ", " + std::to_string(z) + ", " + std::to_string(revision) +
             ", 1, 1)");
    }
    void floor_line(const std::string& id, int revision = 1) {
        exec(
            "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, revision, "
            "created_at, updated_at) VALUES ('" +
            id + "', 'room', 1, 1, 4, 4, '#A1B2C3', " + std::to_string(revision) + ", 1, 1)");
    }
};

}  // namespace vantarel::commands::testing
