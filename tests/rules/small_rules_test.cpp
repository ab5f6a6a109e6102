// Transform shape, orders, selections and generated records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "json/parse.hpp"
#include "rules/generated_records.hpp"
#include "rules/ordering.hpp"
#include "rules/selection.hpp"
#include "rules/workspace_transform.hpp"

namespace vantarel::rules {
namespace {

using records::BoxSize;
using records::workspace::WorkspaceTransformDto;

WorkspaceTransformDto screen() { return {0.5, 1.775, -12.5, 0, std::numbers::pi, 0, 4.9, 3.55}; }

TEST(WorkspaceTransform, OnlyTheWallScreenShape) {
    EXPECT_TRUE(validate_workspace_transform(std::nullopt));
    EXPECT_TRUE(validate_workspace_transform(screen()));
    struct Case {
        const char* name;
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
        WorkspaceTransformDto t = screen();
        c.change(t);
        EXPECT_EQ(validate_workspace_transform(t).has_value(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(validate_workspace_transform(t).error().kind(), ErrorKind::InvalidWorkspaceItem);
        }
    }
}

TEST(SmallEncoders, NulByte) {
    EXPECT_FALSE(contains_nul_byte(util::as_bytes("abc")));
    EXPECT_TRUE(contains_nul_byte(util::as_bytes(std::string_view("a\0b", 3))));
}

records::BoxDto box(std::string id, BoxSize size) {
    records::BoxDto b;
    b.id = std::move(id);
    b.size = size;
    return b;
}

TEST(Ordering, TidyOrder) {
    std::vector<records::BoxDto> boxes{
        box("n", BoxSize::Normal),  box("h", BoxSize::High),    box("w", BoxSize::Wide),  box("l", BoxSize::Large),
        box("xa", BoxSize::Normal), box("xb", BoxSize::Normal), box("x", BoxSize::Normal)};
    std::stable_sort(boxes.begin(), boxes.end(), box_tidy_order);
    std::vector<std::string> ids;
    for (const auto& b : boxes) ids.push_back(b.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"l", "w", "h", "xb", "xa", "x", "n"}));
}

TEST(Ordering, EntityKinds) {
    std::vector<std::string> kinds{"box", "mystery", "room", "preferences"};
    std::stable_sort(kinds.begin(), kinds.end(), [](const std::string& a, const std::string& b) {
        return entity_kind_position(a) < entity_kind_position(b);
    });
    EXPECT_EQ(kinds, (std::vector<std::string>{"preferences", "room", "box", "mystery"}));
    EXPECT_EQ(entity_kind_position("incoming"), 11u);
}

TEST(Ordering, ViewSelection) {
    records::InternetWorldSessionDto session;
    session.return_portal_id = "portal";
    const records::BoxDto portal = box("portal", BoxSize::Normal);
    EXPECT_TRUE(select_boxes_for_view(portal, {}, true, session));
    EXPECT_FALSE(select_boxes_for_view(portal, {}, false, session));
    EXPECT_TRUE(select_boxes_for_view(portal, {"portal"}, false, session));

    records::WallPosterDto poster;
    poster.id = "p";
    EXPECT_FALSE(select_posters_for_view(poster, {}, {"b"}));
    poster.source_box = box("b", BoxSize::Normal);
    EXPECT_TRUE(select_posters_for_view(poster, {}, {"b"}));
    EXPECT_TRUE(select_posters_for_view(poster, {"p"}, {}));

    std::unordered_set<std::string> result{"kept"};
    intersect_name_sets({"a", "b", "c"}, {"b", "c", "d"}, result);
    EXPECT_EQ(result, (std::unordered_set<std::string>{"kept", "b", "c"}));
}

TEST(Ordering, PackagePairing) {
    using records::world::SourceAvailability;
    std::vector<records::world::SourceBlueprint> sources(2);
    sources[0].key = "s1";
    sources[0].kind = records::SourceKind::File;
    sources[1].key = "s2";
    sources[1].availability = SourceAvailability::Placeholder;
    std::vector<records::world::SourceObjectBlueprint> objects(2);
    objects[0].key = "o1";
    objects[0].source_key = "s1";
    objects[1].key = "o2";
    objects[1].source_key = "s2";
    const std::unordered_map<std::string, std::string> object_ids{{"o1", "O1"}, {"o2", "O2"}};
    const std::unordered_map<std::string, std::string> source_ids{{"s1", "S1"}, {"s2", "S2"}};
    auto pairs = pair_package_objects_with_sources(objects, sources, object_ids, source_ids);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(*pairs, (std::vector<PackageObjectSourcePair>{{"O1", "S1", records::SourceKind::File}}));
    objects.push_back(objects[0]);
    objects.back().source_key = "none";
    EXPECT_EQ(pair_package_objects_with_sources(objects, sources, object_ids, source_ids).error().kind(),
              ErrorKind::InvalidWorldPackage);
}

TEST(Selection, FilterByKeySetKeepsOrderAndCase) {
    std::vector<records::WorkspaceItemDto> items(4);
    items[0].object_id = "a";
    items[1].object_id = "B";
    items[2].object_id = "c";
    items[3].object_id = "b";
    filter_by_key_set(items, {"b", "c"});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].object_id, "a");
    EXPECT_EQ(items[1].object_id, "B");
    filter_by_key_set(items, {});
    EXPECT_EQ(items.size(), 2u);
}

