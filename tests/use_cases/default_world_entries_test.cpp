// The default-world template's entries created below the managed root and placed as the new world's boxes.

#include "use_cases/default_world_entries.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "storage/registration/source_registration.hpp"
#include "storage/state/local_state.hpp"
#include "storage/storage_test_support.hpp"
#include "storage/template_world_test_support.hpp"
#include "util/uuid.hpp"

namespace vantarel::use_cases {
namespace {

using namespace storage::testing;
using storage::GridCell;
using storage::LocalState;
using storage::register_folder_source;

// Runs place_default_world_entries against a temporary managed root and a fresh database, then
// compares the files on disk with the rows in boxes and folder_sources. Each case builds its own
// PlacedWorld, which creates the root folder before the state points at it and draws a new UUID as
// the world's id. The constructor inserts no world row, so a test that expects boxes calls
// insert_world before placing the entries. The member dir is declared first and therefore outlives
// the state, whose database was made in it.
struct PlacedWorld {
    TempDir dir;
    std::filesystem::path root;
    LocalState state;
    std::string id = util::Uuid::new_v7().to_string();
    PlacedWorld() {
        root = dir / "workspace";
        std::filesystem::create_directory(root);
        state.database = fresh_database(dir);
        state.managed_root = root;
    }
};

TEST(DefaultWorldEntries, StarterBoxesStandWhereTheTemplateSays) {
    // The cells scale with the world size: 90 and 108 at size 200 become 45 and 54 at size 100,
    // while 95, whose half is 47.5, is expected as 48.
    for (const auto& [size, first, second] :
         {std::tuple{200, "90|0|95", "108|0|95"}, std::tuple{100, "45|0|48", "54|0|48"}}) {
        SCOPED_TRACE(size);
        PlacedWorld w;
        const templates::DefaultWorldTemplate sized = shipped_at(size);
        ASSERT_TRUE(insert_world(*w.state.database, w.id, sized.manifest.world));
        auto placed = place_default_world_entries(w.state, sized, w.id);
        ASSERT_TRUE(placed) << placed.error().debug_form();
        EXPECT_TRUE(std::filesystem::is_directory(w.root / "Getting started"));
        EXPECT_EQ(read_file(w.root / "AI_WORLD_BUILD_GUIDE.md"), shipped().guide);
        // Ordering by grid_x puts the folder's box first at both sizes, since 90 < 108 and 45 <
        // 54. The guide's box shows that the label and the source's display name are kept apart.
        EXPECT_EQ(
            rows(*w.state.database,
                 "SELECT b.grid_x || '|' || b.grid_y || '|' || b.grid_z, b.label_override, b.color, b.size_preset, "
                 "s.managed, s.display_name FROM boxes b JOIN folder_sources s ON s.id = b.folder_source_id "
                 "ORDER BY b.grid_x"),
            (std::vector<std::string>{std::string(first) + "|Getting started|#2F7664|normal|1|Getting started",
                                      std::string(second) + "|Import help|#2F7664|normal|1|AI_WORLD_BUILD_GUIDE.md"}));
    }
}

TEST(DefaultWorldEntries, ExistingFileKeepsItsContentAndOccupiedCellFallsBack) {
    PlacedWorld w;
    ASSERT_TRUE(insert_world(*w.state.database, w.id, shipped().manifest.world));
    { std::ofstream(w.root / "AI_WORLD_BUILD_GUIDE.md") << "my own notes"; }
    // A box of another source already stands on the guide's cell.
    std::filesystem::create_directory(w.root / "other");
    // This has to run before the placement, so that the guide finds 108|0|95 taken and must move.
    ASSERT_TRUE(register_folder_source(
        w.state.managed_root, *w.state.database,
        {w.root / "other", w.id, records::SourceKind::Directory, false, GridCell{108, 0, 95}, std::nullopt}));
    ASSERT_TRUE(place_default_world_entries(w.state, shipped(), w.id));
    EXPECT_EQ(read_file(w.root / "AI_WORLD_BUILD_GUIDE.md"), "my own notes");
    const std::string guide_cell = one(*w.state.database,
                                       "SELECT b.grid_x || ',' || b.grid_z FROM boxes b JOIN folder_sources s ON "
                                       "s.id = b.folder_source_id WHERE s.display_name = 'AI_WORLD_BUILD_GUIDE.md'");
    // Both checks are needed: a guide without any box would yield "<no row>", which also differs
    // from "108,95".
    EXPECT_NE(guide_cell, "108,95");
    EXPECT_NE(guide_cell, "<no row>");
}

TEST(DefaultWorldEntries, WrongKindInTheWayIsRefused) {
    {
        PlacedWorld w;
        { std::ofstream(w.root / "Getting started") << "a file"; }
        auto placed = place_default_world_entries(w.state, shipped(), w.id);
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().kind(), ErrorKind::InvalidFolder);
        EXPECT_EQ(read_file(w.root / "Getting started"), "a file");
    }
    {
        PlacedWorld w;
        std::filesystem::create_directory(w.root / "AI_WORLD_BUILD_GUIDE.md");
        auto placed = place_default_world_entries(w.state, shipped(), w.id);
        ASSERT_FALSE(placed);
        // The error kind follows the entry that was wanted, not the one found: a file in the
        // folder's place gives InvalidFolder, a folder in the file's place gives InvalidFile.
        EXPECT_EQ(placed.error().kind(), ErrorKind::InvalidFile);
        // The disk phase failed: nothing was registered.
        EXPECT_EQ(one(*w.state.database, "SELECT COUNT(*) FROM folder_sources"), "0");
    }
}

TEST(DefaultWorldEntries, WithoutManagedRootNothingHappens) {
    PlacedWorld w;
    // Clearing the optional leaves the folder itself on disk, so the test can still look inside
    // it. A missing root counts as success with nothing to do.
    w.state.managed_root.reset();
    ASSERT_TRUE(place_default_world_entries(w.state, shipped(), w.id));
    EXPECT_TRUE(std::filesystem::is_empty(w.root));
}

}  // namespace
}  // namespace vantarel::use_cases
