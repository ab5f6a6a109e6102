// The view of one world: what it lists, in which order, what it leaves out, and what refuses it.

#include "storage/worlds/worlds.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/service.hpp"
#include "json/codec.hpp"
#include "storage_test_support.hpp"
#include "support/process_log.hpp"
#include "support/test_paths.hpp"
#include "templates/default_template.hpp"

namespace vantarel::storage {
namespace {

using namespace testing;

// Holds the view's compact JSON exactly as serialised, byte for byte; the test that reads it can
// also rewrite it.
const std::filesystem::path kDefaultWorldGolden = test_paths::fixtures_dir() / "world_view" / "default_world.json";

// A fixed id, so that the derived row ids and the golden text stay the same.
constexpr std::string_view kDefaultWorldId = "3f6c2a1e-8b4d-4e7a-9c15-2d7b9e0f4a63";

// Two worlds besides a damaged third: "room-a" (10 x 12) holds one of every element, "room-b" a wall
// and a poster of its own that must not leak into room-a's view.
constexpr const char* kViewFixture = R"sql(
INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, boundary_north_color, boundary_south_color,
                   boundary_west_color, boundary_east_color, created_at, updated_at)
VALUES ('room-a', 'Studio', 1, 10, 12, '#111111', '#222222', '#333333', '#444444', 5, 5),
       ('room-b', 'Attic', 0, 20, 20, '#D8D4CC', '#D8D4CC', '#D8D4CC', '#D8D4CC', 6, 6);
INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, password_salt, created_at, updated_at)
VALUES ('room-c', 'Half locked', 2, 10, 10, zeroblob(16), 7, 7);
INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, source_kind, status, managed,
                            sync_new_count, created_at, updated_at)
VALUES ('src-1', 'linux', X'2F31', randomblob(32), 'Photos', 'directory', 'available', 1, 2, 1, 1),
       ('src-2', 'linux', X'2F32', randomblob(32), 'notes.md', 'file', 'missing', 0, 0, 1, 1),
       ('src-3', 'linux', X'2F33', randomblob(32), 'Music', 'directory', 'offline', 0, 0, 1, 1),
       ('src-4', 'linux', X'2F34', randomblob(32), 'Report.pdf', 'file', 'available', 0, 0, 1, 1);
INSERT INTO boxes (id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, grid_z,
                   rotation_quarter_turns, created_at, updated_at)
VALUES ('box-top', 'room-a', 'src-1', 'Holiday', '#AA0000', 'normal', 2, 1, 3, 0, 1, 1),
       ('box-far', 'room-a', 'src-2', NULL, '#00AA00', 'wide', 1, 0, 5, 1, 2, 2),
       ('box-near', 'room-a', 'src-3', NULL, '#0000AA', 'normal', 4, 0, 3, 0, 3, 3),
       ('box-under', 'room-a', 'src-1', NULL, '#AAAA00', 'normal', 2, 0, 3, 0, 4, 4);
INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, label, is_window,
                           portal_target_room_id, created_at, updated_at)
VALUES ('window-1', 'room-a', 2, 6, 'vertical', 'wall', NULL, 1, NULL, 1, 1),
       ('door-1', 'room-a', 5, 4, 'horizontal', 'door', 'Office', 0, 'room-b', 1, 1),
       ('wall-1', 'room-a', 3, 4, 'horizontal', 'wall', NULL, 0, NULL, 1, 1),
       ('wall-2', 'room-a', 7, 8, 'vertical', 'wall', NULL, 0, NULL, 1, 1),
       ('wall-b', 'room-b', 1, 1, 'horizontal', 'wall', NULL, 0, NULL, 1, 1);
INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, color, negative_color, positive_color,
                           boundary_side, created_at, updated_at)
VALUES ('room-a:boundary:north:0', 'room-a', 0, -1, 'horizontal', 'wall', '#111111', '#111111', '#111111',
        'north', 1, 1);
INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri)
VALUES ('room-a', 'segment', 'door-1', 'world_uri', 'vantarel://world/attic');
INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, created_at, updated_at)
VALUES ('line-2', 'room-a', 0, 0, 4, 0, '#2563EB', 2, 2), ('line-1', 'room-a', 1, 1, 1, 5, '#2563EB', 1, 1);
INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at)
VALUES ('light-1', 'room-a', 1, 1, 1, 1), ('light-2', 'room-a', 3, 0, 1, 1);
INSERT INTO door_locks (segment_id, locked_side, question, answer_salt, answer_hash, encrypted_answer, nonce,
                        timeout_seconds, created_at, updated_at)
