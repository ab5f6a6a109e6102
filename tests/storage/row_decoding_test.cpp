/*
 * Decodes rows of worlds, boxes, containers, locks, floor lines, lights and plan segments, and
 * checks both the records and the kind of error a bad row gives. A shared fixture holds good rows;
 * the queries either read them as stored or go through with_columns, which overrides columns in
 * the result and leaves the stored data intact. Decoders find columns by name, which lets the same
 * one serve a wide query and a narrow one. A single row goes through decode_one and a list through
 * decode_query, where one bad row makes the whole list fail.
 */
#include "storage/database/row_decoding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "row_decoding_test_support.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using namespace testing;
using records::PlanSegmentKind;

// One world with one element of each kind, written through SQL as the core stores them.
constexpr const char* kDecodingFixture = R"sql(
INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at, ceiling_color, floor_color,
                   ceiling_style, floor_material, boundary_north_color, boundary_south_color,
                   boundary_west_color, boundary_east_color, password_salt, password_hash,
                   entry_x, entry_z, entry_yaw, player_x, player_z, player_yaw, revision)
VALUES ('room-1', 'Atelier', 30, 30, 1, 1, '#C7C4BC', '#B8B4AB', 'wood_slats', 'carpet',
        '#111111', '#222222', '#333333', '#444444', NULL, NULL, 20.0, -3.25, 7.0, -40.0, 1e999, -1e999, 4);
INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at, password_salt, password_hash,
                   entry_x, entry_z, player_x, player_z)
VALUES ('room-tiny', 'Cell', 1, 1, 1, 1, X'0011', X'2233', 0.4, -0.4, 3.0, 3.0);
INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, status, created_at,
                            updated_at, managed, source_kind, sync_new_count)
VALUES ('src-1', 'linux', X'2F686F6D65', zeroblob(32), 'Photos', 'offline', 1, 1, 1, 'file', 3);
INSERT INTO boxes (id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, grid_z,
                   rotation_quarter_turns, revision, created_at, updated_at)
VALUES ('box-1', 'room-1', 'src-1', NULL, '#AABBCC', 'wide', 2, 1, 5, 3, 9, 1, 1);
INSERT INTO cabinets (id, room_id, grid_x, grid_z, rotation_quarter_turns, kind, revision, created_at, updated_at)
VALUES ('cab-1', 'room-1', 4, 6, 1, 'box', 2, 1, 1),
       ('cab-2', 'room-1', 5, 6, 0, 'cabinet', 1, 2, 2),
       ('cab-3', 'room-1', 6, 6, 2, 'cabinet', 1, 3, 3);
INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, color, label, is_window,
                           negative_color, positive_color, portal_target_room_id, internet_target_url,
                           boundary_side, revision, created_at, updated_at)
VALUES ('seg-door', 'room-1', 3, 4, 'vertical', 'door', 2, '#98A497', 'Lab', 0, '#010101', '#020202',
        'room-tiny', NULL, 'east', 5, 1, 1),
       ('seg-window', 'room-1', 3, 5, 'horizontal', 'wall', 1, '#98A497', NULL, 1, '#98A497', '#98A497',
        NULL, NULL, NULL, 1, 1, 1);
INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri)
VALUES ('room-1', 'segment', 'seg-door', 'world_uri', 'vantarel://world/abc');
INSERT INTO door_locks (segment_id, locked_side, question, answer_salt, answer_hash, encrypted_answer, nonce,
                        timeout_seconds, revision, created_at, updated_at)
VALUES ('seg-door', 'positive', 'Who?', zeroblob(16), zeroblob(32), zeroblob(16), zeroblob(12), 300, 2, 1, 1);
INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, revision,
                         created_at, updated_at)
VALUES ('line-1', 'room-1', -1, 2, 7, 2, '#FF0000', 3, 1, 1);
INSERT INTO plan_lights (id, room_id, grid_x, grid_z, revision, created_at, updated_at)
VALUES ('light-1', 'room-1', 8, 9, 6, 1, 1);
)sql";

// The name is the label override or, when that is NULL, the source's display name; status, kind,
// managed flag and new-item count also come from the joined source. The fixture's box has no
// override, so it reads as Photos. No WHERE clause is needed because the fixture holds a single
// box.
constexpr const char* kBoxQuery =
    "SELECT b.id, b.room_id, COALESCE(b.label_override, f.display_name) AS name, b.color, b.size_preset, "
    "b.grid_x, b.grid_y, b.grid_z, b.rotation_quarter_turns, b.revision, f.status, f.source_kind, f.managed, "
    "f.sync_new_count FROM boxes AS b JOIN folder_sources AS f ON f.id = b.folder_source_id";

