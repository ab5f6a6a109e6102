/*
 * Checks how a world definition becomes rows for the room, its segments and its lights, and which
 * definitions are refused. Every insert goes through insert_world, which opens a transaction and
 * commits only on success, so the tests read back either a complete world or nothing. Each
 * database is a fresh migrated copy without rooms, which is why some queries can leave out the
 * world id. The template from shipped() is one shared constant, so tests that need a variant
 * change a copy.
 */
#include "storage/registration/source_registration.hpp"
#include "storage/worlds/worlds.hpp"

#include <gtest/gtest.h>

#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"
#include "storage/storage_test_support.hpp"
#include "storage/template_world_test_support.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

using namespace testing;

TEST(TemplateWorld, ShippedTemplateAtItsOwnSize) {
    TempDir dir;
    auto pool = fresh_database(dir);
    const auto& d = shipped().manifest.world;
    const std::string id = util::Uuid::new_v7().to_string();
    ASSERT_TRUE(insert_world(*pool, id, d, d.name));

    // The last column is the result of IS NULL, so its 1 means that no password is set.
    EXPECT_EQ(one(*pool, "SELECT name, grid_width, grid_depth, revision, password_hash IS NULL FROM rooms"),
              "My room|200|200|1|1");
    EXPECT_EQ(one(*pool, "SELECT COUNT(*) FROM plan_segments WHERE room_id = '" + id + "'"), "119");
    // Must hold before lights[0] is read below. Row ids are the world id, the kind and the
    // template's own id joined by colons, which keeps several worlds from one template apart.
    ASSERT_EQ(d.lights.size(), 1u);
    EXPECT_EQ(one(*pool, "SELECT id, grid_x, grid_z FROM plan_lights"), id + ":light:" + d.lights[0].id + "|100|100");
    // Nothing is scaled: every segment keeps its template anchor.
    for (const auto& s : d.segments)
        EXPECT_EQ(one(*pool,
                      "SELECT grid_x || ',' || grid_z FROM plan_segments WHERE id = '" + id + ":segment:" + s.id + "'"),
                  std::to_string(s.grid_x) + "," + std::to_string(s.grid_z));
    // Both sides pass through SQLite, so the numbers get the same text form; std::to_string alone
    // would write six decimals, such as 1.500000 where SQLite gives 1.5.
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
    // One database holds all three worlds, so queries inside the loop filter by world id.
    auto pool = fresh_database(dir);
    const auto& d = shipped().manifest.world;
    // The odd size 37 makes the light fall between two cells, which 10 and 100 do not.
    for (const std::int32_t n : {10, 37, 100}) {
        SCOPED_TRACE(n);
        const std::string id = util::Uuid::new_v7().to_string();
        ASSERT_TRUE(insert_world(*pool, id, shipped_at(n).manifest.world));
        EXPECT_EQ(one(*pool, "SELECT grid_width || 'x' || grid_depth FROM rooms WHERE id = '" + id + "'"),
                  std::to_string(n) + "x" + std::to_string(n));
        EXPECT_NE(one(*pool, "SELECT COUNT(*) FROM plan_segments WHERE kind = 'door' AND room_id = '" + id + "'"), "0");
    }
    // The template's light stands at 100 of 200, halfway. Half of 10, 37 and 100 is 5, 18.5 and
    // 50, and 18.5 is stored as 19. Sorting by grid_x makes the result independent of insertion
    // order.
    EXPECT_EQ(rows(*pool, "SELECT grid_x || '|' || grid_z FROM plan_lights ORDER BY grid_x"),
              (std::vector<std::string>{"5|5", "19|19", "50|50"}));
    // One light in the template means the three rows above are one per world.
    EXPECT_EQ(d.lights.size(), 1u);
}

TEST(TemplateWorld, RefusedInputsWriteNothing) {
    const auto& shipped_world = shipped().manifest.world;
    records::DefaultWorldDefinition late_bad_colour = shipped_world;
    // G is no hex digit. The fault sits in the last segment, so a check made segment by segment
    // would meet it only after the others had passed.
    late_bad_colour.segments.back().positive_color = "#12345G";
    records::DefaultWorldDefinition lower_case = shipped_world;
    records::DefaultWorldDefinition far_entry = shipped_world;
    // Entry positions count from the middle of the world, so a width of 200 puts the east wall at
    // 100. 100.5 lies outside, while 100.0 below is still accepted.
    far_entry.entry.x = 100.5;
    records::DefaultWorldDefinition edge_entry = shipped_world;
    edge_entry.entry.x = 100.0;
    records::DefaultWorldDefinition narrow = shipped_world;
    // One below the size 10 stored in the test above; the depth of 201 is one over the template's
    // own 200.
    narrow.grid_width = 9;
    records::DefaultWorldDefinition deep = shipped_world;
    deep.grid_depth = 201;
    // The cases point at the local definitions above, which outlive the loop. An empty expected
    // kind means the insert must succeed.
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
        // A new database per case keeps the rows of an accepted world out of the zero count of a
        // later refusal.
        TempDir dir;
        auto pool = fresh_database(dir);
        auto inserted = insert_world(*pool, util::Uuid::new_v7().to_string(), *c.definition);
        if (!c.expected) {
            EXPECT_TRUE(inserted);
            continue;
        }
        // Stops the test on an unexpected success, before error() is read from a result that holds
        // none.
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
    // Segment colours are covered as well as the room's own; the digits stay and only the letters
    // change, #a1b2c3 to #A1B2C3.
    d.segments.front().color = "#a1b2c3";
    const std::string id = util::Uuid::new_v7().to_string();
    ASSERT_TRUE(insert_world(*pool, id, d));
    EXPECT_EQ(one(*pool, "SELECT ceiling_color FROM rooms"), "#ABCDEF");
    EXPECT_EQ(
        one(*pool, "SELECT color FROM plan_segments WHERE id = '" + id + ":segment:" + d.segments.front().id + "'"),
        "#A1B2C3");
}

}  // namespace
}  // namespace vantarel::storage