VALUES ('door-1', 'positive', 'Who goes there?', zeroblob(16), randomblob(32), X'736563726574616E737765722D2D2D2D',
        zeroblob(12), 300, 1, 1);
INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, target_platform, target_native, style,
                          frame, image_fit, text_align, height_meters, vertical_center_meters, background_color,
                          text_color, accent_color, created_at, updated_at)
VALUES ('post-app-bare', 'wall-2', 'negative', 'program', 'Shell', NULL, NULL, NULL, 'classic', 'slim', 'cover',
        'center', 1.08, 2.7, '#172033', '#F8FAFC', '#E6B84A', 3, 3),
       ('post-site', 'wall-1', 'negative', 'website', 'Docs', 'https://example.org', NULL, NULL, 'neon', 'gallery',
        'contain', 'right', 1.5, 2.5, '#000000', '#FFFFFF', '#123456', 1, 1),
       ('post-app', 'wall-1', 'positive', 'program', 'Editor', NULL, 'linux', X'2F7573722F62696E2F6564', 'classic',
        'slim', 'cover', 'center', 1.08, 2.7, '#172033', '#F8FAFC', '#E6B84A', 2, 2),
       ('post-b', 'wall-b', 'negative', 'website', 'Elsewhere', 'https://example.net', NULL, NULL, 'classic', 'slim',
        'cover', 'center', 1.08, 2.7, '#172033', '#F8FAFC', '#E6B84A', 1, 1);
INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, label_override, color, size_preset,
                                 last_grid_x, last_grid_y, last_grid_z, box_revision, created_at, updated_at,
                                 source_rotation_quarter_turns, video_volume, video_loop, video_autoplay,
                                 video_aspect_ratio, document_scroll_ratio)
VALUES ('mount-1', 'wall-2', 'positive', 'box-mounted', 'src-4', NULL, '#FFD400', 'deep', 6, 0, 9, 4, 0, 0, 1,
        0.0, 0, 0, 'source', 0.25);
INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal)
VALUES ('normal', 'post-site', 'wall-1', 'negative', 0), ('normal', 'post-app', 'wall-1', 'positive', 0),
       ('normal', 'post-app-bare', 'wall-2', 'negative', 0), ('normal', 'post-b', 'wall-b', 'negative', 0),
       ('source', 'mount-1', 'wall-2', 'positive', 0);
INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, created_at, updated_at)
VALUES ('cab-1', 'room-a', 'cabinet', 1, 2, 1, 1), ('cab-2', 'room-a', 'box', 0, 2, 2, 2);
)sql";

// Keeps the order of the list, so comparing the result with a literal checks order as well as
// membership.
template <class T>
std::vector<std::string> ids(const std::vector<T>& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.id);
    return out;
}

// The log's lines that hold `text`, once the log's own thread has written every record posted so far.
std::vector<std::string> log_lines_with(std::string_view text) {
    std::vector<std::string> out;
    // The log belongs to the process and not to one test, so a caller interested in its own
    // records has to compare the number of lines before and after.
    for (const auto& record : ::vantarel::testing::read_log())
        if (record.line.find(text) != std::string::npos) out.push_back(record.line);
    return out;
}

// Runs `sql` with the schema's CHECK constraints off, to store what the core itself never writes.
void store_unchecked_in(DatabasePool& pool, const std::string& sql) {
    exec_ok(pool, "PRAGMA ignore_check_constraints = ON; " + sql + "; PRAGMA ignore_check_constraints = OFF;");
}

// Every test starts from a fresh copy of the fixture, so it may damage or extend the rows freely.
// `load` goes through the pool as a caller of the core would, and without a reader it asks for no
// managed sync settings.
class WorldViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_ = fresh_database(dir_);
        ASSERT_TRUE(pool_);
        exec_ok(*pool_, kViewFixture);
    }
    Result<WorldViewDto> load(std::string_view room, const ManagedSyncSettingsReader& managed = nullptr) {
        return load_world_view(*pool_, room, managed);
    }
    void store_unchecked(const std::string& sql) { store_unchecked_in(*pool_, sql); }
    // Declared before the pool so that it is destroyed after it.
    TempDir dir_;
    PoolHandle pool_;
};