// The world view's segment query: every column, the world link as world_uri.
constexpr const char* kSegmentQuery =
    "SELECT s.id, s.room_id, s.grid_x, s.grid_z, s.orientation, s.kind, s.span, s.color, s.label, s.revision, "
    "s.is_window, s.boundary_side, s.negative_color, s.positive_color, s.portal_target_room_id, "
    "s.internet_target_url, (SELECT l.target_uri FROM world_standard_links AS l WHERE l.entity_kind = 'segment' "
    "AND l.entity_id = s.id AND l.link_kind = 'world_uri') AS world_uri FROM plan_segments AS s";

// A single-edit query: only the required columns.
constexpr const char* kSegmentEditQuery =
    "SELECT s.id, s.room_id, s.grid_x, s.grid_z, s.orientation, s.kind, s.span, s.color, s.label, s.revision "
    "FROM plan_segments AS s";

class RowDecodingTest : public ::testing::Test {
protected:
    // Each test gets a new database, so the test that damages a cabinet row cannot affect the
    // others.
    void SetUp() override {
        pool_ = fresh_database(dir_);
        ASSERT_TRUE(pool_);
        exec_ok(*pool_, kDecodingFixture);
    }
    TempDir dir_;
    PoolHandle pool_;
};

TEST_F(RowDecodingTest, WorldRowDecodesWithItsPoseClampedToTheGrid) {
    auto world = decode_one(*pool_, "SELECT * FROM rooms WHERE id = 'room-1'", decode_world_row);
    ASSERT_TRUE(world) << world.error().debug_form();
    EXPECT_EQ(world->id, "room-1");
    EXPECT_EQ(world->name, "Atelier");
    EXPECT_EQ(world->grid_width, 30);
    EXPECT_EQ(world->grid_depth, 30);
    EXPECT_EQ(world->ceiling_style, records::CeilingStyle::WoodSlats);
    EXPECT_EQ(world->floor_material, records::FloorMaterial::Carpet);
    EXPECT_EQ(world->boundary_north_color, "#111111");
    EXPECT_EQ(world->boundary_east_color, "#444444");
    EXPECT_FALSE(world->password_protected);
    EXPECT_EQ(world->entry_x, 14.5);  // 20 lies beyond the outermost cell centre
    EXPECT_EQ(world->entry_z, -3.25);
    EXPECT_EQ(world->entry_yaw, 7.0);  // not wrapped
    // A grid of 30 has its outermost cell centres at (30 - 1) / 2 = 14.5 on both sides of zero, so
    // -40 is held at -14.5 while the entry's -3.25 passes unchanged.
    EXPECT_EQ(world->player_x, -14.5);
    // 1e999 in the fixture overflows to infinity. Such a value goes to the centre, 0, and not to
    // the nearest limit, 14.5.
    EXPECT_EQ(world->player_z, 0.0);    // infinite
    EXPECT_EQ(world->player_yaw, 0.0);  // infinite
    EXPECT_EQ(world->revision, 4);
}

TEST_F(RowDecodingTest, OneCellWorldPutsEveryPoseAtTheCentreAndReportsItsPassword) {
    auto world = decode_one(*pool_, "SELECT * FROM rooms WHERE id = 'room-tiny'", decode_world_row);
    ASSERT_TRUE(world) << world.error().debug_form();
    // The flag comes from salt and hash both being present; room-1 has neither. One without the
    // other is refused, as the corrupt rows show.
    EXPECT_TRUE(world->password_protected);
    // With one cell the limit is (1 - 1) / 2 = 0, so 0.4, -0.4 and 3.0 are all moved to 0.
    EXPECT_EQ(world->entry_x, 0.0);
    EXPECT_EQ(world->entry_z, 0.0);
    EXPECT_EQ(world->player_x, 0.0);
    EXPECT_EQ(world->player_z, 0.0);
}

