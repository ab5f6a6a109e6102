#include "storage/worlds/template_world.hpp"
#include "storage/registration/source_registration.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "storage/database/transaction.hpp"
#include "storage/state/local_state.hpp"
#include "storage/storage_test_support.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

using testing::fresh_database;
using testing::one;
using testing::rows;
using testing::TempDir;

const templates::DefaultWorldTemplate& shipped() {
    static const templates::DefaultWorldTemplate loaded = [] {
        auto t = templates::load_default_world_template();
        if (!t) throw std::runtime_error("the shipped template does not load");
        return std::move(*t);
    }();
    return loaded;
}

// The shipped template carried over to n by n cells.
templates::DefaultWorldTemplate shipped_at(std::int32_t n) {
    auto sized = template_at_size(shipped(), n, n);
    if (!sized) throw std::runtime_error("the shipped template does not fit");
    return std::move(*sized);
}

// Inserts a world in its own transaction and commits only when the insert succeeded.
Result<void> insert_world(DatabasePool& pool, const std::string& id, const records::DefaultWorldDefinition& d,
                          const std::string& name = "My room") {
    auto transaction = begin_storage_transaction(pool, "test", "begin", "");
    if (!transaction) return Unexpected(std::move(transaction).error());
    auto inserted = insert_template_world(*transaction, id, name, 0, d);
    if (!inserted) return inserted;
    return commit_storage_transaction(std::move(*transaction), "test", "commit", "");
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(TemplateWorld, ShippedTemplateAtItsOwnSize) {
    TempDir dir;
    auto pool = fresh_database(dir);
    const auto& d = shipped().manifest.world;
    const std::string id = util::Uuid::new_v7().to_string();
    ASSERT_TRUE(insert_world(*pool, id, d, d.name));

    EXPECT_EQ(one(*pool, "SELECT name, grid_width, grid_depth, revision, password_hash IS NULL FROM rooms"),
              "My room|200|200|1|1");
    EXPECT_EQ(one(*pool, "SELECT COUNT(*) FROM plan_segments WHERE room_id = '" + id + "'"), "119");
    ASSERT_EQ(d.lights.size(), 1u);
    EXPECT_EQ(one(*pool, "SELECT id, grid_x, grid_z FROM plan_lights"), id + ":light:" + d.lights[0].id + "|100|100");
    // Nothing is scaled: every segment keeps its template anchor.
    for (const auto& s : d.segments)
        EXPECT_EQ(one(*pool,
                      "SELECT grid_x || ',' || grid_z FROM plan_segments WHERE id = '" + id + ":segment:" + s.id + "'"),
                  std::to_string(s.grid_x) + "," + std::to_string(s.grid_z));
    EXPECT_EQ(one(*pool, "SELECT entry_x, entry_z FROM rooms"),
              one(*pool, "SELECT " + std::to_string(d.entry.x) + ", " + std::to_string(d.entry.z)));
    // One time stamp for every row of the call.
    EXPECT_EQ(one(*pool,
                  "SELECT COUNT(DISTINCT created_at) FROM (SELECT created_at FROM rooms UNION ALL "
                  "SELECT created_at FROM plan_segments UNION ALL SELECT created_at FROM plan_lights)"),
              "1");
}

// Smaller worlds are stored as the one size mapping carried them over: the door stays, the light moves.
TEST(TemplateWorld, CarriedOverWorldsAreStoredAsMapped) {
    TempDir dir;
    auto pool = fresh_database(dir);
    const auto& d = shipped().manifest.world;
    for (const std::int32_t n : {10, 37, 100}) {
        SCOPED_TRACE(n);
        const std::string id = util::Uuid::new_v7().to_string();
        ASSERT_TRUE(insert_world(*pool, id, shipped_at(n).manifest.world));
        EXPECT_EQ(one(*pool, "SELECT grid_width || 'x' || grid_depth FROM rooms WHERE id = '" + id + "'"),
                  std::to_string(n) + "x" + std::to_string(n));
        EXPECT_NE(one(*pool, "SELECT COUNT(*) FROM plan_segments WHERE kind = 'door' AND room_id = '" + id + "'"), "0");
    }
    EXPECT_EQ(rows(*pool, "SELECT grid_x || '|' || grid_z FROM plan_lights ORDER BY grid_x"),
              (std::vector<std::string>{"5|5", "19|19", "50|50"}));
    EXPECT_EQ(d.lights.size(), 1u);
}

TEST(TemplateWorld, RefusedInputsWriteNothing) {
    const auto& shipped_world = shipped().manifest.world;
    records::DefaultWorldDefinition late_bad_colour = shipped_world;
    late_bad_colour.segments.back().positive_color = "#12345G";
    records::DefaultWorldDefinition lower_case = shipped_world;
    records::DefaultWorldDefinition far_entry = shipped_world;
    far_entry.entry.x = 100.5;
    records::DefaultWorldDefinition edge_entry = shipped_world;
    edge_entry.entry.x = 100.0;
    records::DefaultWorldDefinition narrow = shipped_world;
    narrow.grid_width = 9;
    records::DefaultWorldDefinition deep = shipped_world;
    deep.grid_depth = 201;
    struct Case {
        const char* what;
        const records::DefaultWorldDefinition* definition;
        std::optional<ErrorKind> expected;
    } cases[] = {
        {"width 9", &narrow, ErrorKind::InvalidWorldSize},
        {"depth 201", &deep, ErrorKind::InvalidWorldSize},
        {"bad colour in the last segment", &late_bad_colour, ErrorKind::InvalidColor},
        {"entry beyond the east wall", &far_entry, ErrorKind::InvalidPosition},
        {"entry exactly on the east wall", &edge_entry, std::nullopt},
        {"shipped", &lower_case, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto pool = fresh_database(dir);
        auto inserted = insert_world(*pool, util::Uuid::new_v7().to_string(), *c.definition);
        if (!c.expected) {
            EXPECT_TRUE(inserted);
            continue;
        }
        ASSERT_FALSE(inserted);
        EXPECT_EQ(inserted.error().kind(), *c.expected);
        // The caller's transaction was rolled back: no half-built world.
        EXPECT_EQ(one(*pool,
                      "SELECT (SELECT COUNT(*) FROM rooms) + (SELECT COUNT(*) FROM plan_segments) + "
                      "(SELECT COUNT(*) FROM plan_lights) + (SELECT COUNT(*) FROM floor_lines)"),
                  "0");
    }
}

TEST(TemplateWorld, LowerCaseColoursAreStoredUpperCase) {
    TempDir dir;
    auto pool = fresh_database(dir);
    records::DefaultWorldDefinition d = shipped().manifest.world;
    d.ceiling_color = "#abcdef";
    d.segments.front().color = "#a1b2c3";
    const std::string id = util::Uuid::new_v7().to_string();
    ASSERT_TRUE(insert_world(*pool, id, d));
    EXPECT_EQ(one(*pool, "SELECT ceiling_color FROM rooms"), "#ABCDEF");
    EXPECT_EQ(
        one(*pool, "SELECT color FROM plan_segments WHERE id = '" + id + ":segment:" + d.segments.front().id + "'"),
        "#A1B2C3");
}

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
    ASSERT_TRUE(register_folder_source(
        w.state.managed_root, *w.state.database,
        {w.root / "other", w.id, records::SourceKind::Directory, false, GridCell{108, 0, 95}, std::nullopt}));
    ASSERT_TRUE(place_default_world_entries(w.state, shipped(), w.id));
    EXPECT_EQ(read_file(w.root / "AI_WORLD_BUILD_GUIDE.md"), "my own notes");
    const std::string guide_cell = one(*w.state.database,
                                       "SELECT b.grid_x || ',' || b.grid_z FROM boxes b JOIN folder_sources s ON "
                                       "s.id = b.folder_source_id WHERE s.display_name = 'AI_WORLD_BUILD_GUIDE.md'");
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
        EXPECT_EQ(placed.error().kind(), ErrorKind::InvalidFile);
        // The disk phase failed: nothing was registered.
        EXPECT_EQ(one(*w.state.database, "SELECT COUNT(*) FROM folder_sources"), "0");
    }
}

TEST(DefaultWorldEntries, WithoutManagedRootNothingHappens) {
    PlacedWorld w;
    w.state.managed_root.reset();
    ASSERT_TRUE(place_default_world_entries(w.state, shipped(), w.id));
    EXPECT_TRUE(std::filesystem::is_empty(w.root));
}

}  // namespace
}  // namespace vantarel::storage
