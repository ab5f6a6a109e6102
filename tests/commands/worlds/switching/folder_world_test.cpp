// Building a world from a chosen folder: the dialog, the planner's world as stored and shown, the folders
// that may not become worlds, and the compensation when the new world cannot be shown.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/worlds/switching/switch_test_support.hpp"
#include "planning/folder_scan.hpp"
#include "planning/folder_world.hpp"
#include "planning/folder_world_store.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

const std::string kManagedRootMismatch = testing::error_record(
    "permission_denied",
    "The write action was stopped because the final path is not safely inside the active Vantarel workspace.");
const std::string kInvalidFolder = testing::error_record("validation", "Choose an existing, readable folder.");

class FolderWorldTest : public testing::WorldSwitchTest {
protected:
    FolderWorldTest() {
        chosen = dir / "Projects";
        write_file(chosen / "Docs" / "a.txt", "a");
        write_file(chosen / "Docs" / "b.txt", "bb");
        write_file(chosen / "Photos" / "p.png", "png");
        write_file(chosen / "notes.txt", "n");
    }

    // What the planner makes of the folder as the command sees it, the managed root's items merged in.
    planning::PlannedFolderWorld expected_plan(const fs::path& folder, bool workspace_folder = false) {
        auto tree = planning::scan_folder_tree(folder.string(), workspace_folder);
        EXPECT_TRUE(tree);
        EXPECT_TRUE(planning::load_managed_top_level_sources(*state, folder.string(), *tree));
        auto plan = planning::plan_folder_world(*tree, storage::now_unix_millis());
        EXPECT_TRUE(plan);
        return plan ? std::move(*plan) : planning::PlannedFolderWorld{};
    }
    json::Document build(const fs::path& folder) {
        dialogs->answer_folder(folder);
        return ok("choose_and_create_world_from_folder");
    }
    std::string refused_build(const fs::path& folder) {
        dialogs->answer_folder(folder);
        return refusal("choose_and_create_world_from_folder", "{}");
    }
    std::string refused_build_code(const fs::path& folder) {
        dialogs->answer_folder(folder);
        return refusal_code("choose_and_create_world_from_folder", "{}");
    }
    static std::uint64_t member(const json::Document& reply, std::string_view name) {
        return static_cast<std::uint64_t>(reply.root().find(name)->as_uint());
    }
    std::string managed_home() {
        return one("SELECT home_room_id, landing_grid_x, landing_grid_z, revision FROM managed_sync_config");
    }
    // Every table a folder world writes, as counts.
    std::string footprint() {
        std::string out;
        for (const char* table :
             {"rooms", "plan_segments", "floor_lines", "plan_lights", "cabinets", "boxes", "folder_sources",
              "portable_placement_aliases", "portable_source_aliases", "managed_global_references"})
            out += std::string(table) + "=" + count(table) + " ";
        return out;
    }

    fs::path chosen;
};

TEST_F(FolderWorldTest, BuildsThePlannersWorldAndShowsIt) {
    const planning::PlannedFolderWorld plan = expected_plan(chosen);
    const auto reply = build(chosen);
    const std::string id = shown_world(reply);
    expect_switched_to(id);
    EXPECT_EQ(undo_label(), "Build world from folder");
    // The folder picker shows with no title of its own.
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].kind, platform::DialogKind::PickFolder);
    EXPECT_EQ(dialogs->shown()[0].title, "");

    // Two folders, two interior rooms; every planned element is stored for the new world.
    EXPECT_EQ(plan.room_count, 2u);
    EXPECT_EQ(member(reply, "interiorRoomCount"), plan.room_count);
    EXPECT_EQ(member(reply, "placedObjectCount"), plan.boxes.size());
    EXPECT_EQ(member(reply, "collapsedTopLevelFolderCount"), plan.hall_folder_count);
    EXPECT_EQ(member(reply, "skippedItemCount"), 0u);
    EXPECT_EQ(one("SELECT name || ' ' || grid_width || 'x' || grid_depth FROM rooms WHERE id = '" + id + "'"),
              "Projects " + std::to_string(plan.grid_width) + "x" + std::to_string(plan.grid_depth));
    EXPECT_EQ(count("boxes", "room_id = '" + id + "'"), std::to_string(plan.boxes.size()));
    EXPECT_EQ(count("plan_segments", "room_id = '" + id + "'"), std::to_string(plan.segments.size()));
    EXPECT_EQ(count("plan_lights", "room_id = '" + id + "'"), std::to_string(plan.lights.size()));
    EXPECT_EQ(count("boxes b JOIN folder_sources f ON f.id = b.folder_source_id",
                    "b.room_id = '" + id + "' AND f.display_name IN ('a.txt', 'b.txt', 'p.png', 'notes.txt')"),
              "4");
    // The new world is last and receives the managed root's new items from now on.
    EXPECT_EQ(one("SELECT name FROM rooms ORDER BY sort_order DESC, created_at DESC LIMIT 1"), "Projects");
    EXPECT_EQ(one("SELECT home_room_id || ' ' || landing_grid_x || ',' || landing_grid_z FROM managed_sync_config"),
              id + " " + std::to_string(plan.landing_grid_x) + "," + std::to_string(plan.landing_grid_z));
    // The folder itself is only read.
    EXPECT_TRUE(fs::exists(chosen / "Docs" / "a.txt"));

    undo();
    EXPECT_EQ(count("rooms", "id = '" + id + "'"), "0");
}