TEST(RowPoseClamp, NonFiniteCoordinatesAndYawBecomeZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each axis is clamped by itself: NaN in z gives 0.0 there while x still goes to 14.5. Yaw has
    // no limit and is only replaced when it is not finite.
    EXPECT_EQ(clamp_pose_to_grid(20.0, nan, 7.0, 30, 30), (ClampedPose{14.5, 0.0, 7.0}));
    // Width 4 gives the limit 1.5, so -2.0 becomes -1.5; depth 5 gives 2.0, which lets 2.0
    // through.
    EXPECT_EQ(clamp_pose_to_grid(-2.0, 2.0, nan, 4, 5), (ClampedPose{-1.5, 2.0, 0.0}));
    // For a size of 0 the same formula gives -0.5, which would put the lower limit above the upper
    // one; the result has to be 0 on both axes.
    EXPECT_EQ(clamp_pose_to_grid(1.0, 1.0, -9.5, 0, 0), (ClampedPose{0.0, 0.0, -9.5}));
}

TEST_F(RowDecodingTest, BoxRowDecodesFromItsJoinedSource) {
    auto box = decode_one(*pool_, kBoxQuery, decode_box_row);
    ASSERT_TRUE(box) << box.error().debug_form();
    // After the size come grid x 2, y 1, z 5, rotation 3 and revision 9; the closing values are
    // the source's managed flag and its count of 3 new items.
    const records::BoxDto expected{
        "box-1", "room-1", "Photos", "#AABBCC", records::BoxSize::Wide,         2,
        1,       5,        3,        9,         records::SourceStatus::Offline, records::SourceKind::File,
        true,    3};
    EXPECT_EQ(*box, expected);

    auto none_new = decode_one(*pool_, with_columns("0 AS sync_new_count", kBoxQuery), decode_box_row);
    ASSERT_TRUE(none_new) << none_new.error().debug_form();
    EXPECT_EQ(none_new->new_item_count, 0u);
}

TEST_F(RowDecodingTest, ContainerLockLineAndLightRowsDecode) {
    auto containers = decode_query(*pool_, "SELECT * FROM cabinets ORDER BY id", decode_storage_container_row);
    ASSERT_TRUE(containers) << containers.error().debug_form();
    ASSERT_EQ(containers->size(), 3u);
    // After the kind come grid x 4, grid z 6, rotation 1 and revision 2. The word box is a kind of
    // container here, unrelated to the rows of boxes.
    EXPECT_EQ(containers->front(),
              (records::StorageContainerDto{"cab-1", "room-1", records::StorageContainerKind::Box, 4, 6, 1, 2}));

    // The lock's row carries the answer material; the record has nowhere to put it.
    auto lock = decode_one(*pool_, "SELECT * FROM door_locks", decode_door_lock_row);
    ASSERT_TRUE(lock) << lock.error().debug_form();
    EXPECT_EQ(*lock, (records::DoorLockDto{"seg-door", records::DoorSide::Positive, "Who?", 300, 2}));

    auto line = decode_one(*pool_, "SELECT * FROM floor_lines", decode_floor_line_row);
    ASSERT_TRUE(line) << line.error().debug_form();
    EXPECT_EQ(*line, (records::FloorLineDto{"line-1", "room-1", -1, 2, 7, 2, "#FF0000", 3}));

    auto light = decode_one(*pool_, "SELECT * FROM plan_lights", decode_plan_light_row);
    ASSERT_TRUE(light) << light.error().debug_form();
    EXPECT_EQ(*light, (records::PlanLightDto{"light-1", "room-1", 8, 9, 6}));
}

TEST_F(RowDecodingTest, SegmentRowOfTheWorldViewCarriesEveryOptionalColumn) {
    auto door = decode_one(*pool_, std::string(kSegmentQuery) + " WHERE s.id = 'seg-door'", decode_plan_segment_row);
    ASSERT_TRUE(door) << door.error().debug_form();
    EXPECT_EQ(door->kind, PlanSegmentKind::Door);
    EXPECT_EQ(door->orientation, records::PlanSegmentOrientation::Vertical);
    EXPECT_EQ(door->span, 2);
    EXPECT_EQ(door->label, "Lab");
    EXPECT_EQ(door->negative_color, "#010101");
    EXPECT_EQ(door->positive_color, "#020202");
    EXPECT_EQ(door->boundary_side, records::BoundaryWallSide::East);
    EXPECT_EQ(door->portal_target_room_id, "room-tiny");
    EXPECT_EQ(door->internet_target_url, std::nullopt);
    EXPECT_EQ(door->world_uri, "vantarel://world/abc");
    EXPECT_EQ(door->revision, 5);

    auto window =
        decode_one(*pool_, std::string(kSegmentQuery) + " WHERE s.id = 'seg-window'", decode_plan_segment_row);
    ASSERT_TRUE(window) << window.error().debug_form();
    // Stored as kind wall with is_window set to 1; the decoder joins the two columns into one
    // kind.
    EXPECT_EQ(window->kind, PlanSegmentKind::Window);
    EXPECT_EQ(window->label, std::nullopt);
    EXPECT_EQ(window->boundary_side, std::nullopt);
}

