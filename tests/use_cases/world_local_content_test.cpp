// Keeping a world's local content folder and the database in step, over a started workspace: what
// direct and deeper items get, stable identity across runs and renames, removal only after a
// complete scan, and a failing run that leaves no row behind.

#include "use_cases/world_local_content.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_faults.hpp"
#include "storage/startup_test_support.hpp"
#include "use_cases/storage_startup.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

using use_cases::ensure_world_local_folder;
using use_cases::sync_world_local_content;

namespace fs = std::filesystem;
using namespace testing;

class WorldLocalSyncTest : public StartedStorageTest {
protected:
    void SetUp() override {
        StartedStorageTest::SetUp();
        world = add_world(200, 200, 3);
        auto made = ensure_world_local_folder(state.managed_root, pool(), world);
        ASSERT_TRUE(made) << made.error().log_text();
        folder = *made;
    }

    std::uint64_t sync(LocalContentChanges& changes) {
        auto done = sync_world_local_content(state, world, changes);
        EXPECT_TRUE(done) << done.error().log_text();
        return done ? *done : ~std::uint64_t{0};
    }
    std::uint64_t sync() {
        LocalContentChanges changes;
        return sync(changes);
    }

    // name|x|z|colour|size|scope|placement kind of every box of the world, by source name.
    std::vector<std::string> boxes() {
        return rows(pool(),
                    "SELECT s.display_name, b.grid_x, b.grid_z, b.color, b.size_preset, b.storage_scope, "
                    "b.portable_placement_kind FROM boxes b JOIN folder_sources s ON s.id = b.folder_source_id "
                    "WHERE b.room_id = '" +
                        world + "' ORDER BY s.display_name");
    }
    std::string where_world() const { return " WHERE world_id = '" + world + "'"; }

    std::string world;
    fs::path folder;
};

TEST_F(WorldLocalSyncTest, DirectItemsGetASourceAndABoxDeeperItemsOnlyARow) {
    write_text(folder / "b.txt", "b");
    write_text(folder / "a-dir" / "inner.txt", "i");
    write_text(folder / "a-dir" / "sub" / "deep.txt", "d");
    LocalContentChanges changes;
    EXPECT_EQ(sync(changes), 0u);

    EXPECT_EQ(rows(pool(),
                   "SELECT display_name, source_kind, managed, sync_owned, status, storage_scope FROM "
                   "folder_sources WHERE local_world_id = '" +
                       world + "' ORDER BY display_name"),
              (std::vector<std::string>{"a-dir|directory|1|1|available|local_world",
                                        "b.txt|file|1|1|available|local_world"}));
    EXPECT_EQ(boxes(), (std::vector<std::string>{"a-dir|0|4|#2F7664|normal|local_world|explicit",
                                                 "b.txt|1|4|#2F7664|normal|local_world|explicit"}));
    for (const auto& id : rows(pool(), "SELECT id FROM boxes WHERE room_id = '" + world +
                                           "' UNION ALL SELECT id FROM "
                                           "folder_sources WHERE local_world_id = '" +
                                           world + "'"))
        EXPECT_TRUE(util::Uuid::parse_canonical(id) && id[14] == '5') << id;  // name-based (version 5)
    EXPECT_EQ(changes.created_box_count, 2u);
    EXPECT_EQ(changes.created_box_ids.size(), 2u);
    EXPECT_TRUE(changes.removed_box_ids.empty());

    // Depth, parent and top-level item of every row; only direct items name a source.
    EXPECT_EQ(rows(pool(),
                   "SELECT e.display_name, e.relative_depth, e.folder_source_id IS NOT NULL, "
                   "COALESCE((SELECT p.display_name FROM local_world_sync_entries p WHERE p.world_id = "
                   "e.world_id AND p.entry_key = e.parent_entry_key), '-'), (SELECT t.display_name FROM "
                   "local_world_sync_entries t WHERE t.world_id = e.world_id AND t.entry_key = e.top_level_key) "
                   "FROM local_world_sync_entries e WHERE e.world_id = '" +
                       world +
                       "' ORDER BY "
                       "e.relative_depth, e.display_name"),
              (std::vector<std::string>{"a-dir|1|1|-|a-dir", "b.txt|1|1|-|b.txt", "inner.txt|2|0|a-dir|a-dir",
                                        "sub|2|0|a-dir|a-dir", "deep.txt|3|0|sub|a-dir"}));
    EXPECT_EQ(one(pool(),
                  "SELECT generation, baseline_complete, last_scan_at > 0 FROM local_world_sync_state" + where_world()),
              "1|1|1");

    // A second run recognises everything and makes no second box.
    const auto ids = rows(pool(), "SELECT id, folder_source_id FROM boxes ORDER BY id");
    LocalContentChanges again;
    EXPECT_EQ(sync(again), 0u);
    EXPECT_EQ(again.created_box_count, 0u);
    EXPECT_EQ(rows(pool(), "SELECT id, folder_source_id FROM boxes ORDER BY id"), ids);
    EXPECT_EQ(one(pool(), "SELECT generation FROM local_world_sync_state" + where_world()), "2");
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM local_world_sync_entries" + where_world()), "5");
}

