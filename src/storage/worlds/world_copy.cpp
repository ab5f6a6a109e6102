#include "storage/worlds/world_copy.hpp"

#include <cstdint>
#include <utility>

#include "storage/boxes/box_rows.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"
#include "storage/floor_plan/plan_segments.hpp"
#include "storage/posters/poster_asset_rows.hpp"
#include "storage/posters/poster_face_rows.hpp"
#include "storage/posters/source_wall_poster_rows.hpp"
#include "storage/posters/wall_poster_rows.hpp"
#include "storage/preferences/secrets.hpp"
#include "storage/worlds/world_standard_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

// In every statement below ?1 is the new world id, ?2 the source world id and ?3 the copy's timestamp;
// the rooms row also takes the new name (?4) and its place in the world order (?5).

constexpr const char* kCopyRoom =
    "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, ceiling_color, ceiling_style, floor_color, "
    "floor_material, boundary_north_color, boundary_south_color, boundary_west_color, boundary_east_color, entry_x, "
    "entry_z, entry_yaw, player_x, player_z, player_yaw, password_salt, password_hash, revision, created_at, "
    "updated_at) SELECT ?1, ?4, ?5, grid_width, grid_depth, ceiling_color, ceiling_style, floor_color, "
    "floor_material, boundary_north_color, boundary_south_color, boundary_west_color, boundary_east_color, entry_x, "
    "entry_z, entry_yaw, entry_x, entry_z, entry_yaw, NULL, NULL, 1, ?3, ?3 FROM rooms WHERE id = ?2";

// A statement of the copy, or the home of a table copying its own rows with the same arguments.
struct CopyStatement {
    const char* text;
    bool stamped = true;  // binds the timestamp ?3
    Result<void> (*copy_rows)(Connection& c, std::string_view to_world, std::string_view from_world,
                              std::int64_t now) = nullptr;
};

// In the order the schema needs: segments before what hangs on them, links before the posters that
// need them, posters and mounted boxes before their faces and artwork.
constexpr CopyStatement kCopyContent[] = {
    // Segments; a portal into the source world leads into the copy.
    {nullptr, true, copy_world_segments},
    {"INSERT INTO plan_lights (id, room_id, grid_x, grid_z, revision, created_at, updated_at) SELECT " VANTAREL_COPIED_ROW_ID(
        "id") ", "
              "?1, grid_x, grid_z, 1, ?3, ?3 FROM plan_lights WHERE room_id = ?2"},
    {"INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, revision, "
     "created_at, updated_at) SELECT " VANTAREL_COPIED_ROW_ID(
         "id") ", ?1, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, "
               "1, ?3, ?3 FROM floor_lines WHERE room_id = ?2"},
    {nullptr, true, copy_world_containers},
    {nullptr, true, copy_portable_world_boxes},
    // The internet-world addresses kept as links of the world's segments and posters.
    {nullptr, false, copy_world_standard_links},
    {nullptr, true, copy_world_wall_posters},
    {nullptr, true, copy_world_source_wall_posters},
    {nullptr, false, copy_world_poster_faces},
    {nullptr, true, copy_world_poster_assets},
};

Result<void> copy_in_transaction(Connection& c, const std::string& new_id, std::string_view source_id,
                                 std::string_view name, const std::optional<std::string>& password) {
    auto room = VANTAREL_TRY(prepare(c, "SELECT password_salt, password_hash FROM rooms WHERE id = ?"));
    room.bind(1, source_id);
    if (!VANTAREL_TRY(step(room))) return fail(ErrorKind::NotFound);
    std::optional<std::string_view> offered;
    if (password) offered = *password;
    VANTAREL_TRY(verify_world_password(room, offered));

    const auto sort_order =
        VANTAREL_TRY(sql(c.query_int64("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM rooms"))).value_or(0);
    const std::int64_t now = now_unix_millis();

    auto insert = VANTAREL_TRY(prepare(c, kCopyRoom));
    insert.bind(1, std::string_view(new_id)).bind(2, source_id).bind(3, now).bind(4, name).bind(5, sort_order);
    VANTAREL_TRY(run(insert));
    if (c.changes() != 1) return fail(ErrorKind::NotFound);

    for (const CopyStatement& copy : kCopyContent) {
        if (copy.copy_rows) {
            VANTAREL_TRY(copy.copy_rows(c, new_id, source_id, now));
            continue;
        }
        auto statement = VANTAREL_TRY(prepare(c, copy.text));
        statement.bind(1, std::string_view(new_id)).bind(2, source_id);
        if (copy.stamped) statement.bind(3, now);
        VANTAREL_TRY(run(statement));
    }
    return {};
}

}  // namespace

Result<std::string> copy_stored_world(DatabasePool& pool, std::string_view source_world_id, std::string_view name,
                                      const std::optional<std::string>& password) {
    const std::string new_id = util::Uuid::new_v7().to_string();
    VANTAREL_TRY(run_in_immediate_transaction(
        pool, [&](Connection& c) { return copy_in_transaction(c, new_id, source_world_id, name, password); }));
    return new_id;
}

}  // namespace vantarel::storage