TEST_F(FolderWorldTest, AClosedDialogAnswersNullAndChangesNothing) {
    seed_undo_entry();
    const std::string before = footprint();
    dialogs->answer_folder(std::nullopt);
    EXPECT_EQ(answer("choose_and_create_world_from_folder", "{}"), "null");
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

TEST_F(FolderWorldTest, FoldersThatCannotBecomeAWorldAreRefusedBeforeAnythingIsStored) {
    seed_undo_entry();
    const std::string before = footprint();
    // A world's own device-local content folder, and the folder of all of them.
    fs::path local_folder;
    for (const auto& entry : fs::directory_iterator(layout.managed_root / "local-worlds"))
        if (entry.path().filename().string().starts_with(home)) local_folder = entry.path();
    ASSERT_FALSE(local_folder.empty());
    fs::create_directories(local_folder / "inside");
    EXPECT_EQ(refused_build(local_folder), kManagedRootMismatch);
    EXPECT_EQ(refused_build(local_folder / "inside"), kManagedRootMismatch);
    EXPECT_EQ(refused_build("relative/folder"), kInvalidFolder);
    // A folder that cannot be resolved is reported as unavailable.
    EXPECT_EQ(refused_build(dir / "missing"),
              testing::error_record("io", "The registered source is currently unavailable.", true));
    write_file(dir / "plain.txt", "x");
    EXPECT_EQ(refused_build(dir / "plain.txt"), kInvalidFolder);
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

// The workspace's own folders (its metadata, this device's world content, its Trash) are never content:
// neither in a world built from the workspace folder nor in one built from the folder that holds it
// (Documents), where the workspace is a room of its own. Folders of those names deeper down are content.
TEST_F(FolderWorldTest, TheWorkspacesOwnFoldersAreNeverOfferedAsContent) {
    write_file(layout.managed_root / "Reports" / "q1.txt", "q");
    write_file(layout.managed_root / "Trash" / "deleted.txt", "gone");
    write_file(layout.managed_root / "Reports" / "Trash" / "kept.txt", "kept");
    ASSERT_TRUE(fs::is_directory(layout.managed_root / ".vantarel"));
    ASSERT_TRUE(fs::is_directory(layout.managed_root / "local-worlds"));
    for (const fs::path& folder : {layout.managed_root, layout.managed_root.parent_path()}) {
        SCOPED_TRACE(folder.string());
        const std::string id = shown_world(build(folder));
        const std::string in_world = "b.room_id = '" + id + "' AND ";
        const std::string root = layout.managed_root.string();
        EXPECT_EQ(count("boxes b JOIN folder_sources f ON f.id = b.folder_source_id",
                        in_world + "(CAST(f.locator_native AS TEXT) IN ('" + root + "/local-worlds', '" + root +
                            "/.vantarel', '" + root + "/Trash') OR f.display_name = 'deleted.txt')"),
                  "0");
        // The user's folder, and in a world of the workspace folder its items, are there.
        EXPECT_EQ(count("boxes b JOIN folder_sources f ON f.id = b.folder_source_id",
                        in_world + "f.display_name IN ('q1.txt', 'Reports')"),
                  "1");
    }
}

TEST_F(FolderWorldTest, AFailedActivationRemovesTheBuiltWorldAgain) {
    seed_undo_entry();
    const std::string before = footprint();
    const std::string home_before = managed_home();
    refuse_activating("Projects");
    note_new_rows();
    EXPECT_EQ(refused_build_code(chosen), "database");
    // Nothing names the world any more, and the placement aliases its boxes had went with them.
    EXPECT_EQ(rows_naming_world(noted_world()), "");
    EXPECT_NE(count("temp.noted_placement_aliases"), "0");
    EXPECT_EQ(
        count("portable_placement_aliases", "alias_placement_id IN (SELECT id FROM temp.noted_placement_aliases)"),
        "0");
    // Boxes, rooms, sources and aliases are gone; the managed-root home is back, raised once by the
    // build and once more by taking it back.
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(count("folder_sources", "display_name IN ('a.txt', 'b.txt', 'p.png', 'notes.txt')"), "0");
    const std::string revision_before = home_before.substr(home_before.rfind('|') + 1);
    EXPECT_EQ(managed_home(),
              home_before.substr(0, home_before.rfind('|') + 1) + std::to_string(std::stoll(revision_before) + 2));
    EXPECT_EQ(one("SELECT active_room_id FROM app_preferences"), home);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

TEST_F(FolderWorldTest, AFailedCompensationIsReportedAndLeavesTheWorldStoredButNotShown) {
    seed_undo_entry();
    refuse_activating("Projects");
    refuse_world_deletion();
    EXPECT_EQ(refused_build_code(chosen), "database");
    EXPECT_EQ(count("rooms", "name = 'Projects'"), "1");
    EXPECT_NE(one("SELECT COALESCE(active_room_id, '') FROM app_preferences"),
              one("SELECT id FROM rooms WHERE name = 'Projects'"));
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

TEST_F(FolderWorldTest, WithoutAWorkspaceTheManagedSyncSettingsAreNeitherReadNorChanged) {
    state->managed_root.reset();
    const std::string settings = managed_home();
    // Taking a world back does not touch them.
    refuse_activating("Projects");
    EXPECT_EQ(refused_build_code(chosen), "database");
    EXPECT_EQ(count("rooms", "name = 'Projects'"), "0");
    EXPECT_EQ(managed_home(), settings);

    // Nor does building one; no managed item joins it, only the folder's own items are there.
    exec("DROP TRIGGER temp.refuse_activation");
    const std::string id = shown_world(build(chosen));
    EXPECT_EQ(managed_home(), settings);
    EXPECT_EQ(count("boxes", "room_id = '" + id + "'"), "4");
}

}  // namespace
}  // namespace vantarel::commands