TEST_F(WorldViewTest, DefaultWorldFromTheTemplateGivesTheReviewedView) {
    // A database without the fixture's rooms is needed here: the view also lists the other worlds
    // for navigation, and those would end up in the golden text.
    TempDir empty_dir;
    auto pool = fresh_database(empty_dir);
    auto world_template = templates::load_default_world_template();
    ASSERT_TRUE(world_template) << world_template.error().debug_form();
    const auto& definition = world_template->manifest.world;
    // Two results are nested: the outer one tells whether the database work ran, the inner one
    // whether the template could be inserted. Both are checked, since the outer can succeed around
    // an inner failure.
    auto inserted = pool->run([&](Connection& c) -> SqlResult<Result<void>> {
        return insert_template_world(c, kDefaultWorldId, definition.name, 0, definition);
    });
    ASSERT_TRUE(inserted);
    ASSERT_TRUE(*inserted) << inserted->error().debug_form();
    // The world's times are the clock's; fixed here so that the golden text stays the same.
    exec_ok(*pool, "UPDATE rooms SET created_at = 1767225600000, updated_at = 1767229200000");

    auto view = load_world_view(*pool, kDefaultWorldId);
    ASSERT_TRUE(view) << view.error().debug_form();
    const std::string actual = json::to_compact(*view);
    // The variable counts as soon as it is set, whatever its value, even an empty one. The run
    // then writes the current output as the golden text and skips, so nothing is compared until
    // the test runs again without it.
    if (std::getenv("VANTAREL_UPDATE_FIXTURES")) {
        std::filesystem::create_directories(kDefaultWorldGolden.parent_path());
        std::ofstream(kDefaultWorldGolden, std::ios::binary) << actual;
        GTEST_SKIP() << "fixture rewritten: " << kDefaultWorldGolden;
    }
    // Written and read in binary mode, so no line-ending translation can make equal texts differ.
    std::ifstream in(kDefaultWorldGolden, std::ios::binary);
    // A golden file that cannot be opened fails the test with its path instead of being compared
    // as empty text.
    ASSERT_TRUE(in) << "missing " << kDefaultWorldGolden;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str());
}

TEST_F(WorldViewTest, CountsEveryElementOfTheRoomOnlyAndPostersThroughTheirSegments) {
    // 4 boxes, 5 stored segments (the boundary face too), 2 floor lines, 2 lights, 2 cabinets, 3 posters,
    // 1 mounted source; room-b's wall and poster and the door lock do not count.
    auto count = count_room_elements(*pool_, "room-a");
    ASSERT_TRUE(count) << count.error().debug_form();
    // 4 + 5 + 2 + 2 + 2 + 3 + 1 = 19.
    EXPECT_EQ(*count, 19);
    // An open workspace item belongs to the room's elements too and raises the count from 19 to
    // 20.
    exec_ok(*pool_,
            "INSERT INTO workspace_items (id, room_id, item_kind, object_id, content_type, title, "
            "presentation_mode, lifecycle_status, last_used_at, viewer_state_json, created_at, updated_at) "
            "VALUES ('00000000-0000-4000-8000-000000000001', 'room-a', 'text', "
            "'00000000-0000-4000-8000-000000000002', 'text/plain', 'Notes', 'overlay', 'open', 1, '{}', 1, 1)");
    EXPECT_EQ(count_room_elements(*pool_, "room-a").value(), 20);
    // Counting does not ask whether the room exists: an unknown one has zero elements, whereas
    // loading it gives NotFound.
    EXPECT_EQ(count_room_elements(*pool_, "no-such-room").value(), 0);
}