TEST_F(RowDecodingTest, SegmentEditQueryWithoutOptionalColumnsFallsBackToTheSegmentColour) {
    // The stored row has side colours, a boundary side and a portal target. The narrow query does
    // not ask for them, so the record looks as if they were unset; code that needs them must
    // select them.
    const std::string query = std::string(kSegmentEditQuery) + " WHERE s.id = 'seg-door'";
    auto door = decode_one(*pool_, query, decode_plan_segment_row);
    ASSERT_TRUE(door) << door.error().debug_form();
    EXPECT_EQ(door->negative_color, "#98A497");
    EXPECT_EQ(door->positive_color, "#98A497");
    EXPECT_EQ(door->boundary_side, std::nullopt);
    EXPECT_EQ(door->portal_target_room_id, std::nullopt);
    EXPECT_EQ(door->world_uri, std::nullopt);

    // An optional column that cannot be read counts as left out, not as a failure.
    auto unreadable =
        decode_one(*pool_, with_columns("NULL AS negative_color, 7 AS world_uri", query), decode_plan_segment_row);
    // This leniency covers NULL and wrong types only. A boundary side that is readable text but an
    // unknown word, such as up, still makes the row fail.
    ASSERT_TRUE(unreadable) << unreadable.error().debug_form();
    EXPECT_EQ(unreadable->negative_color, "#98A497");
    EXPECT_EQ(unreadable->world_uri, std::nullopt);
}

struct KindCase {
    const char* kind;
    const char* is_window;  // nullptr: the query leaves the column out
    PlanSegmentKind expected;
};

TEST_F(RowDecodingTest, SegmentKindFollowsTheStoredKindAndWindowFlag) {
    // is_window matters only when the stored kind is wall: 1 makes it a window, while 0, a missing
    // column or unreadable text such as 'yes' leave a wall. A door stays a door with the flag set,
    // and the stored kind window needs no flag.
    const KindCase cases[] = {
        {"wall", "1", PlanSegmentKind::Window},       {"wall", "0", PlanSegmentKind::Wall},
        {"wall", nullptr, PlanSegmentKind::Wall},     {"wall", "'yes'", PlanSegmentKind::Wall},
        {"door", "1", PlanSegmentKind::Door},         {"window", "0", PlanSegmentKind::Window},
        {"window", nullptr, PlanSegmentKind::Window},
    };
    for (const auto& c : cases) {
        std::string columns = std::string("'") + c.kind + "' AS kind";
        if (c.is_window) columns += std::string(", ") + c.is_window + " AS is_window";
        const std::string query = std::string(kSegmentEditQuery) + " WHERE s.id = 'seg-door'";
        auto segment = decode_one(*pool_, with_columns(columns, query), decode_plan_segment_row);
        ASSERT_TRUE(segment) << c.kind << " / " << (c.is_window ? c.is_window : "absent");
        EXPECT_EQ(segment->kind, c.expected) << c.kind << " / " << (c.is_window ? c.is_window : "absent");
    }
}

// Each case differs from a decodable row in just the columns it replaces, so a failure can be put
// down to them.
struct CorruptRowCase {
    const char* name;
    const char* base;          // the query of a good row
    const char* replacements;  // columns that override the good row's
    ErrorKind expected;
    Result<int> (*decode)(DatabasePool&, const std::string&);
};

// The decoders return different record types, so plain pointers to them would not fit one table.
// Each instantiation has the same signature: it drops the record, passes the error on and returns
// 0 just to say that the row decoded. The decoder is a template argument because a plain function
// pointer cannot carry a captured value.
template <auto Decoder>
Result<int> decode_with(DatabasePool& pool, const std::string& sql) {
    auto decoded = decode_one(pool, sql, Decoder);
    if (!decoded) return Unexpected(std::move(decoded).error());
    return 0;
}

