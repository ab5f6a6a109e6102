/*
 * Checks how a scanned and planned folder becomes database rows, using real files in a temporary
 * folder and a new database for the fixture's tests. Such a test scans the chosen folder, plans a
 * world from the tree, hands both to persist_folder_world and reads the tables back as text
 * through SQL. A planned box refers to its scanned node by index, so a plan has meaning only
 * together with the tree it was made from. The refusal tests compare row counts before and after
 * the call. The last test needs neither disk nor database and compares hand-built trees.
 */
#include "planning/folder_world_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "storage/registration/source_registration.hpp"
#include "storage/storage_test_support.hpp"
#include "util/hex.hpp"

namespace vantarel::planning {
namespace {

namespace fs = std::filesystem;
using storage::testing::exec_ok;
using storage::testing::one;
using storage::testing::rows;

// One fixed time goes to both the planner and the store, so the stored timestamps can be compared
// as exact text.
constexpr std::int64_t kNow = 1'700'000'000'000;

// The parent folders come first because an ofstream creates a file but no directories. The stream
// is a temporary, so it is flushed and closed at the end of the statement and a scan that follows
// sees the full content.
void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Adds the outer quotes only and does not double quotes inside the text, so pass ids and names
// that contain no single quote.
std::string q(std::string_view text) { return "'" + std::string(text) + "'"; }

// GoogleTest builds a new fixture object for each test, so changes to state_ in one test never
// reach the next. dir_ is declared before state_ and is therefore destroyed after it, which keeps
// the folder in place until the state has let go of its database.
class FolderWorldStore : public ::testing::Test {
protected:
    // The three files give both shapes a scan tells apart: Docs is a subfolder that becomes the
    // single room, notes.txt is a file at the top level. No workspace layout or managed root is
    // set here; tests that need one assign it before they persist.
    void SetUp() override {
        state_.database = storage::testing::fresh_database(dir_);
        chosen_ = dir_ / "Projects";
        write_file(chosen_ / "Docs" / "a.txt", "a");
        write_file(chosen_ / "Docs" / "b.txt", "bb");
        write_file(chosen_ / "notes.txt", "n");
    }

    // Looks the pool up at the time of the call, so the helpers follow a test that puts another
    // database into state_.
    storage::DatabasePool& db() { return *state_.database; }

    // ASSERT_TRUE cannot be used in a function that returns a value. A failed scan is therefore
    // recorded with EXPECT_TRUE, and the caller goes on with an empty tree. The error text is
    // evaluated only when the check fails.
    ScannedFolderTree scan(const fs::path& folder) {
        auto tree = scan_folder_tree(folder.string(), true);
        EXPECT_TRUE(tree) << tree.error().debug_form();
        return tree ? std::move(*tree) : ScannedFolderTree{};
    }

    // Like scan(), this records a failure and returns an empty plan, so a test that loops over the
    // result should first assert that it holds something.
    PlannedFolderWorld plan(const ScannedFolderTree& tree) {
        auto planned = plan_folder_world(tree, kNow);
        EXPECT_TRUE(planned) << planned.error().debug_form();
        return planned ? std::move(*planned) : PlannedFolderWorld{};
    }

    // The count comes back as text, which is why the tests compare it with std::to_string or a
    // literal such as "0".
    std::string count(const std::string& table) { return one(db(), "SELECT COUNT(*) FROM " + table); }

    // Every table a persisted world writes, as counts; equal before and after a refused write.
    std::string footprint() {
        std::string out;
        // The result reads like "rooms=1 plan_segments=4 ...". It holds counts only: an added or
        // removed row shows up, while a changed value in an existing row does not.
        for (const char* table :
             {"rooms", "plan_segments", "floor_lines", "plan_lights", "cabinets", "boxes", "folder_sources",
              "portable_placement_aliases", "portable_source_aliases", "managed_global_references"})
            out += std::string(table) + "=" + count(table) + " ";
        return out;
    }

