#include "storage/worlds/world_copy.hpp"

#include <cstdint>
#include <utility>

#include "storage/boxes/box_rows.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"
#include "storage/floor_plan/plan_segments.hpp"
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
    {"INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, internet_target_url, target_platform, "
     "target_native, body, badge, alt_text, style, frame, image_fit, text_align, height_meters, "
     "vertical_center_meters, background_color, text_color, accent_color, revision, created_at, updated_at) SELECT "
     "" VANTAREL_COPIED_ROW_ID("p.id") ", " VANTAREL_COPIED_SEGMENT_ID(
         "s") ", p.side, p.kind, p.title, p.website_url, "
              "p.internet_target_url, p.target_platform, p.target_native, p.body, p.badge, p.alt_text, p.style, p.frame, "
              "p.image_fit, p.text_align, p.height_meters, p.vertical_center_meters, p.background_color, p.text_color, "
              "p.accent_color, 1, ?3, ?3 FROM wall_posters p JOIN plan_segments s ON s.id = p.segment_id WHERE s.room_id = ?2"},
    {"INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, label_override, color, "
     "size_preset, last_grid_x, last_grid_y, last_grid_z, box_revision, revision, created_at, updated_at, "
     "source_rotation_quarter_turns, body, badge, alt_text, style, frame, image_fit, text_align, height_meters, "
     "vertical_center_meters, background_color, text_color, accent_color, video_volume, video_loop, video_autoplay, "
     "video_aspect_ratio, document_scroll_ratio) SELECT " VANTAREL_COPIED_ROW_ID("w.id") ", " VANTAREL_COPIED_SEGMENT_ID(
         "s") ", "
              "w.side, " VANTAREL_COPIED_ROW_ID(
                  "w.box_id") ", w.folder_source_id, w.label_override, w.color, w.size_preset, w.last_grid_x, "
                              "w.last_grid_y, w.last_grid_z, 1, 1, ?3, ?3, w.source_rotation_quarter_turns, w.body, w.badge, w.alt_text, "
                              "w.style, w.frame, w.image_fit, w.text_align, w.height_meters, w.vertical_center_meters, w.background_color, "
                              "w.text_color, w.accent_color, w.video_volume, w.video_loop, w.video_autoplay, w.video_aspect_ratio, 0.0 FROM "
                              "source_wall_posters w JOIN plan_segments s ON s.id = w.segment_id JOIN folder_sources f ON f.id = "
                              "w.folder_source_id WHERE s.room_id = ?2 AND f.storage_scope = 'portable'"},
    {"INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) SELECT fa.poster_owner, "
     "" VANTAREL_COPIED_ROW_ID("fa.poster_id") ", " VANTAREL_COPIED_SEGMENT_ID(
         "s") ", fa.side, fa.ordinal FROM wall_poster_faces fa "
              "JOIN plan_segments s ON s.id = fa.segment_id WHERE s.room_id = ?2 AND (fa.poster_owner = 'normal' OR EXISTS "
              "(SELECT 1 FROM source_wall_posters w JOIN folder_sources f ON f.id = w.folder_source_id WHERE "
              "fa.poster_owner = 'source' AND w.id = fa.poster_id AND f.storage_scope = 'portable'))",
     false},
    {"INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, bytes, "
     "created_at, updated_at) SELECT " VANTAREL_COPIED_ROW_ID("a.id") ", a.poster_owner, " VANTAREL_COPIED_ROW_ID(
         "a.poster_id") ", a.mime_type, "
                        "a.size_bytes, a.digest, a.width, a.height, a.bytes, ?3, ?3 FROM poster_assets a WHERE (a.poster_owner = "
                        "'normal' AND EXISTS (SELECT 1 FROM wall_posters p JOIN plan_segments s ON s.id = p.segment_id WHERE p.id = "
                        "a.poster_id AND s.room_id = ?2)) OR (a.poster_owner = 'source' AND EXISTS (SELECT 1 FROM source_wall_posters w "
                        "JOIN plan_segments s ON s.id = w.segment_id JOIN folder_sources f ON f.id = w.folder_source_id WHERE w.id = "
                        "a.poster_id AND s.room_id = ?2 AND f.storage_scope = 'portable'))"},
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