TEST_F(WorldViewTest, ElementLimitIsCheckedBeforeTheRoomIsRead) {
    // The recursive query yields 1 to 100000 and so one floor line per number. They may all lie on
    // the same grid edge, because the test needs their count and not their layout.
    exec_ok(*pool_,
            "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) "
            "VALUES ('room-big', 'Big', 200, 200, 1, 1); "
            "UPDATE portable_sync_runtime SET suppress_outbox = 1 WHERE id = 1; "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, "
            "created_at, updated_at) SELECT 'big-line-' || i, 'room-big', 0, 0, 1, 0, '#2563EB', i, i FROM n");
    // The limit is inclusive: exactly 100,000 elements still load.
    auto at_limit = load("room-big");
    ASSERT_TRUE(at_limit) << at_limit.error().debug_form();
    EXPECT_EQ(at_limit->floor_plan.floor_lines.size(), 100'000u);

    // One more element, and a room row that would not decode: the count refuses first.
    exec_ok(*pool_,
            "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) "
            "VALUES ('light-big', 'room-big', 1, 1, 1, 1)");
    store_unchecked("UPDATE rooms SET ceiling_style = 'Smooth' WHERE id = 'room-big'");
    auto over = load("room-big");
    ASSERT_FALSE(over);
    // The kind of the error proves the order. Had the room row been decoded before the count, its
    // ceiling style would have given CorruptData instead.
    EXPECT_EQ(over.error().kind(), ErrorKind::WorldLoadTooLarge);
    // Past the limit the count itself is an error, so callers never receive a number such as
    // 100001.
    EXPECT_EQ(count_room_elements(*pool_, "room-big").error().kind(), ErrorKind::WorldLoadTooLarge);
}

TEST_F(WorldViewTest, UnknownRoomIsNotFound) {
    auto view = load("no-such-room");
    ASSERT_FALSE(view);
    EXPECT_EQ(view.error().kind(), ErrorKind::NotFound);
}

TEST_F(WorldViewTest, DamagedNavigationEntryIsLeftOutAndLogged) {
    // Earlier loads may already have logged the same message in this process, so the test looks
    // for exactly one more line than before.
    const auto logged_before = log_lines_with("world_load.navigation_entry_skipped").size();
    auto view = load("room-a");
    ASSERT_TRUE(view) << view.error().debug_form();
    // room-b has sort_order 0 and room-a 1. room-c would be third, but its row sets a password
    // salt without the values that go with it, so it is missing from the list while room-a still
    // loads.
    EXPECT_EQ(ids(view->rooms), (std::vector<std::string>{"room-b", "room-a"}));
    const auto logged = log_lines_with("world_load.navigation_entry_skipped");
    ASSERT_EQ(logged.size(), logged_before + 1);
    EXPECT_NE(logged.back().find("A damaged world entry was omitted from loaded-world navigation without blocking "
                                 "the selected world."),
              std::string::npos);
    EXPECT_NE(logged.back().find("category=CorruptData"), std::string::npos) << logged.back();

    // The damaged world itself cannot be loaded.
    auto damaged = load("room-c");
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().kind(), ErrorKind::CorruptData);
}

// The segments handed over one by one, and their count, are the loaded view's segments, and a view
// loaded without them differs from the loaded one in that list alone: a world of every element, one of
// many long labels, one with only an outer-wall face and one without any segment.
TEST_F(WorldViewTest, VisitedSegmentsAreTheLoadedViewsSegments) {
    // room-b gets 200 more walls, twenty to a row in rows 2 to 11, next to the one it has. Each
    // label is 300 times "x" followed by quotes and a backslash, which JSON has to escape. room-d
    // receives nothing but a stored outer-wall face and room-e nothing at all.
    exec_ok(*pool_,
            "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 199) INSERT INTO plan_segments "
            "(id, room_id, grid_x, grid_z, orientation, kind, label, created_at, updated_at) SELECT 'long-' || i, "
            "'room-b', i % 20, 2 + i / 20, 'horizontal', 'wall', printf('%.*c \"quoted\" \\ label', 300, 'x'), 1, 1 "
            "FROM k;"
            "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES "
            "('room-d', 'Bare', 3, 10, 10, 8, 8), ('room-e', 'Empty', 4, 10, 10, 9, 9);"
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, color, negative_color, "
            "positive_color, boundary_side, created_at, updated_at) VALUES ('room-d:boundary:south:0', 'room-d', 0, "
            "10, 'horizontal', 'wall', '#111111', '#111111', '#111111', 'south', 1, 1)");
    // The numbers are drawn segments and not stored ones: room-a stores five, of which one is an
    // outer-wall face, and the single row of room-d is such a face as well, hence 4 and 0.
    const std::pair<const char*, std::size_t> rooms[] = {{"room-a", 4}, {"room-b", 201}, {"room-d", 0}, {"room-e", 0}};
    for (const auto& [room, drawn] : rooms) {
        SCOPED_TRACE(room);
        auto loaded = load(room);
        ASSERT_TRUE(loaded) << loaded.error().debug_form();
        EXPECT_EQ(loaded->floor_plan.segments.size(), drawn);

        std::vector<std::string> visited;
        // Returning an empty success lets the visit go on. Keeping the serialised text makes the
        // comparison cover every serialised field and the order of the segments.
        ASSERT_TRUE(visit_drawn_segments(*pool_, room, [&](const records::PlanSegmentDto& segment) -> Result<void> {
            visited.push_back(json::to_compact(segment));
            return {};
        }));
        std::vector<std::string> expected;
        for (const auto& segment : loaded->floor_plan.segments) expected.push_back(json::to_compact(segment));
        EXPECT_EQ(visited, expected);
        // Outer-wall faces are left out of this count, although count_room_elements includes them.
        EXPECT_EQ(count_drawn_segments(*pool_, room).value(), static_cast<std::int64_t>(drawn));

        auto left_out = load_world_view(*pool_, room, nullptr, DrawnSegments::LeftForTheWriter);
        ASSERT_TRUE(left_out) << left_out.error().debug_form();
        EXPECT_TRUE(left_out->floor_plan.segments.empty());
        // With its segments cleared, the full view must equal the one loaded without them, so any
        // other difference between the two ways of loading shows up here.
        loaded->floor_plan.segments.clear();
        EXPECT_EQ(json::to_compact(*left_out), json::to_compact(*loaded));
    }
}