    // A managed source for `path`, listed as a top-level entry of the managed root.
    void add_managed_top_level(const std::string& id, const fs::path& path, bool is_file) {
        // The locator is resolved from the real path, so the file or folder must exist before this
        // helper is called.
        auto locator = storage::resolve_source_locator(path, is_file);
        // A failed assertion leaves only this helper, not the test that called it; the test is
        // still marked as failed.
        ASSERT_TRUE(locator);
        const std::string hash = util::hex_lower(locator->locator_hash);
        // Hash and locator are raw bytes. As hex they fit into an X'..' blob literal whatever
        // bytes they contain.
        const std::string native = util::hex_lower(locator->native_locator);
        exec_ok(db(),
                "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, managed, "
                "source_kind, created_at, updated_at) VALUES (" +
                    q(id) + ", 'linux', X'" + native + "', X'" + hash + "', " + q(locator->display_name) + ", 1, " +
                    (is_file ? "'file'" : "'directory'") + ", 1, 1)");
        // The same hash serves as entry_key and top_level_key, which makes the entry its own top
        // level, in line with relative_depth 1. The id passed in links this row to the source
        // inserted above.
        exec_ok(db(),
                "INSERT INTO managed_sync_entries (entry_key, top_level_key, platform, locator_native, "
                "locator_hash, display_name, source_kind, relative_depth, folder_source_id, "
                "last_seen_generation, created_at, updated_at) VALUES (X'" +
                    hash + "', X'" + hash + "', 'linux', X'" + native + "', X'" + hash + "', 'x', " +
                    (is_file ? "'file'" : "'directory'") + ", 1, " + q(id) + ", 1, 1, 1)");
    }