constexpr auto kWorldDecoder = &decode_with<decode_world_row>;
constexpr auto kBox = &decode_with<decode_box_row>;
constexpr auto kContainer = &decode_with<decode_storage_container_row>;
constexpr auto kLock = &decode_with<decode_door_lock_row>;
constexpr auto kLine = &decode_with<decode_floor_line_row>;
constexpr auto kLight = &decode_with<decode_plan_light_row>;
constexpr auto kSegment = &decode_with<decode_plan_segment_row>;

constexpr const char* kWorldRow = "SELECT * FROM rooms WHERE id = 'room-1'";
constexpr const char* kContainerRow = "SELECT * FROM cabinets WHERE id = 'cab-1'";
// The lock, line and light queries need no condition: the fixture holds one row of each.
constexpr const char* kLockRow = "SELECT * FROM door_locks";
constexpr const char* kLineRow = "SELECT * FROM floor_lines";
constexpr const char* kLightRow = "SELECT * FROM plan_lights";
constexpr const char* kSegmentRow =
    "SELECT s.id, s.room_id, s.grid_x, s.grid_z, s.orientation, s.kind, s.span, s.color, s.label, s.revision, "
    "s.is_window, s.boundary_side, s.negative_color, s.positive_color FROM plan_segments AS s WHERE s.id = 'seg-door'";

// A label may be NULL, yet the integer 5 is refused for it: unlike world_uri or the side colours,
// where an unreadable value counts as left out, a wrong type is an error here. An entry coordinate
// of NULL is refused as well, although an infinite one decodes as 0.
TEST_F(RowDecodingTest, CorruptRowsAreRefused) {
    constexpr auto Corrupt = ErrorKind::CorruptData;
    constexpr auto Db = ErrorKind::Database;
    // CorruptData means the column was read but its value is not allowed; Database means it could
    // not be read as its type. Types are not converted: '30' is no number, 4.5 and even 1.0 are no
    // integers, and bytes are no text. Names must match exactly, so 'wood ' with a trailing space
    // is unknown. For 32-bit integers, 2147483648 is one above the largest value and -2147483649
    // one below the smallest; 4294967296 is 2^32 and would become 0 if it were cut to 32 bits.
    const CorruptRowCase cases[] = {
        {"ceiling style in capitals", kWorldRow, "'Smooth' AS ceiling_style", Corrupt, kWorldDecoder},
        {"unknown floor material", kWorldRow, "'marble' AS floor_material", Corrupt, kWorldDecoder},
        {"floor material with a space", kWorldRow, "'wood ' AS floor_material", Corrupt, kWorldDecoder},
        {"grid width beyond 32 bits", kWorldRow, "4294967296 AS grid_width", Corrupt, kWorldDecoder},
        {"salt without hash", kWorldRow, "X'01' AS password_salt, NULL AS password_hash", Corrupt, kWorldDecoder},
        {"hash without salt", kWorldRow, "NULL AS password_salt, X'01' AS password_hash", Corrupt, kWorldDecoder},
        {"world name NULL", kWorldRow, "NULL AS name", Db, kWorldDecoder},
        {"grid depth as text", kWorldRow, "'30' AS grid_depth", Db, kWorldDecoder},
        {"revision as real", kWorldRow, "4.5 AS revision", Db, kWorldDecoder},
        {"colour as integer", kWorldRow, "7 AS boundary_west_color", Db, kWorldDecoder},
        {"colour as real", kWorldRow, "1.5 AS boundary_west_color", Db, kWorldDecoder},
        {"name as bytes", kWorldRow, "X'41' AS name", Db, kWorldDecoder},
        {"entry pose as text", kWorldRow, "'1.5' AS entry_x", Db, kWorldDecoder},
        {"entry pose NULL", kWorldRow, "NULL AS entry_x", Db, kWorldDecoder},
        {"box grid x beyond 32 bits", kBoxQuery, "4294967296 AS grid_x", Corrupt, kBox},
        {"box grid z below 32 bits", kBoxQuery, "-2147483649 AS grid_z", Corrupt, kBox},
        {"negative new-item count", kBoxQuery, "-1 AS sync_new_count", Corrupt, kBox},
        {"source kind folder", kBoxQuery, "'folder' AS source_kind", Corrupt, kBox},
        {"unknown box size", kBoxQuery, "'huge' AS size_preset", Corrupt, kBox},
        {"unknown source status", kBoxQuery, "'gone' AS status", Corrupt, kBox},
        {"managed as text", kBoxQuery, "'yes' AS managed", Db, kBox},
        {"box grid y as real", kBoxQuery, "1.0 AS grid_y", Db, kBox},
        {"container kind shelf", kContainerRow, "'shelf' AS kind", Corrupt, kContainer},
        {"container rotation NULL", kContainerRow, "NULL AS rotation_quarter_turns", Db, kContainer},
        {"unknown locked side", kLockRow, "'inside' AS locked_side", Corrupt, kLock},
        {"time-out beyond 32 bits", kLockRow, "2147483648 AS timeout_seconds", Corrupt, kLock},
        {"question NULL", kLockRow, "NULL AS question", Db, kLock},
        {"line end beyond 32 bits", kLineRow, "-4294967296 AS end_grid_z", Corrupt, kLine},
        {"line start as text", kLineRow, "'1' AS start_grid_x", Db, kLine},
        {"light grid NULL", kLightRow, "NULL AS grid_x", Db, kLight},
        {"segment kind in capitals", kSegmentRow, "'Wall' AS kind", Corrupt, kSegment},
        {"segment kind unknown", kSegmentRow, "'arch' AS kind", Corrupt, kSegment},
        {"unknown orientation", kSegmentRow, "'diagonal' AS orientation", Corrupt, kSegment},
        {"boundary side up", kSegmentRow, "'up' AS boundary_side", Corrupt, kSegment},
        {"span beyond 32 bits", kSegmentRow, "8589934592 AS span", Corrupt, kSegment},
        {"label as integer", kSegmentRow, "5 AS label", Db, kSegment},
        {"segment colour NULL", kSegmentRow, "NULL AS color", Db, kSegment},
    };
    for (const auto& c : cases) {
        // The override is part of the SELECT, so no bad value is written and the cases can share
        // one database in any order.
        auto decoded = c.decode(*pool_, with_columns(c.replacements, c.base));
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(decoded.error().kind(), c.expected) << c.name;
    }
}

