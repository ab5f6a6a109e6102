// The one-time repair of a database written under older identity rules, as the start-up of a new
// database and the deferred maintenance of an existing one run it: folders below the workspace folder
// re-keyed onto their portable ids with every reference, old ids kept as aliases, the automatic
// placement under its derived id, every portable box given its intent, and the completion recorded.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "portable/sync/change_application.hpp"
#include "portable/sync/logical_identity_repair.hpp"
#include "portable/sync/sync_state_opening.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/manifest.hpp"
#include "rules/portable_paths.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "sync_test_support.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using namespace testing;

constexpr const char* kFirst = "a1000000-0000-4000-8000-000000000001";       // Projects/Alpha, oldest
constexpr const char* kSecond = "a2000000-0000-4000-8000-000000000002";      // projects/ALPHA: the same folder
constexpr const char* kOutside = "a3000000-0000-4000-8000-000000000003";     // outside the workspace folder
constexpr const char* kLocalWorld = "a4000000-0000-4000-8000-000000000004";  // a local world's own source
// kAutoBox sorts before kOtherAuto. Both start as automatic placements and end up on the same
// folder, so this order decides which of them takes the derived id.
constexpr const char* kAutoBox = "b1000000-0000-4000-8000-000000000001";
constexpr const char* kOwnBox = "b2000000-0000-4000-8000-000000000002";
constexpr const char* kOtherAuto = "b3000000-0000-4000-8000-000000000003";
constexpr const char* kOutsideBox = "b4000000-0000-4000-8000-000000000004";

// Sets up one workspace with the situations that the repair must tell apart: two rows for one
// folder, a folder outside the workspace, and a folder inside it that belongs to a local world.
class IdentityRepair : public ::testing::Test {
protected:
    // The directories come before the workspace and the pool, whose initializers use their paths.
    // In the reverse order of destruction the pool is released first.
    TempDir root;
    TempDir data;
    TempDir elsewhere;
    ActiveWorkspaceLayout workspace = workspace_at(root.path());
    storage::PoolHandle pool = fresh_pool(data, "local.sqlite3", false);

