// Creating a world from the default-world template: what is stored and shown, the refusals, and a world
// that cannot be shown being taken back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "commands/worlds/switching/switch_test_support.hpp"
#include "platform/file_faults.hpp"
#include "platform/space_reserve.hpp"
#include "support/text_patterns.hpp"
#include "templates/default_template.hpp"

namespace vantarel::commands {
namespace {

using testing::q;

const std::string kDiskFull =
    testing::error_record("io", "There is not enough free disk space to finish this operation.");

std::string create_args(const std::string& name, const std::string& width, const std::string& depth) {
    return R"({"name":)" + q(name) + R"(,"gridWidth":)" + width + R"(,"gridDepth":)" + depth + "}";
}

class CreateWorldTest : public testing::WorldSwitchTest {
protected:
    templates::DefaultWorldTemplate world_template() {
        auto loaded = templates::load_default_world_template();
        EXPECT_TRUE(loaded);
        return loaded ? std::move(*loaded) : templates::DefaultWorldTemplate{};
    }
    // The folders in local-worlds, one for each world that has been shown.
    std::vector<std::string> local_world_folders() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(layout.managed_root / "local-worlds"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every table a new world writes, as counts: equal before and after a refused creation.
    std::string footprint() {
        std::string out;
        for (const char* table : {"rooms", "plan_segments", "floor_lines", "plan_lights", "cabinets", "boxes",
                                  "folder_sources", "portable_source_aliases", "portable_placement_aliases"})
            out += std::string(table) + "=" + count(table) + " ";
        return out;
    }
};

// Every size keeps the template's door, and no grid edge holds two sections (spans walked edge by edge).
TEST_F(CreateWorldTest, EverySizeKeepsTheDoorAndOneSectionPerEdge) {
    for (const std::string size : {"10", "37", "200"}) {
        SCOPED_TRACE(size);
        const std::string id = shown_world(ok("create_world", create_args("Size " + size, size, size)));
        EXPECT_NE(count("plan_segments", "room_id = '" + id + "' AND kind = 'door'"), "0");
        EXPECT_EQ(
            one("WITH RECURSIVE edge(id, x, z, o, k) AS (SELECT id, grid_x, grid_z, orientation, 1 FROM "
                "plan_segments WHERE room_id = '" +
                id +
                "' UNION ALL SELECT e.id, e.x + (e.o = 'horizontal'), "
                "e.z + (e.o = 'vertical'), e.o, e.k + 1 FROM edge e JOIN plan_segments s ON s.id = e.id "
                "WHERE e.k < s.span) SELECT COUNT(*) FROM (SELECT 1 FROM edge GROUP BY x, z, o HAVING COUNT(*) > 1)"),
            "0");
    }
}

TEST_F(CreateWorldTest, StoresTheFittedTemplateLastAndShowsIt) {
    const templates::DefaultWorldTemplate t = world_template();
    const auto& world = t.manifest.world;
    const std::string last_sort = one("SELECT MAX(sort_order) FROM rooms");
    const auto reply = ok("create_world", create_args("  Garden  ", "10", "12"));
    const std::string id = shown_world(reply);
    EXPECT_NE(id, home);
    expect_switched_to(id);
    EXPECT_EQ(undo_label(), "Create world");

    EXPECT_EQ(one("SELECT name, sort_order, grid_width, grid_depth, password_salt IS NULL AND password_hash IS NULL, "
                  "revision, created_at = updated_at FROM rooms WHERE id = '" +
                  id + "'"),
              "Garden|" + std::to_string(std::stoll(last_sort) + 1) + "|10|12|1|1|1");
    // The world is entered where it resumes (the arrival itself: ArrivesClearOfWallsAndBoxesFacingOpenFloor).
    EXPECT_EQ(
        one("SELECT entry_x = player_x AND entry_z = player_z AND entry_yaw = player_yaw FROM rooms WHERE id = '" + id +
            "'"),
        "1");
    // Plan rows are named after the world and the template element, all at revision 1.
    EXPECT_EQ(
        count("plan_segments", "room_id = '" + id + "' AND (id NOT LIKE '" + id + ":segment:%' OR revision <> 1)"),
        "0");
    EXPECT_EQ(count("plan_lights", "room_id = '" + id + "'"), std::to_string(world.lights.size()));
    EXPECT_EQ(count("cabinets", "room_id = '" + id + "'"), std::to_string(world.cabinets.size()));
    // Every placed template entry has its box in the new world, showing the source "My room" shows.
    std::size_t placed = 0;
    for (const auto& entry : t.manifest.sources) placed += entry.placement ? 1 : 0;
    EXPECT_EQ(count("boxes", "room_id = '" + id + "'"), std::to_string(placed));
    EXPECT_EQ(count("boxes b", "room_id = '" + id + "' AND NOT EXISTS (SELECT 1 FROM boxes h WHERE h.room_id = '" +
                                   home + "' AND h.folder_source_id = b.folder_source_id)"),
              "0");
    // The reply shows the new world with its own empty workspace session.
    EXPECT_EQ(reply.root().find("workspaceSession")->find("items")->as_array().size(), 0u);

    undo();
    EXPECT_EQ(count("rooms", "id = '" + id + "'"), "0");
    EXPECT_EQ(count("boxes", "room_id = '" + id + "'"), "0");
}

// The floor of a created world as the arrival meets it, read from what was stored: its walls as plan
// lines, its boxes as the rectangles of their cells, in grid coordinates.
struct StoredFloor {
    struct Line {
        bool horizontal;
        double line, start, end;
    };
    struct Rect {
        double min_x, min_z, max_x, max_z;
    };
    double width = 0, depth = 0;
    std::vector<Line> walls;
    std::vector<Rect> boxes;