// Inside one snapshot the world-address lookup is left out of the segment read while no segment has
// an address; the visited segments are the loaded ones either way.
TEST_F(WorldViewTest, SegmentsVisitedInsideOneSnapshotCarryTheirWorldAddressesOnlyWhereStored) {
    // The linked pass comes first because the second deletes the links, and both work on the same
    // database.
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "a segment has a world address" : "no segment has one");
        if (!linked) exec_ok(*pool_, "DELETE FROM world_standard_links WHERE entity_kind = 'segment'");
        auto loaded = load("room-a");
        ASSERT_TRUE(loaded) << loaded.error().debug_form();
        const std::string expected = json::to_compact(loaded->floor_plan.segments);
        // Makes sure that each pass tests what it says: the address is in the loaded segments
        // exactly when a link is stored.
        EXPECT_EQ(expected.find("vantarel://world/attic") != std::string::npos, linked);

        std::vector<records::PlanSegmentDto> visited;
        // The callback hands nothing back through the snapshot call, so the result of the visit is
        // carried out in this variable. It stays empty if the callback never ran, which is checked
        // before the result itself.
        std::optional<Result<void>> read;
        ASSERT_TRUE(pool_->read_in_one_snapshot([&] {
            read.emplace(visit_drawn_segments(*pool_, "room-a", [&](const records::PlanSegmentDto& segment) {
                visited.push_back(segment);
                return Result<void>{};
            }));
        }));
        ASSERT_TRUE(read);
        ASSERT_TRUE(*read) << read->error().debug_form();
        EXPECT_EQ(json::to_compact(visited), expected);
    }
}

// Posters, mounted sources and door locks are joined from the room's segments or from the hanging rows,
// whichever the database holds fewer of: the lists and the count are the same either way.
TEST_F(WorldViewTest, HangingRowsAreTheSameWhicheverSideTheirJoinStartsFrom) {
    // room-a's 5 stored segments are fewer than the 6 hanging rows of the database.
    auto few = load("room-a");
    ASSERT_TRUE(few) << few.error().debug_form();
    // 20 more walls in room-a make its segments the larger side.
    exec_ok(*pool_,
            "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 19) INSERT INTO plan_segments "
            "(id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) SELECT 'more-' || i, 'room-a', "
            "i % 10, 10 + i / 10, 'horizontal', 'wall', 1, 1 FROM k");
    auto many = load("room-a");
    ASSERT_TRUE(many) << many.error().debug_form();
    // Comparing the text of the two loads covers the contents, and the ids below also pin the
    // order, which must not depend on where the join starts.
    EXPECT_EQ(json::to_compact(many->floor_plan.wall_posters), json::to_compact(few->floor_plan.wall_posters));
    EXPECT_EQ(ids(many->floor_plan.wall_posters),
              (std::vector<std::string>{"post-site", "post-app", "post-app-bare", "mount-1"}));
    EXPECT_EQ(json::to_compact(many->floor_plan.door_locks), json::to_compact(few->floor_plan.door_locks));
    ASSERT_EQ(many->floor_plan.door_locks.size(), 1u);
    // Only the 20 walls are added; a join that matched hanging rows twice would push the number
    // above 39.
    EXPECT_EQ(count_room_elements(*pool_, "room-a").value(), 19 + 20);
    // room-b, with one segment, still sees only its own poster.
    auto other = load("room-b");
    ASSERT_TRUE(other) << other.error().debug_form();
    EXPECT_EQ(ids(other->floor_plan.wall_posters), (std::vector<std::string>{"post-b"}));
    EXPECT_TRUE(other->floor_plan.door_locks.empty());
}

