#include "storage/worlds/worlds.hpp"

#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "diagnostics/service.hpp"
#include "records/commands/floor_plan.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/posters/poster_rows.hpp"
#include "storage/posters/posters.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
namespace {

// Every subquery takes the room id, so it is bound to all eight parameters.
constexpr int kCountParameters = 8;
const std::string kCountSql =
    "SELECT\n"
    "            " +
    std::string(kWorldBoxCount) +
    " +\n"
    "            " +
    std::string(kWorldSegmentCount) +
    " +\n"
    "            (SELECT COUNT(*) FROM floor_lines WHERE room_id = ?) +\n"
    "            (SELECT COUNT(*) FROM plan_lights WHERE room_id = ?) +\n"
    "            (SELECT COUNT(*) FROM cabinets WHERE room_id = ?) +\n"
    "            (SELECT COUNT(*) FROM workspace_items WHERE room_id = ?) +\n"
    "            (SELECT COUNT(*) FROM wall_posters posters\n"
    "                JOIN plan_segments segments ON segments.id = posters.segment_id\n"
    "                WHERE segments.room_id = ?) +\n"
    "            (SELECT COUNT(*) FROM source_wall_posters posters\n"
    "                JOIN plan_segments segments ON segments.id = posters.segment_id\n"
    "                WHERE segments.room_id = ?)";

const std::string kRoomSql = std::string(kRoomRowSelect) + " WHERE id = ?";
const std::string kNavigationSql = std::string(kRoomRowSelect) + " ORDER BY sort_order, created_at";

constexpr std::string_view kFloorLinesSql =
    "SELECT id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z,\n"
    "                color, revision\n"
    "         FROM floor_lines\n"
    "         WHERE room_id = ?\n"
    "         ORDER BY created_at, id";

constexpr std::string_view kLightsSql =
    "SELECT id, room_id, grid_x, grid_z, revision\n"
    "         FROM plan_lights\n"
    "         WHERE room_id = ?\n"
    "         ORDER BY grid_z, grid_x";

// The stored answer of a lock is never selected.
constexpr std::string_view kDoorLocksSql =
    "SELECT locks.segment_id, locks.locked_side, locks.question,\n"
    "                locks.timeout_seconds, locks.revision\n"
    "         FROM door_locks locks\n"
    "         JOIN plan_segments segments ON segments.id = locks.segment_id\n"
    "         WHERE segments.room_id = ?\n"
    "         ORDER BY locks.segment_id";

const std::string kBoxesSql = "SELECT " + std::string(kBoxColumns) + std::string(kBoxSource) +
                              "WHERE b.room_id = ? ORDER BY b.grid_y, b.grid_z, b.grid_x, b.created_at";

const std::string kCabinetsSql =
    "SELECT " + std::string(kContainerColumns) + " FROM cabinets WHERE room_id = ? ORDER BY grid_z, grid_x, created_at";

// The poster decoders' own column lists, narrowed to the room's segments.
constexpr std::string_view kRoomPostersTail = "WHERE seg.room_id = ? ORDER BY p.created_at, p.id";

// The rows hanging on the room's segments (posters, mounted sources, door locks) are found by joins from
// the segments. Without table statistics the planner always starts from the room's segments, one index
// probe per segment even when nothing hangs on them; when the whole database holds fewer hanging rows than
// the room has segments, starting from those rows (a CROSS JOIN keeps the order of its tables) does less.
// The rows, and their order (each query's ORDER BY), are the same either way.
enum class JoinFrom : std::uint8_t { Segments, HangingRows };

constexpr std::string_view kJoinChoiceSql =
    "SELECT (SELECT COUNT(*) FROM plan_segments WHERE room_id = ?) >\n"
    "       (SELECT COUNT(*) FROM wall_posters) + (SELECT COUNT(*) FROM source_wall_posters) +\n"
    "       (SELECT COUNT(*) FROM door_locks)";

// `sql` with each of its joins onto plan_segments starting from the table on its left when `from` says so.
std::string joined_from(std::string_view sql, JoinFrom from) {
    std::string text(sql);
    if (from == JoinFrom::HangingRows) {
        constexpr std::string_view join = " JOIN plan_segments ";
        for (auto at = text.find(join); at != std::string::npos; at = text.find(join, at + join.size() + 6))
            text.insert(at + 1, "CROSS ");
    }
    return text;
}

constexpr std::string_view kNavigationSkippedContext = "world_load.navigation_entry_skipped";
constexpr std::string_view kNavigationSkippedMessage =
    "A damaged world entry was omitted from loaded-world navigation without blocking the selected world.";

// Prepares `sql` with the room id bound to its first `parameters` parameters (none for the list of all
// rooms) and hands the statement to `read`, which gives a Result. A statement that cannot be prepared, or
// a connection that cannot be had, is a Database failure.
template <class Read>
auto query_room(DatabasePool& pool, std::string_view sql, std::string_view room_id, int parameters, Read&& read)
    -> std::invoke_result_t<Read, Statement&> {
    using Outcome = std::invoke_result_t<Read, Statement&>;
    auto ran = pool.run([&](Connection& connection) -> SqlResult<Outcome> {
        auto statement = connection.prepare(sql);
        if (!statement) return Outcome(Unexpected(CoreError::database(std::move(statement).error())));
        for (int i = 1; i <= parameters; ++i) statement->bind(i, room_id);
        return Outcome(read(*statement));
    });
    if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
    return std::move(ran).value();
}

template <class Decoder>
auto read_room_list(DatabasePool& pool, std::string_view sql, std::string_view room_id, Decoder decode) {
    return query_room(pool, sql, room_id, 1, [&](Statement& s) { return decode_all_rows(s, decode); });
}

// The navigation list: rows that decode, in stored order; the failures of those that do not.
struct NavigationRead {
    std::vector<records::WorldDto> rooms;
    std::vector<CoreError> skipped;
};

Result<NavigationRead> read_navigation(DatabasePool& pool) {
    return query_room(pool, kNavigationSql, {}, 0, [](Statement& s) -> Result<NavigationRead> {
        NavigationRead read;
        for (;;) {
            auto stepped = s.step();
            if (!stepped) return Unexpected(CoreError::database(std::move(stepped).error()));
            if (!*stepped) return read;
            auto world = decode_world_row(s);
            if (world)
                read.rooms.push_back(std::move(world).value());
            else
                read.skipped.push_back(std::move(world).error());
        }
    });
}

// Stored outer-wall faces exist only to anchor posters; the outer wall itself is generated.
bool is_drawn(const records::PlanSegmentDto& segment) { return !segment.boundary_side; }

// Whether any segment of any world links to a world address. Only read inside a transaction, so that
// the segment read after it sees the same links.
Result<bool> segment_links_may_exist(Connection& c) {
    if (!c.in_transaction()) return true;
    auto any =
        VANTAREL_TRY(prepare(c, "SELECT EXISTS (SELECT 1 FROM world_standard_links WHERE entity_kind = 'segment')"));
    if (!VANTAREL_TRY(step(any))) return true;
    return any.column_int64(0) != 0;
}

// Every segment of the room, its outer-wall faces among them, with the world address it links to, in the
// order the floor plan lists them: by row, column and orientation.
Result<Statement> prepare_segments_in_plan_order(Connection& c, std::string_view room_id) {
    // The world address is looked up row by row; where no segment links to one, that lookup is left out.
    constexpr std::string_view kPlanOrder =
        " FROM plan_segments WHERE room_id = ? ORDER BY grid_z, grid_x, orientation";
    const bool links = VANTAREL_TRY(segment_links_may_exist(c));
    auto read = VANTAREL_TRY(
        prepare(c, std::string(kSegmentColumns) +
                       (links ? ", " VANTAREL_WORLD_URI_COLUMN("segment", "plan_segments.id") : ", NULL AS world_uri") +
                       std::string(kPlanOrder)));
    read.bind(1, room_id);
    return read;
}

Result<JoinFrom> choose_joins(DatabasePool& pool, std::string_view room_id) {
    return query_room(pool, kJoinChoiceSql, room_id, 1, [](Statement& s) -> Result<JoinFrom> {
        auto stepped = s.step();
        if (!stepped) return Unexpected(CoreError::database(std::move(stepped).error()));
        if (!*stepped) return Unexpected(CoreError::database(SqlFailure::layer("the join choice gave no row")));
        return s.column_int64(0) != 0 ? JoinFrom::HangingRows : JoinFrom::Segments;
    });
}

Result<std::int64_t> count_elements(DatabasePool& pool, std::string_view room_id, JoinFrom joins) {
    const std::int64_t count = VANTAREL_TRY(query_room(
        pool, joined_from(kCountSql, joins), room_id, kCountParameters, [](Statement& s) -> Result<std::int64_t> {
            auto stepped = s.step();
            if (!stepped) return Unexpected(CoreError::database(std::move(stepped).error()));
            if (!*stepped) return Unexpected(CoreError::database(SqlFailure::layer("the element count gave no row")));
            return s.column_int64(0);
        }));
    if (static_cast<std::uint64_t>(count) > kMaxWorldElements)
        return Unexpected(CoreError(ErrorKind::WorldLoadTooLarge));
    return count;
}

Result<std::vector<records::WallPosterDto>> read_room_wall_posters(DatabasePool& pool, std::string_view room_id,
                                                                   JoinFrom joins) {
    auto posters = VANTAREL_TRY(
        read_room_list(pool, joined_from(std::string(kWallPosterSelect) + std::string(kRoomPostersTail), joins),
                       room_id, decode_wall_poster_row));
    auto mounted = VANTAREL_TRY(
        read_room_list(pool, joined_from(std::string(kSourceWallPosterSelect) + std::string(kRoomPostersTail), joins),
                       room_id, decode_source_poster_row));
    posters.insert(posters.end(), std::make_move_iterator(mounted.begin()), std::make_move_iterator(mounted.end()));
    return posters;
}

}  // namespace

