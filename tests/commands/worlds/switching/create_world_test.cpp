// Creating a world from the default-world template: what is stored and shown, the refusals, and a world
// that cannot be shown being taken back.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/worlds/switching/switch_test_support.hpp"
#include "storage/worlds/default_template.hpp"
#include "support/text_patterns.hpp"

namespace vantarel::commands {
namespace {

using testing::q;

std::string create_args(const std::string& name, const std::string& width, const std::string& depth) {
    return R"({"name":)" + q(name) + R"(,"gridWidth":)" + width + R"(,"gridDepth":)" + depth + "}";
}

std::string real_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

class CreateWorldTest : public testing::WorldSwitchTest {
protected:
    storage::DefaultWorldTemplate world_template() {
        auto loaded = storage::load_default_world_template();
        EXPECT_TRUE(loaded);
        return loaded ? std::move(*loaded) : storage::DefaultWorldTemplate{};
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
    const storage::DefaultWorldTemplate t = world_template();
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
    // The poses are scaled exactly; the yaw is the template's.
    EXPECT_EQ(one("SELECT printf('%.6f|%.6f|%.6f', entry_x, entry_z, entry_yaw) FROM rooms WHERE id = '" + id + "'"),
              real_text(world.entry.x * 10 / world.grid_width) + "|" +
                  real_text(world.entry.z * 12 / world.grid_depth) + "|" + real_text(world.entry.yaw));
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

TEST_F(CreateWorldTest, ANameAnotherWorldHasIsAccepted) {
    ok("create_world", create_args("My room", "20", "20"));
    EXPECT_EQ(count("rooms", "name = 'My room'"), "2");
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
    refuse_activating("Doomed");
    EXPECT_EQ(refusal_code("create_world", create_args("Doomed", "20", "20")), "database");
    // Nothing of the world is left, no undo step covers it, and nothing of a switch happened.
    EXPECT_EQ(footprint(), before);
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
    const storage::DefaultWorldTemplate t = world_template();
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

}  // namespace
}  // namespace vantarel::commands