    void SetUp() override {
        // workspace_at is given the workspace folder alone, so the data directory is set here; it
        // is the one that holds the database file.
        workspace.local_data_dir = data.path();
        // The expected ids are derived from kWorkspaceId, so the manifest on disk has to name the
        // same workspace, and it must be there before a test opens the workspace.
        ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, kWorkspaceId,
                                       "2026-01-01T00:00:00.000Z", 1};
        ASSERT_TRUE(write_workspace_document(root.path(), kDevice, workspace_manifest_path(root.path()), manifest,
                                             kSmallDocumentCap));
        exec_ok(*pool,
                std::string("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) "
                            "VALUES ('") +
                    kRoom + "', 'Atelier', 1, 12, 9, 1, 1)");
        // The first two paths differ in letter case alone and count as one folder; their creation
        // times 10 and 20 tell which row's values survive. Gamma lies below the workspace folder
        // too, but its local_world scope keeps its id as it is.
        add_source(kFirst, root.path() / "Projects" / "Alpha", 10, "portable");
        add_source(kSecond, root.path() / "projects" / "ALPHA", 20, "portable");
        add_source(kOutside, elsewhere.path() / "Beta", 30, "portable");
        add_source(kLocalWorld, root.path() / "Gamma", 40, "local_world");
        // The x positions 1, 3, 5 and 7 stay with the boxes while their ids change, so the tests
        // can sort by grid_x and still know which box is which.
        add_box(kAutoBox, kFirst, 1, "automatic");
        add_box(kOwnBox, kFirst, 3, "explicit");
        add_box(kOtherAuto, kSecond, 5, "automatic");
        add_box(kOutsideBox, kOutside, 7, "explicit");
        // The first source's stored version, as its own publication left it.
        exec_ok(*pool,
                std::string("INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id, "
                            "operation_id, payload_hash, vector_clock_json, tombstone, payload_json, updated_at) "
                            "VALUES ('source', '") +
                    kFirst + "', 4, '" + kDevice + "', '" + kDevice + "', zeroblob(32), '{}', 0, '{\"id\":\"" + kFirst +
                    "\",\"portableSourceId\":\"" + kFirst + "\"}', 1)");
        // Removes what the setup itself queued; the outbox rows seen later then come from the
        // repair.
        exec_ok(*pool, "DELETE FROM portable_workspace_outbox");
    }

    // The path is pasted into the SQL text, so it must not contain a single quote. A local_world
    // source names kRoom as its world, which is why SetUp inserts the room first; a portable one
    // has NULL there. The random hash keeps rows distinct even when their paths mean the same
    // folder.
    void add_source(const char* id, const fs::path& path, int created, const char* scope) {
        exec_ok(*pool,
                std::string("INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, "
                            "created_at, updated_at, managed, storage_scope, local_world_id) VALUES ('") +
                    id + "', 'linux', CAST('" + path.string() + "' AS BLOB), randomblob(32), 'Folder', " +
                    std::to_string(created) + ", 1, 1, '" + scope + "', " +
                    (std::string(scope) == "local_world" ? std::string("'") + kRoom + "'" : "NULL") + ")");
    }
    // The room and the source have to be inserted beforehand. Height and depth are the same for
    // all boxes, so x alone keeps them apart.
    void add_box(const char* id, const char* source, int x, const char* kind) {
        exec_ok(*pool,
                std::string("INSERT INTO boxes (id, room_id, folder_source_id, color, size_preset, grid_x, grid_y, "
                            "grid_z, created_at, updated_at, portable_placement_kind) VALUES ('") +
                    id + "', '" + kRoom + "', '" + source + "', '#AABBCC', 'normal', " + std::to_string(x) +
                    ", 0, 2, 1, 1, '" + kind + "')");
    }

    // Uses the same derivation rule as the repair, so the tests check where the id ends up and not
    // its literal value. The optional inside the result is dereferenced unchecked, which holds
    // because Projects/Alpha lies below the workspace folder.
    std::string canonical() const {
        return rules::derive_portable_source_id(kWorkspaceId, root.path(), root.path() / "Projects" / "Alpha")
            .value()
            ->source_id;
    }

    // Flattens the tables touched by the repair into one list. Each query has a fixed order, so
    // two calls can be compared directly. The outbox is included, so a second run that queued the
    // same changes again would be noticed. The completion record is left out because the test of a
    // second run deletes it.
    std::vector<std::string> state() const {
        std::vector<std::string> out;
        for (
            const char* sql :
            {"SELECT id, storage_scope, created_at FROM folder_sources ORDER BY id",
             "SELECT id, folder_source_id, portable_placement_kind, grid_x FROM boxes ORDER BY id",
             "SELECT alias_source_id, canonical_source_id, length(relative_path_key) FROM portable_source_aliases ORDER BY 1",
             "SELECT alias_placement_id, canonical_placement_id, canonical_source_id, placement_kind FROM "
             "portable_placement_aliases ORDER BY 1",
             "SELECT entity_kind, entity_id, tombstone FROM portable_workspace_outbox ORDER BY entity_kind, entity_id",
             "SELECT entity_id, folder_source_id, placement_kind, desired_grid_x, lamport_clock, device_id, operation_id, "
             "materialized FROM portable_box_placement_intents ORDER BY entity_id",
             "SELECT entity_id, payload_json FROM portable_entity_versions WHERE entity_kind = 'source' ORDER BY 1"})
            for (std::string& row : rows(*pool, sql)) out.push_back(std::move(row));
        return out;
    }
};