    ::vantarel::testing::TempDir dir_;
    fs::path chosen_;
    storage::LocalState state_;
};

TEST_F(FolderWorldStore, WritesThePlannedWorldInOneGo) {
    // The older room holds sort_order 7, so the new world is expected at 8, one past the highest.
    // On an empty table the test could not tell this from a fixed start value.
    exec_ok(db(),
            "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) "
            "VALUES ('older', 'Older', 7, 10, 10, 1, 1)");
    const ScannedFolderTree tree = scan(chosen_);
    const PlannedFolderWorld planned = plan(tree);
    // Without at least one box the loops below would pass without checking anything.
    ASSERT_FALSE(planned.boxes.empty());

    auto persisted = persist_folder_world(state_, tree, planned, kNow);
    ASSERT_TRUE(persisted) << persisted.error().debug_form();
    // This is a reference into the result, so persisted has to stay alive and unchanged for the
    // rest of the test.
    const std::string& world = persisted->world_id;
    const std::string where = " WHERE room_id = " + q(world);

    // one() joins the columns with "|" and writes NULL for missing values. The final "1" is the
    // result of the SQL comparison: the player starts exactly at the entry position and yaw.
    EXPECT_EQ(one(db(),
                  "SELECT name, sort_order, grid_width, grid_depth, ceiling_color, ceiling_style, floor_color, "
                  "floor_material, boundary_north_color, boundary_south_color, boundary_west_color, "
                  "boundary_east_color, password_salt, password_hash, revision, created_at, updated_at, "
                  "entry_x = player_x AND entry_z = player_z AND entry_yaw = player_yaw FROM rooms WHERE id = " +
                      q(world)),
              "Projects|8|" + std::to_string(planned.grid_width) + "|" + std::to_string(planned.grid_depth) +
                  "|#DCECF8|smooth|#DDEFD8|solid|#9A5B38|#C87532|#7B4A2E|#D99045|NULL|NULL|1|" + std::to_string(kNow) +
                  "|" + std::to_string(kNow) + "|1");
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM plan_segments" + where), std::to_string(planned.segments.size()));
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM floor_lines" + where), std::to_string(planned.floor_lines.size()));
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM plan_lights" + where), std::to_string(planned.lights.size()));
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM cabinets" + where), std::to_string(planned.cabinets.size()));
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM boxes" + where), std::to_string(planned.boxes.size()));

    // Each planned box stands where the plan put it, showing the item of its node.
    for (const PlannedBox& box : planned.boxes) {
        // box.entry is an index into the nodes of the very tree that was planned. Reordering the
        // nodes between planning and persisting would attach boxes to the wrong items.
        const ScannedNode& node = tree.nodes[box.entry];
        // The row is looked up by world and grid position, then compared with the item behind the
        // box. A box stored in the right cell but joined to another source fails here.
        EXPECT_EQ(one(db(),
                      "SELECT sources.display_name, sources.source_kind, sources.storage_scope, boxes.color, "
                      "boxes.size_preset, boxes.rotation_quarter_turns, boxes.portable_placement_kind FROM boxes "
                      "JOIN folder_sources sources ON sources.id = boxes.folder_source_id WHERE boxes.room_id = " +
                          q(world) + " AND grid_x = " + std::to_string(box.grid_x) + " AND grid_y = " +
                          std::to_string(box.grid_y) + " AND grid_z = " + std::to_string(box.grid_z)),
                  node.source.display_name + "|" + (node.is_file ? "file" : "directory") + "|portable|" + box.color +
                      "|" + std::string(json::wire_name(box.size)) + "|" + std::to_string(box.rotation_quarter_turns) +
                      "|explicit");
    }
    // Sources belong to items, not to boxes. The set counts a node once even if several boxes
    // showed it, and that number must match both the reported ids and the rows in the table.
    std::set<std::uint64_t> distinct;
    for (const PlannedBox& box : planned.boxes) distinct.insert(box.entry);
    EXPECT_EQ(persisted->inserted_source_ids.size(), distinct.size());
    EXPECT_EQ(count("folder_sources"), std::to_string(distinct.size()));
    // Without a workspace: no aliases; without a managed root: no references.
    EXPECT_EQ(count("portable_placement_aliases"), "0");
    EXPECT_EQ(count("portable_source_aliases"), "0");
    EXPECT_EQ(count("managed_global_references"), "0");
}

// Path, name and content are the same after the swap, so only the identity of the file on disk can
// reveal the change. The store has to compare the disk with the scan instead of relying on the
// path.
TEST_F(FolderWorldStore, AnItemChangedAfterTheScanWritesNothing) {
    const ScannedFolderTree tree = scan(chosen_);
    const PlannedFolderWorld planned = plan(tree);
    // Taken after planning and right before the call, so a difference can only come from
    // persist_folder_world.
    const std::string before = footprint();
    // The same name, another file. The old file is kept outside the chosen folder, so that the new one
    // cannot be given its inode back.
    fs::rename(chosen_ / "Docs" / "a.txt", chosen_.parent_path() / "replaced-a.txt");
    write_file(chosen_ / "Docs" / "a.txt", "a");
    auto persisted = persist_folder_world(state_, tree, planned, kNow);
    ASSERT_FALSE(persisted);
    EXPECT_EQ(persisted.error().kind(), ErrorKind::FolderWorldChanged);
    EXPECT_EQ(footprint(), before);
}

TEST_F(FolderWorldStore, AKnownSourceIsReusedAndRefreshed) {
    const ScannedFolderTree tree = scan(chosen_);
    const PlannedFolderWorld planned = plan(tree);
    ASSERT_TRUE(persist_folder_world(state_, tree, planned, kNow));
    // Spoils the stored rows on purpose. Otherwise a second run that merely found them and left
    // them untouched would look the same as one that refreshed them.
    exec_ok(db(), "UPDATE folder_sources SET display_name = 'stale', status = 'missing'");

    // The time is 5 ms later than in the first run, so last_seen_at shows which run wrote it last.
    auto again = persist_folder_world(state_, tree, planned, kNow + 5);
    ASSERT_TRUE(again) << again.error().debug_form();
    EXPECT_TRUE(again->inserted_source_ids.empty());
    // For n sources the expected text is "n|2|2|1700000000005|n|0". Minimum and maximum revision
    // together prove that no row was skipped or raised twice, and the two sums prove that status
    // and name were restored on all n rows.
    EXPECT_EQ(one(db(),
                  "SELECT COUNT(*), MIN(revision), MAX(revision), MIN(last_seen_at), SUM(status = 'available'), "
                  "SUM(display_name = 'stale') FROM folder_sources"),
              count("folder_sources") + "|2|2|" + std::to_string(kNow + 5) + "|" + count("folder_sources") + "|0");
    // Only the sources are shared between runs; persisting the same plan again still creates a
    // second world.
    EXPECT_EQ(count("rooms"), "2");
}

TEST_F(FolderWorldStore, AKnownSourceOfAnotherKindOrScopeRefusesEverything) {
    const ScannedFolderTree tree = scan(chosen_);
    const PlannedFolderWorld planned = plan(tree);
    ASSERT_TRUE(persist_folder_world(state_, tree, planned, kNow));
    // Each pair holds a change and the statement that undoes it. Swapping file and directory is
    // its own inverse, so the first pair repeats one statement. The scope is changed together with
    // local_world_id, and both are put back together.
    const std::pair<const char*, const char*> changes[] = {
        {"UPDATE folder_sources SET source_kind = CASE source_kind WHEN 'file' THEN 'directory' ELSE 'file' END",
         "UPDATE folder_sources SET source_kind = CASE source_kind WHEN 'file' THEN 'directory' ELSE 'file' END"},
        {"UPDATE folder_sources SET storage_scope = 'local_world', local_world_id = 'w'",
         "UPDATE folder_sources SET storage_scope = 'portable', local_world_id = NULL"},
    };
    for (const auto& [change, revert] : changes) {
        SCOPED_TRACE(change);
        exec_ok(db(), change);
        // Measured after the manual change, so it describes the state that the refused call must
        // leave behind.
        const std::string before = footprint();
        auto refused = persist_folder_world(state_, tree, planned, kNow);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), ErrorKind::ManagedRootMismatch);
        EXPECT_EQ(footprint(), before);
        // Without this the next change would be tested on rows that are still wrong from the
        // previous one, and the refusal could have the earlier cause.
        exec_ok(db(), revert);
    }
}