TEST_F(WorldLocalSyncTest, ARenamedItemKeepsItsSourceAndBox) {
    write_text(folder / "draft.txt", "x");
    sync();
    const std::string before = one(pool(),
                                   "SELECT s.id || '/' || b.id FROM boxes b JOIN folder_sources s ON "
                                   "s.id = b.folder_source_id WHERE b.room_id = '" +
                                       world + "'");
    fs::rename(folder / "draft.txt", folder / "final.txt");
    sync();
    EXPECT_EQ(one(pool(),
                  "SELECT s.id || '/' || b.id FROM boxes b JOIN folder_sources s ON s.id = b.folder_source_id "
                  "WHERE b.room_id = '" +
                      world + "'"),
              before);
    EXPECT_EQ(one(pool(), "SELECT display_name, CAST(locator_native AS TEXT) = '" + (folder / "final.txt").string() +
                              "' FROM folder_sources WHERE local_world_id = '" + world + "'"),
              "final.txt|1");
    EXPECT_EQ(one(pool(), "SELECT group_concat(display_name) FROM local_world_sync_entries" + where_world()),
              "final.txt");
}

TEST_F(WorldLocalSyncTest, RemovedItemsGoWithTheirSourceAndBoxes) {
    write_text(folder / "keep.txt", "k");
    write_text(folder / "gone" / "child.txt", "c");
    sync();
    const std::string gone_box = one(pool(),
                                     "SELECT b.id FROM boxes b JOIN folder_sources s ON s.id = "
                                     "b.folder_source_id WHERE s.display_name = 'gone'");
    fs::remove_all(folder / "gone");
    LocalContentChanges changes;
    EXPECT_EQ(sync(changes), 0u);
    EXPECT_EQ(changes.removed_box_ids, std::set<std::string>{gone_box});
    // "gone" came first in name order and took the first cell beside the landing cell; the kept box
    // stays where it landed.
    EXPECT_EQ(boxes(), std::vector<std::string>{"keep.txt|1|4|#2F7664|normal|local_world|explicit"});
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM folder_sources WHERE local_world_id = '" + world + "'"), "1");
    EXPECT_EQ(one(pool(), "SELECT group_concat(display_name) FROM local_world_sync_entries" + where_world()),
              "keep.txt");
}