TEST_F(IdentityRepair, ANewDatabaseIsRepairedAtStartUp) {
    // The false says that the database is new, and the repair then runs to its end inside this
    // call. With true, as in a later test, the call leaves the repair undone.
    ASSERT_TRUE(open_portable_workspace(*pool, workspace, false));
    const std::string c = canonical();
    // The automatic placement's id is built on the canonical source id, so it can be derived only
    // once the source's own id is known.
    const std::string automatic = rules::derive_automatic_placement_id(kWorkspaceId, c).value();
    const std::string startup = startup_operation_id(kWorkspaceId, kOwnBox).value();
    // One source for the folder, keeping the oldest row's values; the others as they were.
    EXPECT_EQ(rows(*pool, "SELECT id, created_at FROM folder_sources ORDER BY created_at"),
              (std::vector<std::string>{c + "|10", std::string(kOutside) + "|30", std::string(kLocalWorld) + "|40"}));
    // The canonical id is listed as its own alias, so a lookup with any of the three ids leads to
    // the same source. The outside folder and the local world's folder get no alias.
    EXPECT_EQ(rows(*pool,
                   "SELECT alias_source_id, canonical_source_id, length(relative_path_key) FROM "
                   "portable_source_aliases ORDER BY alias_source_id"),
              (std::vector<std::string>{c + "|" + c + "|32", std::string(kFirst) + "|" + c + "|32",
                                        std::string(kSecond) + "|" + c + "|32"}));
    // The smaller automatic placement gets the derived id; the other becomes the user's own.
    EXPECT_EQ(
        rows(*pool, "SELECT id, folder_source_id, portable_placement_kind FROM boxes ORDER BY grid_x"),
        (std::vector<std::string>{automatic + "|" + c + "|automatic", std::string(kOwnBox) + "|" + c + "|explicit",
                                  std::string(kOtherAuto) + "|" + c + "|explicit",
                                  std::string(kOutsideBox) + "|" + kOutside + "|explicit"}));
    // The old placement id remains resolvable after the box has moved to the derived one.
    EXPECT_EQ(one(*pool, std::string("SELECT canonical_placement_id FROM portable_placement_aliases WHERE "
                                     "alias_placement_id = '") +
                             kAutoBox + "'"),
              automatic);
    // The identity changes go out to the other devices; kinds and aliases alone do not.
    EXPECT_EQ(rows(*pool, "SELECT entity_kind, entity_id, tombstone FROM portable_workspace_outbox ORDER BY 1, 2"),
              (std::vector<std::string>{"box|" + automatic + "|0", std::string("box|") + kAutoBox + "|1",
                                        "source|" + c + "|0", std::string("source|") + kFirst + "|1",
                                        std::string("source|") + kSecond + "|1"}));
    // The stored version follows the source and names it.
    EXPECT_EQ(
        one(*pool, "SELECT payload_json FROM portable_entity_versions WHERE entity_kind = 'source' AND entity_id = '" +
                       c + "'"),
        "{\"id\":\"" + c + "\",\"portableSourceId\":\"" + c + "\"}");
    // Every portable box has the intent of where it stands; one without a version gets the start-up one.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_box_placement_intents WHERE materialized = 1"), "4");
    // This box has no stored version to take its values from, so it starts with clock 0 and an
    // empty vector clock. The operation id is derived from workspace and box, which makes it the
    // same if the step is repeated.
    EXPECT_EQ(one(*pool, std::string("SELECT lamport_clock || ',' || device_id || ',' || operation_id || ',' || "
                                     "vector_clock_json || ',' || placement_kind FROM portable_box_placement_intents "
                                     "WHERE entity_id = '") +
                             kOwnBox + "'"),
              std::string("0,") + kDevice + "," + startup + ",{},explicit");
    EXPECT_EQ(one(*pool, std::string("SELECT count(*) FROM local_startup_migrations WHERE migration_key = '") +
                             storage::kLogicalIdentitiesMigrationKey + "'"),
              "1");
    EXPECT_EQ(one(*pool, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");
}

TEST_F(IdentityRepair, RunningItAgainChangesNothing) {
    ASSERT_TRUE(open_portable_workspace(*pool, workspace, false));
    const std::vector<std::string> once = state();
    // Takes away the record of completion, so the second run cannot be skipped on account of it
    // and has to go over data that is already repaired.
    exec_ok(*pool, "DELETE FROM local_startup_migrations");
    LogicalIdentityRepairProgress progress;
    // Three sources are left, which fit into the first page. The second call finds neither a
    // further source nor a box without an intent, so it finishes: two steps.
    int steps = 0;
    // One call does one short step and returns true once nothing is left. The position is kept in
    // progress, so the same object has to be passed each time.
    for (;;) {
        auto step = repair_portable_logical_identities(*pool, workspace, progress);
        ASSERT_TRUE(step) << step.error().log_text();
        ++steps;
        if (*step) break;
    }
    // Pages of at most 8 sources and the one empty box batch.
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(state(), once);
}

TEST_F(IdentityRepair, AnExistingDatabaseLeavesItToTheDeferredMaintenanceInShortSteps) {
    for (int i = 0; i < 20; ++i) {
        // Builds ids such as c0000000-0000-4000-8000-000000000007 for i = 7; the leading zero
        // below 10 keeps the last group at twelve characters.
        const std::string id = "c" + std::string(7, '0') + "-0000-4000-8000-" + std::string(10, '0') +
                               (i < 10 ? "0" : "") + std::to_string(i);
        add_source(id.c_str(), root.path() / ("Folder " + std::to_string(i)), 100 + i, "portable");
    }
    // With true the call succeeds without repairing anything: the next two checks find no alias
    // and no completion record.
    ASSERT_TRUE(open_portable_workspace(*pool, workspace, true));
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_source_aliases"), "0");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM local_startup_migrations"), "0");

    LogicalIdentityRepairProgress progress;
    std::vector<std::string> aliases_after_each;
    for (;;) {
        auto step = repair_portable_logical_identities(*pool, workspace, progress);
        ASSERT_TRUE(step);
        // Read between two steps, so it shows what each step left behind in the database.
        aliases_after_each.push_back(one(*pool, "SELECT count(*) FROM portable_source_aliases"));
        if (*step) break;
    }
    // 24 sources: three pages; the empty fourth and the batch of the four boxes in one step; then the
    // empty batch that records the completion.
    EXPECT_EQ(aliases_after_each.size(), 5u);
    // The count already grows from the first page to the second, so the work is stored page by
    // page and not in one go at the end.
    EXPECT_LT(std::stoi(aliases_after_each[0]), std::stoi(aliases_after_each[1]));
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM folder_sources WHERE id LIKE 'c0000000%'"), "0");
    // The record is checked after the loop has ended, together with the old ids being gone; it
    // must exist once, however many steps were taken.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM local_startup_migrations"), "1");
}