TEST_F(FolderWorldStore, InsideAWorkspaceSourcesGetPortableIdsAndBoxesTheirAliases) {
    storage::WorkspaceLayout layout;
    // The workspace root is the parent of the chosen folder, so the scanned items lie below it.
    // canonical() resolves symbolic links in the path of the temporary folder.
    layout.managed_root = fs::canonical(dir_.path());
    layout.workspace_id = "0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a5c";
    state_.workspace_layout = layout;
    const ScannedFolderTree tree = scan(chosen_);
    const PlannedFolderWorld planned = plan(tree);
    auto first = persist_folder_world(state_, tree, planned, kNow);
    ASSERT_TRUE(first) << first.error().debug_form();
    EXPECT_EQ(count("portable_placement_aliases"), std::to_string(planned.boxes.size()));
    // The join accepts only aliases whose alias and canonical id are both the id of the box. As
    // the total above equals the number of boxes, a full count here means that no alias points
    // elsewhere.
    EXPECT_EQ(one(db(),
                  "SELECT COUNT(*) FROM portable_placement_aliases aliases JOIN boxes ON boxes.id = "
                  "aliases.alias_placement_id WHERE aliases.canonical_placement_id = boxes.id AND "
                  "aliases.canonical_source_id = boxes.folder_source_id AND aliases.placement_kind = 'explicit'"),
              std::to_string(planned.boxes.size()));
    // The same check for sources: a new source starts out as its own canonical source.
    EXPECT_EQ(one(db(),
                  "SELECT COUNT(*) FROM portable_source_aliases aliases JOIN folder_sources sources ON "
                  "sources.id = aliases.alias_source_id AND aliases.canonical_source_id = sources.id"),
              count("folder_sources"));

    // The same relative path below the same workspace gives the same ids on another device.
    const std::vector<std::string> ids = first->inserted_source_ids;
    ::vantarel::testing::TempDir other;
    // Only the database is replaced. The files, the tree, the plan and the workspace id stay, so
    // the ids have to come from those and not from rows written earlier or from chance.
    state_.database = storage::testing::fresh_database(other);
    auto second = persist_folder_world(state_, tree, planned, kNow);
    ASSERT_TRUE(second);
    // The vectors are compared element by element, so the order of the ids must match as well.
    EXPECT_EQ(second->inserted_source_ids, ids);
}