Result<std::int64_t> count_room_elements(DatabasePool& pool, std::string_view room_id) {
    return count_elements(pool, room_id, VANTAREL_TRY(choose_joins(pool, room_id)));
}

Result<std::vector<records::WallPosterDto>> decode_room_wall_posters(DatabasePool& pool, std::string_view room_id) {
    return read_room_wall_posters(pool, room_id, VANTAREL_TRY(choose_joins(pool, room_id)));
}

Result<WorldViewDto> load_world_view(DatabasePool& pool, std::string_view room_id,
                                     const ManagedSyncSettingsReader& managed_sync, DrawnSegments drawn) {
    const JoinFrom joins = VANTAREL_TRY(choose_joins(pool, room_id));
    VANTAREL_TRY(count_elements(pool, room_id, joins));

    WorldViewDto view;
    view.room = VANTAREL_TRY(query_room(pool, kRoomSql, room_id, 1, [](Statement& s) -> Result<records::WorldDto> {
        auto stepped = s.step();
        if (!stepped) return Unexpected(CoreError::database(std::move(stepped).error()));
        if (!*stepped) return Unexpected(CoreError(ErrorKind::NotFound));
        return decode_world_row(s);
    }));

    NavigationRead navigation = VANTAREL_TRY(read_navigation(pool));
    for (const CoreError& failure : navigation.skipped)
        diagnostics::record_error_message(kNavigationSkippedContext, kNavigationSkippedMessage,
                                          "category=" + failure.debug_form());
    view.rooms = std::move(navigation.rooms);

    view.boxes = VANTAREL_TRY(read_room_list(pool, kBoxesSql, room_id, decode_box_row));
    std::vector<records::PlanSegmentDto> segments;
    if (drawn == DrawnSegments::Loaded) segments = VANTAREL_TRY(load_drawn_segments(pool, room_id));
    auto floor_lines = VANTAREL_TRY(read_room_list(pool, kFloorLinesSql, room_id, decode_floor_line_row));
    auto lights = VANTAREL_TRY(read_room_list(pool, kLightsSql, room_id, decode_plan_light_row));
    auto door_locks =
        VANTAREL_TRY(read_room_list(pool, joined_from(kDoorLocksSql, joins), room_id, decode_door_lock_row));
    auto posters = VANTAREL_TRY(read_room_wall_posters(pool, room_id, joins));
    auto cabinets = VANTAREL_TRY(read_room_list(pool, kCabinetsSql, room_id, decode_storage_container_row));

    records::FloorPlanDto& plan = view.floor_plan;
    plan.room_id = std::string(room_id);
    plan.grid_width = view.room.grid_width;
    plan.grid_depth = view.room.grid_depth;
    plan.segments = std::move(segments);
    plan.boundary_segments = records::boundary_segments(view.room);
    plan.floor_lines = std::move(floor_lines);
    plan.lights = std::move(lights);
    plan.door_locks = std::move(door_locks);
    plan.wall_posters = std::move(posters);
    plan.cabinets = std::move(cabinets);

    view.preferences = VANTAREL_TRY(load_preferences(pool));
    if (managed_sync) view.managed_sync = VANTAREL_TRY(managed_sync(pool));
    return view;
}