// A forked child is killed inside a repair step's transaction; the next start repairs everything once.
class IdentityRepairCrash : public IdentityRepair, public ::testing::WithParamInterface<ApplicationStep> {};

TEST_P(IdentityRepairCrash, TheNextStartRepairsOnce) {
    // The same file that the fixture's pool opened, so parent and child work on one database in
    // turn.
    const fs::path database = data.path() / "local.sqlite3";
    // Closed before the fork, since an open SQLite connection must not be carried over into a
    // child process. The child works with a pool of its own.
    pool.reset();
    // The result is discarded because the child is meant to die inside the call and never gets to
    // report one.
    run_in_child_killed_at(database, GetParam(),
                           [&](storage::DatabasePool& own) { (void)open_portable_workspace(own, workspace, false); });

    // Opening the file again lets SQLite roll back what the killed process had not committed.
    pool = storage::testing::open_pool(database);
    // The same expectations hold for both crash points. Even when the child dies after the
    // placements were repaired, the re-keyed sources, the queued changes and the suppression flag
    // must all be back as they were.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_source_aliases"), "0");
    EXPECT_EQ(one(*pool,
                  "SELECT count(*) FROM folder_sources WHERE id IN ('" + std::string(kFirst) + "', '" + kSecond + "')"),
              "2");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM local_startup_migrations"), "0");
    EXPECT_EQ(one(*pool, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");

    // An ordinary start, with no special handling of the earlier crash.
    ASSERT_TRUE(open_portable_workspace(*pool, workspace, false));
    // The totals equal those of an undisturbed repair. The aliases are the canonical id and the
    // two old ones, and the sources are the merged folder, the outside one and the local world's.
    // The outbox has two box and three source changes, and the four boxes have one intent each.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_source_aliases"), "3");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM folder_sources"), "3");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox"), "5");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_box_placement_intents"), "4");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM local_startup_migrations"), "1");
}

// One crash point lies after the sources were re-keyed, the other after the placements were
// repaired; each runs as a test of its own with a fresh fixture.
INSTANTIATE_TEST_SUITE_P(EveryStep, IdentityRepairCrash,
                         ::testing::Values(ApplicationStep::SourcesRekeyed, ApplicationStep::PlacementsRepaired));

}  // namespace
}  // namespace vantarel::portable::sync