TEST_F(WorldViewTest, ARowThatDoesNotDecodeEndsTheVisit) {
    // The schema would reject this orientation, hence the unchecked write. The visitor below
    // accepts whatever it gets, so the error can come from decoding alone.
    store_unchecked("UPDATE plan_segments SET orientation = 'diagonal' WHERE id = 'wall-2'");
    auto visited =
        visit_drawn_segments(*pool_, "room-a", [](const records::PlanSegmentDto&) { return Result<void>{}; });
    ASSERT_FALSE(visited);
    EXPECT_EQ(visited.error().kind(), ErrorKind::CorruptData);
}

TEST_F(WorldViewTest, ListsComeInTheirFixedOrders) {
    auto view = load("room-a");
    ASSERT_TRUE(view) << view.error().debug_form();
    EXPECT_EQ(view->room.id, "room-a");
    // Bottom layer first; within a layer by row, then column, then age.
    EXPECT_EQ(ids(view->boxes), (std::vector<std::string>{"box-under", "box-near", "box-far", "box-top"}));
    // The label on the box wins over the name of its source. box-under shows the same source
    // without a label and is called "Photos".
    EXPECT_EQ(view->boxes[3].name, "Holiday");
    EXPECT_EQ(view->boxes[0].name, "Photos");
    // The count is the source's sync_new_count, 2 for src-1 and 0 for src-2.
    EXPECT_EQ(view->boxes[0].new_item_count, 2u);
    EXPECT_EQ(view->boxes[2].new_item_count, 0u);

    const auto& plan = view->floor_plan;
    EXPECT_EQ(plan.room_id, "room-a");
    EXPECT_EQ(plan.grid_width, 10);
    EXPECT_EQ(plan.grid_depth, 12);
    // The stored outer-wall face is neither a drawn segment nor one of the generated faces.
    EXPECT_EQ(ids(plan.segments), (std::vector<std::string>{"wall-1", "door-1", "window-1", "wall-2"}));
    // The row is stored with the kind "wall" and its is_window flag set; the view merges the two
    // into a kind of its own.
    EXPECT_EQ(plan.segments[2].kind, records::PlanSegmentKind::Window);
    EXPECT_EQ(plan.segments[1].kind, records::PlanSegmentKind::Door);
    EXPECT_EQ(plan.segments[1].label, "Office");
    EXPECT_EQ(plan.segments[1].portal_target_room_id, "room-b");
    // The address is not a column of the segment but comes from its row in world_standard_links.
    EXPECT_EQ(plan.segments[1].world_uri, "vantarel://world/attic");
    // line-2 is inserted first but created later, at 2 against 1, so insertion order would fail
    // here.
    EXPECT_EQ(ids(plan.floor_lines), (std::vector<std::string>{"line-1", "line-2"}));
    // light-2 is in row 0 and light-1 in row 1, so the row decides even though light-1 has the
    // smaller column.
    EXPECT_EQ(ids(plan.lights), (std::vector<std::string>{"light-2", "light-1"}));
    ASSERT_TRUE(plan.cabinets);
    // Both stand in row 2, where column 0 comes before column 1 although cab-2 is the newer one.
    EXPECT_EQ(ids(*plan.cabinets), (std::vector<std::string>{"cab-2", "cab-1"}));
    EXPECT_EQ((*plan.cabinets)[0].kind, records::StorageContainerKind::Box);
}