    double clearance(double x, double z) const {
        double nearest = std::min({x, width - x, z, depth - z});
        for (const Line& l : walls) {
            const double along = l.horizontal ? x : z, across = l.horizontal ? z - l.line : x - l.line;
            nearest = std::min(nearest, std::hypot(std::max({l.start - along, along - l.end, 0.0}), across));
        }
        for (const Rect& r : boxes)
            nearest = std::min(nearest, std::hypot(std::max({r.min_x - x, x - r.max_x, 0.0}),
                                                   std::max({r.min_z - z, z - r.max_z, 0.0})));
        return nearest;
    }
    // How far a walk from (x, z) along `yaw` (0 faces -z) goes before it meets a wall, a box or the
    // boundary, up to `limit`: in steps of 1 cm.
    double open_ahead(double x, double z, double yaw, double limit) const {
        const double dx = -std::sin(yaw) * 0.01, dz = -std::cos(yaw) * 0.01;
        for (int step = 1; step <= limit * 100; ++step) {
            const double px = x + dx * (step - 1), pz = z + dz * (step - 1), qx = px + dx, qz = pz + dz;
            if (qx <= 0 || qz <= 0 || qx >= width || qz >= depth) return step / 100.0;
            for (const Rect& r : boxes)
                if (qx > r.min_x && qx < r.max_x && qz > r.min_z && qz < r.max_z) return step / 100.0;
            for (const Line& l : walls) {
                const double a = (l.horizontal ? pz : px) - l.line, b = (l.horizontal ? qz : qx) - l.line;
                const double at = l.horizontal ? px : pz;
                if (a * b <= 0 && a != b && at >= l.start && at <= l.end) return step / 100.0;
            }
        }
        return limit;
    }
};

// A created world is entered standing at least 1 m from every wall and box, after everything its opening
// places (the workspace's own box among them, when no world shows it yet), facing the quarter turn whose
// view runs free furthest, at least 3 m: the middle of the view and both sides of the walker.
TEST_F(CreateWorldTest, ArrivesInOpenFloorAtEverySizeWithAndWithoutTheWorkspaceBox) {
    struct Size {
        int width, depth;
    };
    const std::string workspace_source_is =
        "folder_source_id IN (SELECT id FROM folder_sources WHERE locator_native = "
        "(SELECT locator_native FROM folder_sources WHERE display_name = 'Vantarel'))";
    int made = 0;
    for (const bool workspace_box_placed : {false, true}) {
        for (const auto& [width, depth] :
             {Size{10, 10}, Size{10, 200}, Size{200, 10}, Size{12, 14}, Size{20, 10}, Size{26, 55}, Size{30, 20},
              Size{37, 37}, Size{55, 26}, Size{100, 50}, Size{150, 150}, Size{200, 200}}) {
            const std::string size = std::to_string(width) + "x" + std::to_string(depth);
            SCOPED_TRACE(size + (workspace_box_placed ? " with the workspace box placed on opening" : ""));
            // The workspace box removed from the world that shows it: the opening of the new world places it
            // again, in the new world.
            if (workspace_box_placed) {
                const std::string box = one("SELECT id || '|' || revision FROM boxes WHERE " + workspace_source_is);
                ok("remove_box_reference", R"({"id":")" + box.substr(0, box.find('|')) + R"(","revision":)" +
                                               box.substr(box.find('|') + 1) + "}");
            }
            const std::string id =
                shown_world(ok("create_world", create_args("Arrival " + std::to_string(++made), std::to_string(width),
                                                           std::to_string(depth))));
            EXPECT_EQ(count("boxes", "room_id = '" + id + "' AND " + workspace_source_is),
                      workspace_box_placed ? "1" : "0");
            StoredFloor floor{static_cast<double>(width), static_cast<double>(depth), {}, {}};
            for (const std::string& row :
                 rows("SELECT orientation = 'horizontal', CASE orientation WHEN 'horizontal' THEN grid_z ELSE grid_x "
                      "END, CASE orientation WHEN 'horizontal' THEN grid_x ELSE grid_z END, span FROM plan_segments "
                      "WHERE room_id = '" +
                      id + "'")) {
                int horizontal = 0, line = 0, start = 0, span = 0;
                ASSERT_EQ(std::sscanf(row.c_str(), "%d|%d|%d|%d", &horizontal, &line, &start, &span), 4) << row;
                floor.walls.push_back({horizontal == 1, double(line), double(start), double(start + span)});
            }
            for (const std::string& row :
                 rows("SELECT grid_x, grid_z, CASE size_preset WHEN 'wide' THEN 2 WHEN 'large' THEN 2 ELSE 1 END, "
                      "CASE size_preset WHEN 'deep' THEN 2 ELSE 1 END, rotation_quarter_turns % 2 FROM boxes "
                      "WHERE room_id = '" +
                      id + "'")) {
                int x = 0, z = 0, w = 0, d = 0, odd = 0;
                ASSERT_EQ(std::sscanf(row.c_str(), "%d|%d|%d|%d|%d", &x, &z, &w, &d, &odd), 5) << row;
                if (odd) std::swap(w, d);
                floor.boxes.push_back({double(x), double(z), double(x + w), double(z + d)});
            }
            ASSERT_FALSE(floor.boxes.empty());
            for (const char* pose : {"entry", "player"}) {
                SCOPED_TRACE(pose);
                double x = 0, z = 0, yaw = 0;
                const std::string stored = one(std::string("SELECT printf('%.9f|%.9f|%.9f', ") + pose + "_x, " + pose +
                                               "_z, " + pose + "_yaw) FROM rooms WHERE id = '" + id + "'");
                ASSERT_EQ(std::sscanf(stored.c_str(), "%lf|%lf|%lf", &x, &z, &yaw), 3) << stored;
                x += width / 2.0;
                z += depth / 2.0;
                EXPECT_GE(floor.clearance(x, z), 1.0 - 1e-6) << "at " << x << ", " << z;
                EXPECT_NEAR(std::remainder(yaw, M_PI / 2), 0.0, 1e-9) << "a quarter turn: " << yaw;
                // The corridor the walker looks along, up to 20 m: the middle and both sides.
                const auto view = [&](double towards) {
                    const double side_x = std::cos(towards) * 0.3, side_z = -std::sin(towards) * 0.3;
                    double run = 20;
                    for (const double side : {0.0, -1.0, 1.0})
                        run = std::min(run, floor.open_ahead(x + side * side_x, z + side * side_z, towards, 20));
                    return run;
                };
                const double ahead = view(yaw);
                EXPECT_GE(ahead, 3.0) << "looking from " << x << ", " << z << " along " << yaw;
                for (const double turn : {0.0, M_PI / 2, -M_PI / 2, M_PI})
                    EXPECT_GE(ahead, view(turn) - 0.05) << "a longer view along " << turn;
            }
        }
    }
}

// Two worlds of one name: the answer's world list, the start-up index and an opened world's list each
// carry every world's size and the times its row holds, which tell the two apart.
TEST_F(CreateWorldTest, ANameAnotherWorldHasIsAcceptedAndEveryListTellsThemApart) {
    const std::string first = world_id();
    exec("UPDATE rooms SET created_at = 1767225600000, updated_at = 1767229200000");
    const auto created = ok("create_world", create_args("My room", "20", "30"));
    const std::string second = shown_world(created);
    EXPECT_EQ(count("rooms", "name = 'My room'"), "2");
    EXPECT_NE(one("SELECT created_at FROM rooms WHERE id = '" + second + "'"), "1767225600000");

    // "id name width x depth created changed" of each listed world, and the same from the rows.
    const auto facts = [](std::span<const json::Value> worlds) {
        std::vector<std::string> out;
        for (const json::Value& w : worlds) {
            const auto number = [&](const char* key) {
                const json::Value* value = w.find(key);
                return value && value->is_integer() ? std::to_string(value->as_uint()) : std::string("?");
            };
            out.push_back(std::string(w.find("id")->as_string()) + " " + std::string(w.find("name")->as_string()) +
                          " " + number("gridWidth") + "x" + number("gridDepth") + " " + number("createdAt") + " " +
                          number("updatedAt"));
        }
        return out;
    };
    const auto stored = [&] {
        std::vector<std::string> out;
        for (const std::string& id : {first, second})
            out.push_back(
                one("SELECT id || ' ' || name || ' ' || grid_width || 'x' || grid_depth || ' ' || created_at "
                    "|| ' ' || updated_at FROM rooms WHERE id = '" +
                    id + "'"));
        return out;
    };
    EXPECT_EQ(facts(created.root().find("bootstrap")->find("rooms")->as_array()), stored());
    EXPECT_EQ(facts(ok("get_startup_index").root().find("worlds")->as_array()), stored());
    const auto opened = ok("get_world", R"({"roomId":")" + first + R"(","password":null})");
    EXPECT_EQ(facts(opened.root().find("bootstrap")->find("rooms")->as_array()), stored());
    EXPECT_EQ(stored().front(), first + " My room 200x200 1767225600000 1767229200000");
}

TEST_F(CreateWorldTest, RefusedNamesAndSizesStoreNothing) {
    seed_undo_entry();
    const std::string before = footprint();
    const std::pair<std::string, std::string> refused[] = {
        {create_args("Hall", "9", "20"), testing::kInvalidWorldSize},
        {create_args("Hall", "20", "201"), testing::kInvalidWorldSize},
        {create_args("Hall", "-1", "20"), testing::kInvalidWorldSize},
        // The name is checked first.
        {create_args("   ", "5", "20"), testing::kInvalidWorldName},
        {create_args(std::string(81, 'n'), "20", "20"), testing::kInvalidWorldName},
        {create_args("Tab\\u0009name", "20", "20"), testing::kInvalidWorldName},
        {create_args("Garden\\u202Emoor", "20", "20"), testing::kInvalidWorldName},
        {create_args("Zero\\u200Bwidth", "20", "20"), testing::kInvalidWorldName},
    };
    for (const auto& [arguments, record] : refused) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(refusal("create_world", arguments), record);
    }
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

TEST_F(CreateWorldTest, SizesThatAreNotWholeNumbersNeverReachTheBody) {
    seed_undo_entry();
    for (const char* width : {"10.5", "\"10\"", "4294967306"}) {
        SCOPED_TRACE(width);
        EXPECT_FALSE(call("create_world", create_args("Hall", width, "10")).resolved);
    }
    EXPECT_EQ(count("rooms"), "1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(CreateWorldTest, TheSmallestAndLargestSizesAreAccepted) {
    const std::string small = shown_world(ok("create_world", create_args("Small", "10", "10")));
    const std::string large = shown_world(ok("create_world", create_args("Large", "200", "200")));
    EXPECT_EQ(one("SELECT grid_width || 'x' || grid_depth FROM rooms WHERE id = '" + small + "'"), "10x10");
    EXPECT_EQ(one("SELECT grid_width || 'x' || grid_depth FROM rooms WHERE id = '" + large + "'"), "200x200");
    // Each new world comes after every world before it.
    EXPECT_EQ(rows("SELECT name FROM rooms ORDER BY sort_order, created_at"),
              (std::vector<std::string>{"My room", "Small", "Large"}));
}

TEST_F(CreateWorldTest, AWorldThatCannotBeShownIsTakenBackWhole) {
    seed_undo_entry();
    const std::string before = footprint();
    const std::string outbox = count("portable_workspace_outbox", "entity_kind = 'room' AND tombstone = 0");
    const std::vector<std::string> folders = local_world_folders();
    refuse_activating("Doomed");
    EXPECT_EQ(refusal_code("create_world", create_args("Doomed", "20", "20")), "database");
    // Nothing of the world is left (not even the content folder its activation made before it failed),
    // no undo step covers it, and nothing of a switch happened.
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(local_world_folders(), folders);
    EXPECT_EQ(count("rooms", "name = 'Doomed'"), "0");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
    EXPECT_EQ(one("SELECT active_room_id FROM app_preferences"), home);
    // Other devices learn that the world went again.
    EXPECT_EQ(count("portable_workspace_outbox", "entity_kind = 'room' AND tombstone = 0"), outbox);
    // The next change finds the write gate free.
    ok("create_world", create_args("Kept", "20", "20"));
}

TEST_F(CreateWorldTest, AWorldWhoseEntriesCannotBePlacedIsTakenBackWhole) {
    // A file where the template's folder entry belongs: the entry cannot be made below the managed root.
    const templates::DefaultWorldTemplate t = world_template();
    std::filesystem::path blocked;
    for (const auto& entry : t.manifest.sources)
        if (entry.kind == records::SourceKind::Directory && entry.placement && blocked.empty())
            blocked = layout.managed_root / entry.relative_path;
    ASSERT_FALSE(blocked.empty());
    std::filesystem::remove_all(blocked);
    std::ofstream(blocked) << "in the way";
    seed_undo_entry();
    const std::string before = footprint();
    EXPECT_EQ(refusal("create_world", create_args("Hall", "20", "20")),
              testing::error_record("validation", "Choose an existing, readable folder."));
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(count("rooms", "name = 'Hall'"), "0");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

// SQLite's own answer of a full disk (here a database that may not grow past its size) is told as the
// disk's failure, not retried, with a reference to quote; nothing of the world is left, and once there is
// room again the same change succeeds.
TEST_F(CreateWorldTest, ADatabaseWithNoRoomToGrowSaysTheDiskIsFull) {
    seed_undo_entry();
    const std::string before = footprint();
    exec("VACUUM");
    exec("PRAGMA max_page_count = 1");  // never below the current size: it can no longer grow
    const json::Document refused = err("create_world", create_args("Hall", "60", "60"));
    exec("PRAGMA max_page_count = 1073741823");
    ASSERT_TRUE(refused.root().is_object());
    EXPECT_EQ(refused.root().find("code")->as_string(), "io");
    EXPECT_FALSE(refused.root().find("retryable")->as_bool());
    const std::string message(refused.root().find("message")->as_string());
    EXPECT_TRUE(vantarel::testing::matches_pattern(
        message,
        "There is not enough free disk space to finish this operation\\. Step: [a-z_]+\\. SQLite code: 13\\. "
        "Reference: [0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\."))
        << message;
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
    ok("create_world", create_args("Hall", "60", "60"));
}

// A disk without room for a new world and its taking back refuses each command that makes one before
// anything is written: a world stored first could not be removed again on that disk.
TEST_F(CreateWorldTest, ADiskWithoutRoomToTakeANewWorldBackRefusesItFirst) {
    seed_undo_entry();
    const std::string before = footprint();
    const std::string room = platform::space_reserve_beside(state->database->file_path()).filename().string();
    for (const auto& [command, arguments] :
         {std::pair<std::string, std::string>{"create_world", create_args("Hall", "20", "20")},
          {"copy_world", R"({"roomId":")" + home + R"(","name":"Hall"})"}}) {
        SCOPED_TRACE(command);
        {
            platform::ScopedFileFault full({platform::FileStep::WriteFile, ENOSPC, room});
            EXPECT_EQ(refusal(command, arguments), kDiskFull);
            EXPECT_EQ(full.failures(), 1u);
        }
        EXPECT_EQ(footprint(), before);
        EXPECT_EQ(undo_label(), testing::kEarlierChange);
        expect_no_switch();
        EXPECT_FALSE(std::filesystem::exists(state->database->file_path().parent_path() / room));
    }
    // With room again the same change succeeds, and the room it held is given back.
    ok("create_world", create_args("Hall", "20", "20"));
    EXPECT_FALSE(std::filesystem::exists(state->database->file_path().parent_path() / room));
}

// The template's folder the user had removed is made again for a new world; when the disk fills while its
// files are written, the world is refused as the disk's failure and the folder goes again with it.
TEST_F(CreateWorldTest, AFolderMadeAgainForANewWorldGoesWithItWhenTheDiskFills) {
    const templates::DefaultWorldTemplate t = world_template();
    const records::DefaultWorldEntry* folder = nullptr;
    std::string file_name, inside;
    for (const auto& entry : t.manifest.sources) {
        if (entry.kind != records::SourceKind::Directory || !entry.placement) continue;
        for (const auto& item : t.entries)
            if (!item.is_directory && item.name.starts_with(entry.archive_path + "/")) {
                folder = &entry;
                file_name = item.name.substr(item.name.rfind('/') + 1);
                inside = item.name.substr(entry.archive_path.size() + 1);
                break;
            }
        if (folder) break;
    }
    ASSERT_NE(folder, nullptr) << "a placed template folder that holds a file";
    const std::filesystem::path made = layout.managed_root / folder->relative_path;
    ASSERT_TRUE(std::filesystem::remove_all(made));
    seed_undo_entry();
    const std::string before = footprint();
    {
        platform::ScopedFileFault full({platform::FileStep::WriteFile, ENOSPC, file_name});
        EXPECT_EQ(refusal("create_world", create_args("Hall", "20", "20")), kDiskFull);
        EXPECT_EQ(full.failures(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(made)) << "half of the folder was left";
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
    // With room again the world is made, and so is the whole folder.
    ok("create_world", create_args("Hall", "20", "20"));
    EXPECT_TRUE(std::filesystem::is_regular_file(made / inside));
}

}  // namespace
}  // namespace vantarel::commands
