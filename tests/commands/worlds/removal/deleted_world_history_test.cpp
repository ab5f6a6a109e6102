// What worlds made and deleted again leave behind on a device of its own: once the workspace's
// synchronisation has let their deletions go, no alias row of their boxes stays, while the boxes still
// shown keep theirs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/worlds/switching/switch_test_support.hpp"
#include "portable/sync/history_compaction.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/manifest.hpp"
#include "use_cases/sync_and_checkpoint.hpp"
#include "use_cases/workspace_sync.hpp"

namespace vantarel::commands {
namespace {

using testing::q;

class DeletedWorldHistoryTest : public testing::WorldSwitchTest {
protected:
    // The workspace folder holds its manifest, as a folder made a workspace does.
    DeletedWorldHistoryTest() {
        const records::workspace::WorkspaceManifest manifest{std::string(records::workspace::kWorkspaceManifestFormat),
                                                             1, layout.workspace_id, "2026-01-01T00:00:00.000Z", 1};
        EXPECT_TRUE(portable::prepare_workspace_metadata_layout(layout.managed_root, layout.device_id));
        EXPECT_TRUE(portable::write_workspace_document(layout.managed_root, layout.device_id,
                                                       portable::workspace_manifest_path(layout.managed_root), manifest,
                                                       portable::kSmallDocumentCap));
    }

    // One pass of the synchronisation the program runs in the background, under its locks.
    void synchronize() {
        use_cases::PortableSyncLocks locks(*state);
        auto done = use_cases::synchronize_workspace(*state);
        ASSERT_TRUE(done) << done.error().log_text();
    }
    // Time passes: the deletions recorded so far are older than the wait for a device not seen yet.
    void age_deletions() {
        const std::string earlier = " SET updated_at = updated_at - " +
                                    std::to_string(portable::sync::kUnseenDeviceGraceMillis) + " WHERE tombstone = 1";
        exec("UPDATE portable_entity_versions" + earlier + "; UPDATE portable_placement_aliases" + earlier);
    }
    std::string revision(const std::string& table, const std::string& id) {
        return one("SELECT revision FROM " + table + " WHERE id = '" + id + "'");
    }
    // A managed file in the workspace folder, shown by a box of the home world on the cell.
    std::string file_box(const std::string& name, int x, int z) {
        const auto made =
            ok("create_managed_file_box", R"({"name":)" + q(name) + R"(,"roomId":")" + home + R"(","gridX":)" +
                                              std::to_string(x) + R"(,"gridY":0,"gridZ":)" + std::to_string(z) + "}");
        return std::string(made.root().find("id")->as_string());
    }
    void move(const std::string& box, int x, int z) {
        ok("move_box", R"({"id":)" + q(box) + R"(,"gridX":)" + std::to_string(x) + R"(,"gridY":0,"gridZ":)" +
                           std::to_string(z) + R"(,"rotationQuarterTurns":0,"revision":)" + revision("boxes", box) +
                           "}");
    }
    // The placement aliases of boxes no world holds any more.
    std::string aliases_of_gone_boxes() {
        return one(
            "SELECT count(*) FROM portable_placement_aliases WHERE canonical_placement_id IS NULL OR "
            "canonical_placement_id NOT IN (SELECT id FROM boxes)");
    }
    // The source aliases of sources no longer stored.
    std::string aliases_of_gone_sources() {
        return one(
            "SELECT count(*) FROM portable_source_aliases WHERE canonical_source_id IS NULL OR "
            "canonical_source_id NOT IN (SELECT id FROM folder_sources)");
    }
    std::vector<std::string> aliases_of_shown_boxes() {
        return rows(
            "SELECT alias_placement_id || '>' || canonical_placement_id || ':' || placement_kind FROM "
            "portable_placement_aliases WHERE canonical_placement_id IN (SELECT id FROM boxes) ORDER BY 1");
    }
    // Deleted entities, their tombstones and deleted placement aliases still kept.
    std::string history() {
        return one(
            "SELECT (SELECT count(*) FROM portable_entity_versions WHERE tombstone = 1) || '/' || "
            "(SELECT count(*) FROM portable_tombstones) || '/' || "
            "(SELECT count(*) FROM portable_placement_aliases WHERE tombstone = 1)");
    }
};

TEST_F(DeletedWorldHistoryTest, WorldsMadeAndDeletedLeaveNoAliasesOnceTheirDeletionsAreLetGo) {
    // Two files of the workspace folder shown at home; each new world shows them too, under placements
    // of its own.
    const std::vector<std::string> files{file_box("a.txt", 1, 1), file_box("b.txt", 3, 1)};
    ok("synchronize_managed_root", R"({"forceRescan":true})");
    synchronize();
    const std::vector<std::string> shown = aliases_of_shown_boxes();
    EXPECT_EQ(shown, (std::vector<std::string>{files[0] + ">" + files[0] + ":explicit",
                                               files[1] + ">" + files[1] + ":explicit"}));
    const std::string file_boxes_of = "folder_source_id IN (SELECT folder_source_id FROM boxes WHERE id IN ('" +
                                      files[0] + "', '" + files[1] + "')) AND room_id = ";
    for (int round = 0; round < 3; ++round) {
        const std::string world = shown_world(
            ok("create_world", R"({"name":"Passing )" + std::to_string(round) + R"(","gridWidth":12,"gridDepth":12})"));
        synchronize();
        EXPECT_EQ(count("boxes", file_boxes_of + "'" + world + "'"), "2");
        ok("get_world", R"({"roomId":")" + home + R"("})");
        ok("delete_world",
           R"({"roomId":)" + q(world) + R"(,"password":null,"revision":)" + revision("rooms", world) + "}");
        move(files[round % 2], 5 + round, 4);
        synchronize();
    }

    // A file shown by its box alone goes to the trash with the box: its source is deleted too.
    const std::string passing = file_box("c.txt", 7, 1);
    synchronize();
    ok("delete_managed_box", R"({"id":)" + q(passing) + R"(,"revision":)" + revision("boxes", passing) + "}");
    synchronize();

    // Within the wait for devices not seen yet the deleted boxes and source keep their aliases and their
    // history.
    EXPECT_EQ(aliases_of_gone_boxes(), "7");
    EXPECT_EQ(aliases_of_gone_sources(), "1");
    EXPECT_NE(history(), "0/0/0");

    age_deletions();
    synchronize();
    EXPECT_EQ(aliases_of_gone_boxes(), "0");
    EXPECT_EQ(aliases_of_gone_sources(), "0");
    EXPECT_EQ(history(), "0/0/0");
    EXPECT_EQ(aliases_of_shown_boxes(), shown);

    // A world made afterwards shows the files under aliases of its own as before.
    const std::string later = shown_world(ok("create_world", R"({"name":"Later","gridWidth":12,"gridDepth":12})"));
    synchronize();
    EXPECT_EQ(count("portable_placement_aliases",
                    "canonical_placement_id IN (SELECT id FROM boxes WHERE room_id = '" + later + "')"),
              "2");
    EXPECT_EQ(aliases_of_gone_boxes(), "0");
}

}  // namespace
}  // namespace vantarel::commands