TEST_F(WorldViewTest, OuterWallFacesAreGeneratedSideBySide) {
    auto view = load("room-a");
    ASSERT_TRUE(view) << view.error().debug_form();
    const auto& faces = view->floor_plan.boundary_segments;
    // One face per grid cell along each side: 10 north, 10 south, 12 west and 12 east. Their index
    // ranges are 0 to 9, 10 to 19, 20 to 31 and 32 to 43.
    ASSERT_EQ(faces.size(), 44u);
    struct Expected {
        std::size_t index;
        const char* id;
        records::BoundaryWallSide side;
        std::int32_t x, z;
        records::PlanSegmentOrientation orientation;
        const char* color;
    };
    using records::BoundaryWallSide;
    using records::PlanSegmentOrientation;
    // The number at the end of an id starts again at 0 on each side. South lies at z = 12, the
    // depth, and east at x = 10, the width, one past the last cell. The fixture also stores a row
    // with the first id but with grid_z -1; the expected 0 shows that the face comes from the
    // generator and not from that row.
    const Expected cases[] = {
        {0, "room-a:boundary:north:0", BoundaryWallSide::North, 0, 0, PlanSegmentOrientation::Horizontal, "#111111"},
        {9, "room-a:boundary:north:9", BoundaryWallSide::North, 9, 0, PlanSegmentOrientation::Horizontal, "#111111"},
        {10, "room-a:boundary:south:0", BoundaryWallSide::South, 0, 12, PlanSegmentOrientation::Horizontal, "#222222"},
        {20, "room-a:boundary:west:0", BoundaryWallSide::West, 0, 0, PlanSegmentOrientation::Vertical, "#333333"},
        {32, "room-a:boundary:east:0", BoundaryWallSide::East, 10, 0, PlanSegmentOrientation::Vertical, "#444444"},
        {43, "room-a:boundary:east:11", BoundaryWallSide::East, 10, 11, PlanSegmentOrientation::Vertical, "#444444"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto& face = faces[c.index];
        EXPECT_EQ(face.id, c.id);
        EXPECT_EQ(face.room_id, "room-a");
        EXPECT_EQ(face.boundary_side, c.side);
        EXPECT_EQ(face.grid_x, c.x);
        EXPECT_EQ(face.grid_z, c.z);
        EXPECT_EQ(face.orientation, c.orientation);
        EXPECT_EQ(face.kind, records::PlanSegmentKind::Wall);
        EXPECT_EQ(face.span, 1);
        EXPECT_EQ(face.revision, 1);
        // A side has one colour in the room's row, and the face repeats it for itself and for both
        // of its surfaces.
        EXPECT_EQ(face.color, c.color);
        EXPECT_EQ(face.negative_color, c.color);
        EXPECT_EQ(face.positive_color, c.color);
        EXPECT_EQ(face.label, std::nullopt);
        EXPECT_EQ(face.portal_target_room_id, std::nullopt);
        EXPECT_EQ(face.world_uri, std::nullopt);
    }
}

TEST_F(WorldViewTest, PostersThenMountedSourcesWithTheirProgramLinks) {
    auto view = load("room-a");
    ASSERT_TRUE(view) << view.error().debug_form();
    const auto& posters = view->floor_plan.wall_posters;
    // Ordinary posters by creation, then the mounted source although it was mounted first.
    ASSERT_EQ(ids(posters), (std::vector<std::string>{"post-site", "post-app", "post-app-bare", "mount-1"}));
    // Three states: absent for a website, true for a program with a stored target, false for a
    // program without one.
    EXPECT_EQ(posters[0].program_linked, std::nullopt);
    EXPECT_EQ(posters[1].program_linked, true);
    EXPECT_EQ(posters[2].program_linked, false);
    EXPECT_EQ(posters[3].kind, records::WallPosterKind::Source);
    ASSERT_TRUE(posters[3].source_box);
    // There is no row for this box in the boxes table; its id and the rest of what is needed to
    // describe it are kept with the mounted source.
    EXPECT_EQ(posters[3].source_box->id, "box-mounted");
    // The fixture states no media kind. The ending of the source's display name, Report.pdf, is
    // what points to it.
    EXPECT_EQ(posters[3].source_media_kind, records::SourceMediaKind::Pdf);
    EXPECT_EQ(posters[3].document_scroll_ratio, 0.25);
    // The program's path itself never leaves the core.
    const std::string text = json::to_compact(*view);
    EXPECT_EQ(text.find("/usr/bin/ed"), std::string::npos);
    EXPECT_EQ(text.find("2F7573722F62696E2F6564"), std::string::npos);
}

TEST_F(WorldViewTest, DoorLocksCarryNoAnswer) {
    auto view = load("room-a");
    ASSERT_TRUE(view) << view.error().debug_form();
    ASSERT_EQ(view->floor_plan.door_locks.size(), 1u);
    // Comparing the full text instead of single fields also catches any additional field, such as
    // one made from the salt, hash or nonce stored next to the question.
    EXPECT_EQ(json::to_compact(view->floor_plan.door_locks[0]),
              R"({"segmentId":"door-1","lockedSide":"positive","question":"Who goes there?","timeoutSeconds":300,)"
              R"("revision":1})");
    // The lock's own text is pinned above; this search extends to the rest of the view, where the
    // answer could appear in another list.
    const std::string text = json::to_compact(*view);
    EXPECT_EQ(text.find("secretanswer"), std::string::npos);
    EXPECT_EQ(text.find("answer"), std::string::npos);
}

TEST_F(WorldViewTest, ManagedSyncSettingsOnlyWhenAsked) {
    auto without = load("room-a");
    ASSERT_TRUE(without) << without.error().debug_form();
    EXPECT_EQ(without->managed_sync, std::nullopt);
    // Without a reader the key is missing from the JSON altogether and is not written as null.
    EXPECT_EQ(json::to_compact(*without).find("managedSync"), std::string::npos);

    int reads = 0;
    // The reader stands in for the stored settings and counts its calls: a single load must ask
    // once. Its third value, 5, is the one expected back as landing_grid_z.
    auto with = load("room-a", [&](DatabasePool&) -> Result<records::ManagedSyncConfigDto> {
        ++reads;
        return records::ManagedSyncConfigDto{"room-a", 4, 5, 2};
    });
    ASSERT_TRUE(with) << with.error().debug_form();
    EXPECT_EQ(reads, 1);
    ASSERT_TRUE(with->managed_sync);
    EXPECT_EQ(with->managed_sync->landing_grid_z, 5);
    EXPECT_NE(json::to_compact(*with).find(R"("managedSync":{"homeRoomId":"room-a")"), std::string::npos);

    // An error from the reader is passed on with its kind and fails the whole load, although the
    // world itself could be read.
    auto failing = load("room-a", [](DatabasePool&) -> Result<records::ManagedSyncConfigDto> {
        return Unexpected(CoreError(ErrorKind::CorruptData));
    });
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error().kind(), ErrorKind::CorruptData);
}