// Colours are checked when written; reading returns them as stored, so only their storage class counts.
TEST_F(RowDecodingTest, ColourTextIsReturnedAsStored) {
    // 'teal' is not in the # form of the fixture's colours, and '#abc' below is a short one; both
    // come back unchanged. The integer 7 as a colour is refused above because it is not text.
    auto box = decode_one(*pool_, with_columns("'teal' AS color", kBoxQuery), decode_box_row);
    ASSERT_TRUE(box) << box.error().debug_form();
    EXPECT_EQ(box->color, "teal");

    auto world = decode_one(*pool_, with_columns("'#abc' AS floor_color", kWorldRow), decode_world_row);
    ASSERT_TRUE(world) << world.error().debug_form();
    EXPECT_EQ(world->floor_color, "#abc");
}

TEST_F(RowDecodingTest, RequiredColumnLeftOutOfTheQueryIsADatabaseFailure) {
    // The query lacks grid_depth, among others. For a required column, being absent and being NULL
    // end in the same kind of error.
    auto world = decode_one(*pool_, "SELECT id, name, grid_width FROM rooms WHERE id = 'room-1'", decode_world_row);
    ASSERT_FALSE(world);
    EXPECT_EQ(world.error().kind(), ErrorKind::Database);

    // Of the columns the lock record carries, only timeout_seconds is missing here.
    auto lock =
        decode_one(*pool_, "SELECT segment_id, locked_side, question, revision FROM door_locks", decode_door_lock_row);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().kind(), ErrorKind::Database);
}

TEST_F(RowDecodingTest, ListWithOneStoredCorruptRowYieldsNoList) {
    // The core never writes such a row; a damaged or foreign file can hold one.
    exec_ok(*pool_,
            "PRAGMA ignore_check_constraints = ON; UPDATE cabinets SET kind = 'shelf' WHERE id = 'cab-2'; "
            "PRAGMA ignore_check_constraints = OFF;");
    // cab-1 comes first in id order and is good, and cab-2 is the bad one. The result is an error
    // without the rows decoded so far, so a caller cannot take a shortened list for the whole.
    auto containers = decode_query(*pool_, "SELECT * FROM cabinets ORDER BY id", decode_storage_container_row);
    ASSERT_FALSE(containers);
    EXPECT_EQ(containers.error().kind(), ErrorKind::CorruptData);
}

}  // namespace
}  // namespace vantarel::storage