TEST(Selection, PortalSessions) {
    struct Session {
        std::string world_id, poster_id;
    };
    const std::map<std::string, Session> sessions{{"s1", {"w", "p1"}}, {"s2", {"v", "p2"}}, {"s3", {"w", "p2"}}};
    EXPECT_EQ(portal_session_ids_for_world(sessions, "w"), (std::vector<std::string>{"s1", "s3"}));
    EXPECT_EQ(portal_session_ids_for_poster(sessions, "p2"), (std::vector<std::string>{"s2", "s3"}));
    EXPECT_TRUE(portal_session_ids_for_world(sessions, "none").empty());
    EXPECT_EQ(portal_session_ids(sessions).size(), 3u);
    EXPECT_TRUE(portal_session_ids(std::map<std::string, Session>{}).empty());
}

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

TEST(Selection, Projections) {
    EXPECT_TRUE(chunk_bounds_index({}).empty());
    records::world::SpatialChunkBlueprint chunk;
    chunk.id = "c";
    chunk.min_grid_x = -4;
    chunk.max_grid_z = 9;
    EXPECT_EQ(chunk_bounds_index({chunk}), (std::vector<ChunkBounds>{{"c", -4, 0, 0, 9}}));
    EXPECT_TRUE(project_placement_intents({}).empty());
    EXPECT_EQ(project_placement_intents({{"e", "wide", "file", -1, 2, -3, 1}}),
              (std::vector<PlacementIntent>{{"e", "wide", "file", -1, 2, -3, 1}}));
}

TEST(GeneratedRecords, GridCells) {
    EXPECT_EQ(collect_grid_cells(2, 4, 5, 2), (std::vector<Cell>{{2, 5}, {2, 6}, {3, 5}, {3, 6}}));
    EXPECT_TRUE(collect_grid_cells(2, 2, 5, 2).empty());
    EXPECT_TRUE(collect_grid_cells(2, 4, 5, 0).empty());

    const auto cells = [](std::vector<BoxPlacement> boxes) { return collect_occupied_cells(boxes); };
    EXPECT_EQ(cells({{0, 0, 0, 0, BoxSize::Wide}}), (CellSet{{0, 0}, {1, 0}}));
    EXPECT_EQ(cells({{0, 0, 0, 1, BoxSize::Wide}}), (CellSet{{0, 0}, {0, 1}}));
    EXPECT_EQ(cells({{0, 0, 0, 2, BoxSize::Wide}}), (CellSet{{0, 0}, {1, 0}}));
    EXPECT_EQ(cells({{3, 0, 4, 3, BoxSize::Deep}}), (CellSet{{3, 4}, {4, 4}}));
    EXPECT_EQ(cells({{1, 0, 1, 0, BoxSize::High}, {1, 2, 1, 0, BoxSize::Normal}}), (CellSet{{1, 1}}));
    EXPECT_TRUE(cells({}).empty());
}

TEST(GeneratedRecords, WebsitePosterWalls) {
    const util::Uuid ns = util::Uuid::new_v5(util::Uuid(), "page");
    std::vector<records::PlanSegmentDto> segments;
    EXPECT_TRUE(website_poster_wall_segments(0, ns, "room", "#112233", 14, 3, 0, segments).empty());
    EXPECT_TRUE(segments.empty());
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
    EXPECT_EQ(ids[3], util::Uuid::new_v5(ns, "website-poster-2-wall-3").to_string());
    std::vector<records::PlanSegmentDto> again;
    EXPECT_EQ(website_poster_wall_segments(2, ns, "other", "#000000", 0, 0, 8, again), ids);
}

TEST(Selection, MovesBecomeRenameChangesInOrder) {
    EXPECT_TRUE(moves_to_rename_changes({}).empty());
    const auto changes = moves_to_rename_changes({{"/root/a", "/root/box/a"}, {"/root/b", "/root/box/b"}});
    ASSERT_EQ(changes.size(), 2u);
    // Where the entry is now comes first, where it was second.
    EXPECT_EQ(changes[0], (records::ManagedDiskChange{records::RenameChange{"/root/box/a", "/root/a"}}));
    EXPECT_EQ(changes[1], (records::ManagedDiskChange{records::RenameChange{"/root/box/b", "/root/b"}}));
}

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
    EXPECT_EQ(util::Uuid::parse_canonical(name_based)->version(), 5u);
}

TEST(GeneratedRecords, ExportAndLights) {
    const auto ns = *util::Uuid::parse_canonical("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    records::FloorLineDto line{"L1", "room", 1, 2, 3, 4, "#2563EB", 7};
    const auto lines = map_export_floor_lines({line}, PackageKeyMap{{{"floor_line", "L1"}, "key-1"}}, ns);
    EXPECT_EQ(lines, (std::vector<records::world::FloorLineBlueprint>{{"key-1", 1, 2, 3, 4, "#2563EB"}}));
    EXPECT_TRUE(map_export_floor_lines({}, {}, ns).empty());
    EXPECT_TRUE(internet_world_plan_lights({}, "r").empty());
    EXPECT_EQ(internet_world_plan_lights({{"k", 5, -6}}, "r"),
              (std::vector<records::PlanLightDto>{{"k", "r", 5, -6, 1}}));
}

}  // namespace
}  // namespace vantarel::rules
