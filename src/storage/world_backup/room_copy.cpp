#include "storage/world_backup/room_copy.hpp"

#include <string>
#include <string_view>

#include "storage/database/sql_result.hpp"
#include "storage/floor_plan/plan_segments.hpp"
#include "storage/world_backup/backup_attachment.hpp"

namespace vantarel::storage {
namespace {

// In every statement ?1 is the target room id, ?2 the source room id and ?3 the time of the copy; the
// room statement also takes the name (?4) and sort order (?5). "{S}" and "{T}" stand for the source and
// target schema names, which only ever come from the two schema constants. Posters and faces are read
// from their own tables first (CROSS JOIN keeps that order): a world has far fewer of them than walls.

constexpr std::string_view kRoom =
    "INSERT INTO {T}.rooms (id, name, sort_order, grid_width, grid_depth, ceiling_color, ceiling_style, floor_color, "
    "floor_material, boundary_north_color, boundary_south_color, boundary_west_color, boundary_east_color, entry_x, "
    "entry_z, entry_yaw, player_x, player_z, player_yaw, password_salt, password_hash, revision, created_at, "
    "updated_at) SELECT ?1, ?4, ?5, grid_width, grid_depth, ceiling_color, ceiling_style, floor_color, "
    "floor_material, boundary_north_color, boundary_south_color, boundary_west_color, boundary_east_color, entry_x, "
    "entry_z, entry_yaw, entry_x, entry_z, entry_yaw, {SALT}, {HASH}, 1, ?3, ?3 FROM {S}.rooms WHERE id = ?2";

constexpr std::string_view kSegments =
    "INSERT INTO {T}.plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, color, negative_color, "
    "positive_color, label, revision, created_at, updated_at, is_window, portal_target_room_id, internet_target_url, "
    "boundary_side) SELECT " VANTAREL_COPIED_SEGMENT_ID("s") ", ?1, s.grid_x, s.grid_z, s.orientation, s.kind, "
    "s.span, s.color, s.negative_color, s.positive_color, s.label, 1, ?3, ?3, s.is_window, {PORTAL}, "
    "s.internet_target_url, s.boundary_side FROM {S}.plan_segments s WHERE s.room_id = ?2";
// A portal into the copied world leads into the copy; on the way back into the main schema a portal into
// a world that no longer exists there is cleared.
constexpr std::string_view kPortalKept =
    "(CASE WHEN s.portal_target_room_id = ?2 THEN ?1 ELSE s.portal_target_room_id END)";
constexpr std::string_view kPortalRestored =
    "(CASE WHEN s.portal_target_room_id = ?2 THEN ?1 WHEN s.portal_target_room_id IN (SELECT id FROM main.rooms) "
    "THEN s.portal_target_room_id ELSE NULL END)";

constexpr std::string_view kLights =
    "INSERT INTO {T}.plan_lights (id, room_id, grid_x, grid_z, revision, created_at, updated_at) SELECT " VANTAREL_COPIED_ROW_ID("id") ", ?1, grid_x, grid_z, "
    "1, ?3, ?3 FROM {S}.plan_lights WHERE room_id = ?2";

constexpr std::string_view kFloorLines =
    "INSERT INTO {T}.floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, revision, "
    "created_at, updated_at) SELECT " VANTAREL_COPIED_ROW_ID("id") ", ?1, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, "
    "1, ?3, ?3 FROM {S}.floor_lines WHERE room_id = ?2";

constexpr std::string_view kCabinets =
    "INSERT INTO {T}.cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, revision, created_at, "
    "updated_at) SELECT " VANTAREL_COPIED_ROW_ID("id") ", ?1, kind, grid_x, grid_z, rotation_quarter_turns, 1, ?3, ?3 FROM "
    "{S}.cabinets WHERE room_id = ?2";

constexpr std::string_view kBoxes =
    "INSERT INTO {T}.boxes (id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, "
    "grid_z, revision, created_at, updated_at, rotation_quarter_turns) SELECT " VANTAREL_COPIED_ROW_ID("b.id") ", ?1, {SOURCE(b)}, "
    "b.label_override, b.color, b.size_preset, b.grid_x, b.grid_y, b.grid_z, 1, ?3, ?3, b.rotation_quarter_turns "
    "FROM {S}.boxes b JOIN {S}.folder_sources f ON f.id = b.folder_source_id WHERE b.room_id = ?2 AND "
    "f.storage_scope = 'portable'";

constexpr std::string_view kWallPosters =
    "INSERT INTO {T}.wall_posters (id, segment_id, side, kind, title, website_url, internet_target_url, "
    "target_platform, target_native, body, badge, alt_text, style, frame, image_fit, text_align, height_meters, "
    "vertical_center_meters, background_color, text_color, accent_color, revision, created_at, updated_at) SELECT "
    "" VANTAREL_COPIED_ROW_ID("p.id") ", " VANTAREL_COPIED_SEGMENT_ID("s") ", p.side, p.kind, p.title, p.website_url, "
    "p.internet_target_url, p.target_platform, p.target_native, p.body, p.badge, p.alt_text, p.style, p.frame, "
    "p.image_fit, p.text_align, p.height_meters, p.vertical_center_meters, p.background_color, p.text_color, "
    "p.accent_color, 1, ?3, ?3 FROM {S}.wall_posters p CROSS JOIN {S}.plan_segments s ON s.id = p.segment_id WHERE "
    "s.room_id = ?2";

constexpr std::string_view kSourcePosters =
    "INSERT INTO {T}.source_wall_posters (id, segment_id, side, box_id, folder_source_id, label_override, color, "
    "size_preset, last_grid_x, last_grid_y, last_grid_z, box_revision, revision, created_at, updated_at, "
    "source_rotation_quarter_turns, body, badge, alt_text, style, frame, image_fit, text_align, height_meters, "
    "vertical_center_meters, background_color, text_color, accent_color, video_volume, video_loop, video_autoplay, "
    "video_aspect_ratio, document_scroll_ratio) SELECT " VANTAREL_COPIED_ROW_ID("w.id") ", " VANTAREL_COPIED_SEGMENT_ID("s") ", "
    "w.side, " VANTAREL_COPIED_ROW_ID("w.box_id") ", {SOURCE(w)}, w.label_override, w.color, w.size_preset, w.last_grid_x, "
    "w.last_grid_y, w.last_grid_z, 1, 1, ?3, ?3, w.source_rotation_quarter_turns, w.body, w.badge, w.alt_text, "
    "w.style, w.frame, w.image_fit, w.text_align, w.height_meters, w.vertical_center_meters, w.background_color, "
    "w.text_color, w.accent_color, w.video_volume, w.video_loop, w.video_autoplay, w.video_aspect_ratio, 0.0 FROM "
    "{S}.source_wall_posters w CROSS JOIN {S}.plan_segments s ON s.id = w.segment_id JOIN {S}.folder_sources f ON "
    "f.id = w.folder_source_id WHERE s.room_id = ?2 AND f.storage_scope = 'portable'";

constexpr std::string_view kFaces =
    "INSERT INTO {T}.wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) SELECT fa.poster_owner, "
    "" VANTAREL_COPIED_ROW_ID("fa.poster_id") ", " VANTAREL_COPIED_SEGMENT_ID("s") ", fa.side, fa.ordinal FROM {S}.wall_poster_faces "
    "fa CROSS JOIN {S}.plan_segments s ON s.id = fa.segment_id WHERE s.room_id = ?2 AND (fa.poster_owner = 'normal' OR "
    "EXISTS (SELECT 1 FROM {S}.source_wall_posters w JOIN {S}.folder_sources f ON f.id = w.folder_source_id WHERE "
    "fa.poster_owner = 'source' AND w.id = fa.poster_id AND f.storage_scope = 'portable'))";

constexpr std::string_view kArtwork =
    "INSERT INTO {T}.poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, bytes, "
    "created_at, updated_at) SELECT " VANTAREL_COPIED_ROW_ID("a.id") ", a.poster_owner, " VANTAREL_COPIED_ROW_ID("a.poster_id") ", a.mime_type, "
    "a.size_bytes, a.digest, a.width, a.height, a.bytes, ?3, ?3 FROM {S}.poster_assets a WHERE (a.poster_owner = "
    "'normal' AND EXISTS (SELECT 1 FROM {S}.wall_posters p JOIN {S}.plan_segments s ON s.id = p.segment_id WHERE "
    "p.id = a.poster_id AND s.room_id = ?2)) OR (a.poster_owner = 'source' AND EXISTS (SELECT 1 FROM "
    "{S}.source_wall_posters w JOIN {S}.plan_segments s ON s.id = w.segment_id JOIN {S}.folder_sources f ON f.id = "
    "w.folder_source_id WHERE w.id = a.poster_id AND s.room_id = ?2 AND f.storage_scope = 'portable'))";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string source_id_of(std::string_view row, bool remap) {
    const std::string column = std::string(row) + ".folder_source_id";
    if (!remap) return column;
    return "COALESCE((SELECT target_source_id FROM temp.world_backup_source_map WHERE source_id = " + column + "), " +
           column + ")";
}

std::string statement_text(std::string_view text, const RoomCopyRequest& request) {
    std::string out(text);
    replace_all(out, "{SALT}", request.clear_password ? "NULL" : "password_salt");
    replace_all(out, "{HASH}", request.clear_password ? "NULL" : "password_hash");
    const bool restoring = request.source_in_backups && !request.target_in_backups;
    replace_all(out, "{PORTAL}", restoring ? kPortalRestored : kPortalKept);
    replace_all(out, "{SOURCE(b)}", source_id_of("b", request.remap_sources));
    replace_all(out, "{SOURCE(w)}", source_id_of("w", request.remap_sources));
    replace_all(out, "{S}", request.source_in_backups ? kBackupSchema : kMainSchema);
    replace_all(out, "{T}", request.target_in_backups ? kBackupSchema : kMainSchema);
    return out;
}

struct CopyStep {
    std::string_view text;
    bool stamped;  // binds the time ?3
};

// Parents before children.
constexpr CopyStep kContent[] = {
    {kSegments, true},    {kLights, true},        {kFloorLines, true}, {kCabinets, true}, {kBoxes, true},
    {kWallPosters, true}, {kSourcePosters, true}, {kFaces, false},     {kArtwork, true},
};

}  // namespace

Result<void> copy_room_between_schemas(Connection& connection, const RoomCopyRequest& request) {
    auto room = VANTAREL_TRY(prepare(connection, statement_text(kRoom, request)));
    room.bind(1, std::string_view(request.target_room_id))
        .bind(2, std::string_view(request.source_room_id))
        .bind(3, request.now)
        .bind(4, std::string_view(request.name))
        .bind(5, request.sort_order);
    VANTAREL_TRY(run(room));
    if (connection.changes() != 1) return fail(ErrorKind::NotFound);

    for (const CopyStep& step : kContent) {
        auto statement = VANTAREL_TRY(prepare(connection, statement_text(step.text, request)));
        statement.bind(1, std::string_view(request.target_room_id)).bind(2, std::string_view(request.source_room_id));
        if (step.stamped) statement.bind(3, request.now);
        VANTAREL_TRY(run(statement));
    }
    return {};
}

}  // namespace vantarel::storage