Result<std::vector<records::PlanSegmentDto>> load_drawn_segments(DatabasePool& pool, std::string_view room_id) {
    auto segments = VANTAREL_TRY(run_on_pool(pool, [&](Connection& c) -> Result<std::vector<records::PlanSegmentDto>> {
        auto read = VANTAREL_TRY(prepare_segments_in_plan_order(c, room_id));
        return decode_all_rows(read, decode_plan_segment_row);
    }));
    std::erase_if(segments, [](const records::PlanSegmentDto& segment) { return !is_drawn(segment); });
    return segments;
}

Result<std::int64_t> count_drawn_segments(DatabasePool& pool, std::string_view room_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<std::int64_t> {
        auto count =
            VANTAREL_TRY(prepare(c, "SELECT COUNT(*) FROM plan_segments WHERE room_id = ? AND boundary_side IS NULL"));
        count.bind(1, room_id);
        if (!VANTAREL_TRY(step(count))) return 0;
        return count.column_int64(0);
    });
}

Result<void> visit_drawn_segments(DatabasePool& pool, std::string_view room_id,
                                  const std::function<Result<void>(const records::PlanSegmentDto&)>& visit) {
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto read = VANTAREL_TRY(prepare_segments_in_plan_order(c, room_id));
        const ColumnNameTable names(read);
        records::PlanSegmentDto segment;
        while (VANTAREL_TRY(step(read))) {
            VANTAREL_TRY(decode_plan_segment_row_into(read, segment));
            if (is_drawn(segment)) VANTAREL_TRY(visit(segment));
        }
        return {};
    });
}

}  // namespace vantarel::storage