TEST_F(FolderWorldStore, ManagedItemsJoinTheScanAndTheNewWorldBecomesHome) {
    // The chosen folder is the managed root; "Docs" is one of its managed top-level folders, and a
    // managed file lies outside the chosen folder.
    state_.managed_root = fs::canonical(chosen_);
    write_file(dir_ / "elsewhere.txt", "e");
    // Docs is inside the chosen folder and will be matched with a node the scan already has; the
    // file registered next is not, and needs a node of its own.
    add_managed_top_level("docs-source", chosen_ / "Docs", false);
    add_managed_top_level("outside-source", dir_ / "elsewhere.txt", true);
    // persist_folder_world needs this settings row when a managed root is set, because it stores
    // the new home world there.
    exec_ok(db(), "INSERT INTO managed_sync_config (id, created_at, updated_at) VALUES (1, 1, 1)");

    ScannedFolderTree tree = scan(chosen_);
    // Read before the merge, which extends the tree in place. It is later also the index of the
    // appended node.
    const std::size_t scanned_nodes = tree.nodes.size();
    ASSERT_EQ(tree.rooms.size(), 1u);
    // After the merge Docs is no longer a room but is listed in extra_nodes, and the outside file
    // is appended as one more node. The merge must run before planning, since the plan stores node
    // indexes.
    ASSERT_TRUE(load_managed_top_level_sources(state_, chosen_.string(), tree));
    EXPECT_TRUE(tree.rooms.empty()) << "a managed folder is no room of its own";
    ASSERT_EQ(tree.nodes.size(), scanned_nodes + 1);
    ASSERT_EQ(tree.extra_nodes.size(), 2u);
    // Node order: the folder first.
    EXPECT_EQ(tree.nodes[tree.extra_nodes[0]].source.display_name, "Docs");
    // The label carries the id of the existing source, which lets the store reuse that source.
    EXPECT_EQ(tree.nodes[tree.extra_nodes[0]].label, std::optional<std::string>("docs-source"));
    EXPECT_EQ(tree.extra_nodes[1], scanned_nodes);
    EXPECT_TRUE(tree.nodes[scanned_nodes].managed_reference);

    // A second scan merged the same way is the same folder.
    ScannedFolderTree second = scan(chosen_);
    // The second scan has to be merged too; a bare scan would still list Docs as a room and lack
    // the outside file.
    ASSERT_TRUE(load_managed_top_level_sources(state_, chosen_.string(), second));
    EXPECT_TRUE(folder_scans_equal(tree, second));

    const PlannedFolderWorld planned = plan(tree);
    auto persisted = persist_folder_world(state_, tree, planned, kNow);
    ASSERT_TRUE(persisted) << persisted.error().debug_form();
    const std::string world = persisted->world_id;
    // The inner query sorts the rows because group_concat by itself promises no order. Both
    // references are expected with representation_suppressed 0.
    EXPECT_EQ(one(db(),
                  "SELECT group_concat(folder_source_id || ':' || representation_suppressed) FROM (SELECT * FROM "
                  "managed_global_references WHERE world_id = " +
                      q(world) + " ORDER BY folder_source_id)"),
              "docs-source:0,outside-source:0");
    EXPECT_EQ(
        one(db(), "SELECT home_room_id, landing_grid_x, landing_grid_z, revision FROM managed_sync_config"),
        world + "|" + std::to_string(planned.landing_grid_x) + "|" + std::to_string(planned.landing_grid_z) + "|2");
    // Items below the managed root are managed sources.
    EXPECT_EQ(one(db(), "SELECT managed FROM folder_sources WHERE display_name = 'notes.txt'"), "1");
}