// One damaged row in any list refuses the whole view.
TEST_F(WorldViewTest, OneCorruptRowRefusesTheWholeView) {
    struct Case {
        const char* what;
        const char* sql;
        // Set for values that the schema's CHECK constraints would reject; the other statements
        // are accepted by the database, so it is left to the reading code to find the damage.
        bool unchecked;
    };
    // "Wall" differs from a valid kind in its capital alone, so kinds are matched exactly.
    // 4294967296 is 2 to the power of 32: cut down to 32 bits it would become 0, a perfectly
    // ordinary coordinate, so the range has to be checked before the value is narrowed. The same
    // goes for the negative one. The last case brings room-a into the state of room-c, a salt on
    // its own.
    const Case cases[] = {
        {"box size", "UPDATE boxes SET size_preset = 'huge' WHERE id = 'box-far'", true},
        {"box source kind", "UPDATE folder_sources SET source_kind = 'folder' WHERE id = 'src-3'", true},
        {"segment boundary side", "UPDATE plan_segments SET boundary_side = 'up' WHERE id = 'wall-2'", true},
        {"segment kind", "UPDATE plan_segments SET kind = 'Wall' WHERE id = 'wall-1'", true},
        {"floor line outside 32 bits", "UPDATE floor_lines SET end_grid_x = 4294967296 WHERE id = 'line-2'", false},
        {"light outside 32 bits", "UPDATE plan_lights SET grid_z = -4294967296 WHERE id = 'light-1'", false},
        {"door lock side", "UPDATE door_locks SET locked_side = 'inside' WHERE segment_id = 'door-1'", true},
        {"poster without faces", "DELETE FROM wall_poster_faces WHERE poster_id = 'post-app'", false},
        {"poster style", "UPDATE wall_posters SET style = 'baroque' WHERE id = 'post-site'", true},
        {"mounted source volume", "UPDATE source_wall_posters SET video_volume = 1.5 WHERE id = 'mount-1'", true},
        {"cabinet kind", "UPDATE cabinets SET kind = 'shelf' WHERE id = 'cab-1'", true},
        {"requested world password pairing", "UPDATE rooms SET password_salt = zeroblob(16) WHERE id = 'room-a'",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own database, so the damage of one cannot be what makes the next one
        // fail.
        TempDir dir;
        auto pool = fresh_database(dir);
        exec_ok(*pool, kViewFixture);
        if (c.unchecked)
            store_unchecked_in(*pool, c.sql);
        else
            exec_ok(*pool, c.sql);
        auto view = load_world_view(*pool, "room-a");
        ASSERT_FALSE(view);
        // room-c is damaged in each of these databases too, but that costs it no more than its
        // navigation entry. The error therefore comes from the row the case has changed in room-a.
        EXPECT_EQ(view.error().kind(), ErrorKind::CorruptData) << view.error().debug_form();
    }
}

}  // namespace
}  // namespace vantarel::storage
