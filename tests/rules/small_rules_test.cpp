// Transform shape, selections and generated records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "json/parse.hpp"
#include "rules/generated_records.hpp"
#include "rules/selection.hpp"
#include "rules/workspace_transform.hpp"

namespace vantarel::rules {
namespace {

using records::BoxSize;
using records::workspace::WorkspaceTransformDto;

// Position, rotation, then width and height. The centre height 1.775 is half of 3.55, which puts
// the lower edge on the floor.
WorkspaceTransformDto screen() { return {0.5, 1.775, -12.5, 0, std::numbers::pi, 0, 4.9, 3.55}; }

// Rotation is compared within a tolerance but not wrapped: 3π/2 + 5e-7 passes, while -π/2 is
// refused although it points the same way, and 2π is refused as well. 10,000.5 lies on the
// half-metre steps like 0.5, so it can fail by distance alone.
TEST(WorkspaceTransform, OnlyTheWallScreenShape) {
    EXPECT_TRUE(validate_workspace_transform(std::nullopt));
    EXPECT_TRUE(validate_workspace_transform(screen()));
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing.
        void (*change)(WorkspaceTransformDto&);
        bool ok;
    };
    const Case cases[] = {
        {"quarter metre", [](WorkspaceTransformDto& t) { t.x = 0.25; }, false},
        {"height 3.5", [](WorkspaceTransformDto& t) { t.height = 3.5; }, false},
        {"eighth turn", [](WorkspaceTransformDto& t) { t.rotation_y = std::numbers::pi / 4; }, false},
        {"tilted", [](WorkspaceTransformDto& t) { t.rotation_x = 0.01; }, false},
        {"three quarters within tolerance",
         [](WorkspaceTransformDto& t) { t.rotation_y = 3 * std::numbers::pi / 2 + 5e-7; }, true},
        {"minus a quarter", [](WorkspaceTransformDto& t) { t.rotation_y = -std::numbers::pi / 2; }, false},
        {"full turn", [](WorkspaceTransformDto& t) { t.rotation_y = 2 * std::numbers::pi; }, false},
        {"too far", [](WorkspaceTransformDto& t) { t.x = 10'000.5; }, false},
        {"NaN", [](WorkspaceTransformDto& t) { t.z = std::nan(""); }, false},
        {"infinite width", [](WorkspaceTransformDto& t) { t.width = INFINITY; }, false},
        {"off the floor", [](WorkspaceTransformDto& t) { t.y = 1.8; }, false},
    };
    for (const Case& c : cases) {
        // Starts from a fresh valid screen, so a refusal can come only from the one change made.
        WorkspaceTransformDto t = screen();
        c.change(t);
        EXPECT_EQ(validate_workspace_transform(t).has_value(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(validate_workspace_transform(t).error().kind(), ErrorKind::InvalidWorkspaceItem);
        }
    }
}

// The payload must be valid JSON, since it is dereferenced after the check. That check is EXPECT
// because ASSERT cannot be used in a function that returns a value. The id takes up to twelve
// characters of the payload, so "[1]" gives "id-[1]".
records::workspace::CheckpointEntity entity(std::string kind, std::string_view payload) {
    records::workspace::CheckpointEntity e;
    e.entity_kind = std::move(kind);
    e.entity_id = "id-" + std::string(payload.substr(0, 12));
    e.operation_id = "op";
    auto doc = json::parse(payload);
    EXPECT_TRUE(doc) << payload;
    e.payload = json::Tree(std::move(*doc));
    return e;
}

// Only the first entity qualifies. The others miss by one thing: managed as a string, managed as a
// number, a trailing space in the binding kind, a payload that is no object, and a different
// entity kind.
TEST(Selection, ManagedWorkspaceSources) {
    const std::vector<records::workspace::CheckpointEntity> entities{
        entity("source", R"({"binding":{"kind":"workspace_relative"},"managed":true})"),
        entity("source", R"({"binding":{"kind":"workspace_relative"},"managed":"true"})"),
        entity("source", R"({"binding":{"kind":"workspace_relative"},"managed":1})"),
        entity("source", R"({"binding":{"kind":"workspace_relative "},"managed":true})"),
        entity("source", R"([1])"),
        entity("box", R"({"binding":{"kind":"workspace_relative"},"managed":true})"),
    };
    const auto ops = managed_workspace_source_operations(entities);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].first, entities[0].entity_id);
    EXPECT_EQ(ops[0].second, "op");
}

TEST(GeneratedRecords, GridCells) {
    // The arguments are first x, end x (not included), first z and the number of cells along z;
    // cells come out x by x. An empty range in either direction yields nothing.
    EXPECT_EQ(collect_grid_cells(2, 4, 5, 2), (std::vector<Cell>{{2, 5}, {2, 6}, {3, 5}, {3, 6}}));
    EXPECT_TRUE(collect_grid_cells(2, 2, 5, 2).empty());
    EXPECT_TRUE(collect_grid_cells(2, 4, 5, 0).empty());

    const auto cells = [](std::vector<BoxPlacement> boxes) { return collect_occupied_cells(boxes); };
    // Fields are x, level, z, turns and size. An odd turn swaps the sides, so the wide box lies
    // along z after one turn and the deep one along x after three.
    EXPECT_EQ(cells({{0, 0, 0, 0, BoxSize::Wide}}), (CellSet{{0, 0}, {1, 0}}));
    EXPECT_EQ(cells({{0, 0, 0, 1, BoxSize::Wide}}), (CellSet{{0, 0}, {0, 1}}));
    EXPECT_EQ(cells({{0, 0, 0, 2, BoxSize::Wide}}), (CellSet{{0, 0}, {1, 0}}));
    EXPECT_EQ(cells({{3, 0, 4, 3, BoxSize::Deep}}), (CellSet{{3, 4}, {4, 4}}));
    // Two boxes stacked on the same cell count as one cell, since levels are ignored.
    EXPECT_EQ(cells({{1, 0, 1, 0, BoxSize::High}, {1, 2, 1, 0, BoxSize::Normal}}), (CellSet{{1, 1}}));
    EXPECT_TRUE(cells({}).empty());
}

TEST(GeneratedRecords, WebsitePosterWalls) {
    const util::Uuid ns = util::Uuid::new_v5(util::Uuid(), "page");
    std::vector<records::PlanSegmentDto> segments;
    EXPECT_TRUE(website_poster_wall_segments(0, ns, "room", "#112233", 14, 3, 0, segments).empty());
    EXPECT_TRUE(segments.empty());
    // Poster index 2 with eight walls: the segments stand side by side from x = 14, one unit long
    // each.
    const auto ids = website_poster_wall_segments(2, ns, "room", "#112233", 14, 3, 8, segments);
    ASSERT_EQ(ids.size(), 8u);
    ASSERT_EQ(segments.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(segments[i].grid_x, 14 + i);
        EXPECT_EQ(segments[i].grid_z, 3);
        EXPECT_EQ(segments[i].span, 1);
        EXPECT_EQ(segments[i].revision, 1);
        EXPECT_EQ(segments[i].positive_color, "#112233");
        EXPECT_EQ(segments[i].id, ids[i]);
    }
    // Ids are name-based on the poster index and the wall number, which is why repeated runs give
    // the same ones. The second call below changes room, colour and position and must still return
    // equal ids.
    EXPECT_EQ(ids[3], util::Uuid::new_v5(ns, "website-poster-2-wall-3").to_string());
    std::vector<records::PlanSegmentDto> again;
    EXPECT_EQ(website_poster_wall_segments(2, ns, "other", "#000000", 0, 0, 8, again), ids);
}

// Lookup order is the stored key for kind and id, then the id itself if it reads as a UUID, then a
// version 5 UUID of "kind:id" in the given namespace.
TEST(PackageKeys, StoredKeyThenUuidThenNameBasedKey) {
    const auto ns = *util::Uuid::parse_canonical("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    const PackageKeyMap keys{{{"floor_line", "L1"}, "stored-key"}};
    struct Case {
        std::string kind, id, expected;
    };
    const std::string name_based = util::Uuid::new_v5(ns, "floor_line:L2").to_string();
    const Case cases[] = {
        {"floor_line", "L1", "stored-key"},
        // The same id under another kind is not the stored entry.
        {"box", "L1", util::Uuid::new_v5(ns, "box:L1").to_string()},
        {"floor_line", "L2", name_based},
        // A UUID in any usual form comes back canonical.
        {"floor_line", "{0F8FAD5B-D9CB-469F-A165-70867728950E}", "0f8fad5b-d9cb-469f-a165-70867728950e"},
        {"floor_line", "0f8fad5bd9cb469fa16570867728950e", "0f8fad5b-d9cb-469f-a165-70867728950e"},
    };
    for (const auto& c : cases) EXPECT_EQ(stable_entity_key(keys, ns, c.kind, c.id), c.expected) << c.id;
    ASSERT_TRUE(util::Uuid::parse_canonical(name_based));
    // The canonical form is grouped 8-4-4-4-12, so index 14 is the first digit of the third group.
    EXPECT_EQ(name_based[14], '5');  // the version digit
}

TEST(GeneratedRecords, ExportAndLights) {
    const auto ns = *util::Uuid::parse_canonical("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    records::FloorLineDto line{"L1", "room", 1, 2, 3, 4, "#2563EB", 7};
    const auto lines = map_export_floor_lines({line}, PackageKeyMap{{{"floor_line", "L1"}, "key-1"}}, ns);
    // The line's id is replaced by its stable key; the room and the trailing 7 do not appear in
    // the blueprint.
    EXPECT_EQ(lines, (std::vector<records::world::FloorLineBlueprint>{{"key-1", 1, 2, 3, 4, "#2563EB"}}));
    EXPECT_TRUE(map_export_floor_lines({}, {}, ns).empty());
    EXPECT_TRUE(internet_world_plan_lights({}, "r").empty());
    // The light gains the room id and a final 1, and its negative coordinate passes unchanged.
    EXPECT_EQ(internet_world_plan_lights({{"k", 5, -6}}, "r"),
              (std::vector<records::PlanLightDto>{{"k", "r", 5, -6, 1}}));
}

}  // namespace
}  // namespace vantarel::rules