// A managed root is set, but the row in managed_sync_config is not inserted. The call must fail as
// a whole: a new world that could not be recorded as home must not remain in the tables.
TEST_F(FolderWorldStore, AMissingManagedSettingsRowLeavesNoTrace) {
    state_.managed_root = fs::canonical(chosen_);
    const ScannedFolderTree tree = scan(chosen_);
    const PlannedFolderWorld planned = plan(tree);
    const std::string before = footprint();
    auto refused = persist_folder_world(state_, tree, planned, kNow);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::CorruptData);
    EXPECT_EQ(footprint(), before);
}

TEST_F(FolderWorldStore, WithoutAManagedRootTheScanIsLeftAlone) {
    ScannedFolderTree tree = scan(chosen_);
    // The merge works on the tree it is given, so the comparison needs a copy made beforehand.
    const ScannedFolderTree copy = tree;
    ASSERT_TRUE(load_managed_top_level_sources(state_, chosen_.string(), tree));
    EXPECT_TRUE(folder_scans_equal(tree, copy));
}

// Starts from a tree with one node and one room, so that index 0 is valid in the lambdas, and
// changes one thing per case. A field added to the scan types needs a case here, or a comparison
// that ignores it will go unnoticed.
TEST(FolderScanComparison, AnyFieldOfANodeOrRoomCounts) {
    ScannedFolderTree base;
    base.world_name = "W";
    ScannedNode node;
    node.canonical_path = "/w/a";
    node.source.display_name = "a";
    base.nodes.push_back(node);
    base.rooms.push_back(ScannedRoom{"room", {0}, 0, FileCategory::Document});
    // Establishes that the base equals itself; otherwise the inequality checks below would prove
    // nothing.
    ASSERT_TRUE(folder_scans_equal(base, base));

    // A new value must differ from the one in base, for example 1 skipped entry against the
    // default. The lambdas capture nothing, which is what allows them to be stored as plain
    // function pointers.
    const std::vector<std::pair<std::string, void (*)(ScannedFolderTree&)>> changes = {
        {"skipped", [](ScannedFolderTree& t) { t.skipped_entries = 1; }},
        {"name", [](ScannedFolderTree& t) { t.world_name = "V"; }},
        {"path", [](ScannedFolderTree& t) { t.nodes[0].canonical_path = "/w/b"; }},
        {"identity", [](ScannedFolderTree& t) { t.nodes[0].source.inode = 9; }},
        {"kind", [](ScannedFolderTree& t) { t.nodes[0].is_file = true; }},
        {"modified", [](ScannedFolderTree& t) { t.nodes[0].modified_at = 5; }},
        {"size", [](ScannedFolderTree& t) { t.nodes[0].size = BoxSize::Large; }},
        {"category", [](ScannedFolderTree& t) { t.nodes[0].category = FileCategory::Video; }},
        {"existing source", [](ScannedFolderTree& t) { t.nodes[0].label = "s"; }},
        {"managed", [](ScannedFolderTree& t) { t.nodes[0].managed_reference = true; }},
        {"listed", [](ScannedFolderTree& t) { t.extra_nodes.push_back(0); }},
        {"top files", [](ScannedFolderTree& t) { t.top_level_files.push_back(0); }},
        {"children", [](ScannedFolderTree& t) { t.rooms[0].child_nodes.clear(); }},
        {"room category", [](ScannedFolderTree& t) { t.rooms[0].dominant_category = FileCategory::Audio; }},
        {"extra node", [](ScannedFolderTree& t) { t.nodes.push_back(t.nodes[0]); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // A new copy for each case keeps changes from adding up, so one field alone has to make
        // the trees unequal.
        ScannedFolderTree changed = base;
        change(changed);
        EXPECT_FALSE(folder_scans_equal(base, changed));
    }
}

}  // namespace
}  // namespace vantarel::planning