TEST_F(WorldLocalSyncTest, AnIncompleteScanRemovesNothing) {
    write_text(folder / "gone.txt", "g");
    write_text(folder / "locked" / "x.txt", "x");
    sync();
    fs::remove(folder / "gone.txt");
    LocalContentChanges changes;
    std::uint64_t unreadable = 0;
    {
        platform::ScopedFileFault denied({platform::FileStep::OpenFolder, EACCES, "locked"});
        unreadable = sync(changes);
    }
    EXPECT_EQ(unreadable, 1u);
    EXPECT_TRUE(changes.removed_box_ids.empty());
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM folder_sources WHERE local_world_id = '" + world + "'"), "2");
    EXPECT_EQ(one(pool(), "SELECT generation, baseline_complete FROM local_world_sync_state" + where_world()), "2|1");
}

TEST_F(WorldLocalSyncTest, ASuppressedItemGetsNoNewBox) {
    write_text(folder / "item.txt", "i");
    sync();
    const std::string box = one(pool(), "SELECT id FROM boxes WHERE room_id = '" + world + "'");
    exec_ok(pool(), "DELETE FROM boxes WHERE id = '" + box + "'");
    exec_ok(pool(), "UPDATE local_world_sync_entries SET representation_suppressed = 1" + where_world());
    sync();
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM folder_sources WHERE local_world_id = '" + world + "'"), "1");

    exec_ok(pool(), "UPDATE local_world_sync_entries SET representation_suppressed = 0" + where_world());
    sync();
    EXPECT_EQ(one(pool(), "SELECT id FROM boxes WHERE room_id = '" + world + "'"), box);  // the same derived id
}

TEST_F(WorldLocalSyncTest, AFailedRunLeavesNoRow) {
    world = add_world(1, 1);
    folder = *ensure_world_local_folder(state.managed_root, pool(), world);
    exec_ok(pool(),
            "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, "
            "updated_at) VALUES ('taken', 'linux', x'2f', randomblob(32), 'taken', 0, 0)");
    exec_ok(pool(),
            "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) "
            "VALUES ('taken', '" +
                world + "', 'taken', '#E6B84A', 0, 0, 0, 0)");
    write_text(folder / "one.txt", "1");
    LocalContentChanges changes;
    auto done = sync_world_local_content(state, world, changes);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind(), ErrorKind::RoomFull);
    EXPECT_EQ(changes.created_box_count, 0u);
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM folder_sources WHERE local_world_id = '" + world + "'"), "0");
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM local_world_sync_entries" + where_world()), "0");
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM local_world_sync_state" + where_world()), "0");
}

TEST_F(WorldLocalSyncTest, RefusedWithoutARootOrAWorld) {
    LocalState detached = state;
    detached.managed_root.reset();
    LocalContentChanges changes;
    auto no_root = sync_world_local_content(detached, world, changes);
    ASSERT_FALSE(no_root);
    EXPECT_EQ(no_root.error().kind(), ErrorKind::ManagedRootRequired);
    auto no_world = sync_world_local_content(state, util::Uuid::new_v7().to_string(), changes);
    ASSERT_FALSE(no_world);
    EXPECT_EQ(no_world.error().kind(), ErrorKind::NotFound);
}

// The folder itself: made only for a stored world and under a managed root, named by the world's id and name.
TEST(WorldContentFolder, StoredWorldNeedsRootAndRow) {
    TempDir dir;
    auto pool = fresh_database(dir);
    const std::string id = util::Uuid::new_v7().to_string();
    auto no_root = ensure_world_local_folder(std::nullopt, *pool, id);
    ASSERT_FALSE(no_root);
    EXPECT_EQ(no_root.error().kind(), ErrorKind::ManagedRootRequired);
    auto missing = ensure_world_local_folder(dir.path(), *pool, id);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
    EXPECT_FALSE(fs::exists(dir / "local-worlds"));
    exec_ok(*pool, "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('" + id +
                       "', 'Hello, World!', 20, 20, 0, 0)");
    auto made = ensure_world_local_folder(dir.path(), *pool, id);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->filename().string(), id + "-hello-world");
}

}  // namespace
}  // namespace vantarel::storage
