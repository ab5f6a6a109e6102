/*
 * Reads and writes single columns of the preferences row for callers that mostly bring their own
 * connection, and moves the graphics columns out of the way of a restored image. The functions
 * answering SqlResult hand on the engine's failure as it is, while those answering Result turn it
 * into a CoreError. The active world is only an id in the row, so most of its readers join it with
 * rooms before trusting that the world exists. keep_device_graphics_aside and
 * put_device_graphics_back form a pair that shares a temporary table, and they must run in that
 * order on one connection.
 */
#include "storage/preferences/preferences.hpp"

#include <string>
#include <utility>

#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {
namespace {

// Both halves of the keep and put-back pair build their SQL from this one list, so a column added
// to kDeviceGraphicsColumns is carried along without further edits there.
std::string graphics_column_list() {
    std::string list;
    for (const std::string_view column : kDeviceGraphicsColumns) {
        if (!list.empty()) list += ", ";
        list += column;
    }
    return list;
}

// The template's settings become the preferences of a new database, column by column.
constexpr const char* kDefaultSettingsUpdate =
    "UPDATE app_preferences SET language = ?1, appearance_theme = ?2, walk_speed = ?3, keyboard_look_speed = ?4, "
    "field_of_view = ?5, sound_enabled = ?6, lighting_mode = ?7, light_brightness = ?8, location_name = ?9, "
    "latitude = ?10, longitude = ?11, pause_videos_out_of_view = ?12, pause_videos_outside_active_room = ?13, "
    "max_active_videos = ?14, max_open_workspace_items = ?15, render_distance_chunks = ?16, "
    "max_rendered_objects = ?17, frame_rate_limit = ?18, resolution_scale_percent = ?19, anti_aliasing = ?20, "
    "max_shadow_lights = ?21, shadow_resolution = ?22, labels_enabled = ?23, posters_enabled = ?24, "
    "transparency_enabled = ?25, decorations_enabled = ?26, floor_lines_enabled = ?27, "
    "revision = revision + 1, updated_at = ?28 WHERE id = 1";

}  // namespace

// Parameters are numbered, so each bind must match its ?n in kDefaultSettingsUpdate; the graphics
// columns are 16 to 27. This is an UPDATE, so the row must already exist, and columns it does not
// name keep their values. Ranges are not checked here: a value that load_preferences does not
// accept makes the next load fail with CorruptData.
Result<void> write_default_settings(Connection& c, const records::DefaultSettings& s, std::int64_t now) {
    Statement update = VANTAREL_TRY(prepare(c, kDefaultSettingsUpdate));
    const auto& g = s.graphics;
    update.bind(1, s.language)
        .bind(2, json::wire_name(s.appearance_theme))
        .bind(3, s.walk_speed)
        .bind(4, s.keyboard_look_speed)
        .bind(5, s.field_of_view)
        .bind(6, flag_value(s.sound_enabled))
        .bind(7, json::wire_name(s.lighting_mode))
        .bind(8, s.light_brightness)
        .bind(9, s.location_name)
        .bind(10, s.latitude)
        .bind(11, s.longitude)
        .bind(12, flag_value(s.pause_videos_out_of_view))
        .bind(13, flag_value(s.pause_videos_outside_active_room))
        .bind(14, static_cast<std::int64_t>(s.max_active_videos))
        .bind(15, static_cast<std::int64_t>(s.max_open_workspace_items))
        .bind(16, static_cast<std::int64_t>(g.render_distance_chunks));
    bind_optional(update, 17, g.max_rendered_objects);
    bind_optional(update, 18, g.frame_rate_limit);
    update.bind(19, static_cast<std::int64_t>(g.resolution_scale_percent))
        .bind(20, flag_value(g.anti_aliasing))
        .bind(21, static_cast<std::int64_t>(g.max_shadow_lights))
        .bind(22, static_cast<std::int64_t>(g.shadow_resolution))
        .bind(23, flag_value(g.labels_enabled))
        .bind(24, flag_value(g.posters_enabled))
        .bind(25, flag_value(g.transparency_enabled))
        .bind(26, flag_value(g.decorations_enabled))
        .bind(27, flag_value(g.floor_lines_enabled))
        .bind(28, now);
    return run(update);
}

// The id is written without looking it up in rooms.
Result<void> write_active_world_id(Connection& c, std::string_view world_id, std::int64_t now) {
    Statement active =
        VANTAREL_TRY(prepare(c, "UPDATE app_preferences SET active_room_id = ?, updated_at = ? WHERE id = 1"));
    active.bind(1, world_id).bind(2, now);
    return run(active);
}

// The first subquery gives NULL when no active world is stored or its room is gone, and COALESCE
// then takes the second. With the active world deleted and rooms left at sort_order 2 and 5, the
// answer is the one at 2; equal sort_order falls back to the older created_at.
Result<std::optional<std::string>> read_active_or_first_world_id(Connection& c) {
    Statement world = VANTAREL_TRY(
        prepare(c,
                "SELECT COALESCE((SELECT r.id FROM app_preferences p JOIN rooms r ON r.id = p.active_room_id "
                "WHERE p.id = 1), (SELECT id FROM rooms ORDER BY sort_order, created_at LIMIT 1))"));
    // A SELECT without FROM yields one row even when there are no rooms, so the absence of worlds
    // shows as a NULL column.
    if (!VANTAREL_TRY(step(world)) || world.column_is_null(0)) return std::optional<std::string>();
    return std::optional<std::string>(world.column_text(0));
}

Result<std::string> resolve_active_room_id(DatabasePool& pool) {
    auto id = VANTAREL_TRY(run_on_pool(pool, read_active_or_first_world_id));
    if (!id) return fail(ErrorKind::NotFound);
    return std::move(*id);
}

// Unlike read_active_or_first_world_id, there is no fallback to another world. The inner join
// drops both a NULL active_room_id and an id without a room, so a returned row needs no NULL test.
Result<std::optional<std::string>> read_opened_world_id(Connection& c) {
    Statement world = VANTAREL_TRY(
        prepare(c, "SELECT r.id FROM app_preferences p JOIN rooms r ON r.id = p.active_room_id WHERE p.id = 1"));
    if (!VANTAREL_TRY(step(world))) return std::optional<std::string>();
    return std::optional<std::string>(world.column_text(0));
}

// The cap is stored unchecked; loading the preferences accepts 16, 32 and 64 only.
Result<void> write_max_open_workspace_items(Connection& c, std::int64_t cap, std::int64_t now) {
    Statement update = VANTAREL_TRY(prepare(
        c,
        "UPDATE app_preferences SET max_open_workspace_items = ?, revision = revision + 1, updated_at = ? WHERE id = 1"));
    update.bind(1, cap).bind(2, now);
    return run(update);
}

Result<bool> read_terminal_safety_acknowledged(Connection& c) {
    Statement row = VANTAREL_TRY(prepare(c, "SELECT terminal_safety_acknowledged FROM app_preferences WHERE id = 1"));
    if (!VANTAREL_TRY(step(row))) return Unexpected(CoreError(ErrorKind::CorruptData));
    // Exactly 1 counts as acknowledged; another integer reads as false.
    return VANTAREL_TRY(RowColumns(row).int64("terminal_safety_acknowledged")) == 1;
}

// The flag is only ever set here, so repeating the call changes nothing but updated_at. The
// revision stays.
Result<void> write_terminal_safety_acknowledged(Connection& c, std::int64_t now) {
    Statement update = VANTAREL_TRY(
        prepare(c, "UPDATE app_preferences SET terminal_safety_acknowledged = 1, updated_at = ? WHERE id = 1"));
    update.bind(1, now);
    return run(update);
}

// No join with rooms here: the id is returned even if its world is gone, and
// restore_active_world_id makes that check later.
SqlResult<std::optional<std::string>> read_stored_active_world_id(Connection& c) {
    auto row = c.prepare("SELECT active_room_id FROM app_preferences WHERE id = 1");
    if (!row) return Unexpected(std::move(row).error());
    auto stepped = row->step();
    if (!stepped) return Unexpected(std::move(stepped).error());
    if (!*stepped || row->column_is_null(0)) return std::optional<std::string>();
    return std::optional<std::string>(row->column_text(0));
}

// The id is bound twice, once as the new value and once for the EXISTS test. When the world is
// missing, the UPDATE matches no row and active_room_id stays as it was.
SqlResult<void> restore_active_world_id(Connection& c, std::string_view world_id) {
    auto update = c.prepare(
        "UPDATE app_preferences SET active_room_id = ? WHERE id = 1 AND EXISTS (SELECT 1 FROM rooms WHERE id = ?)");
    if (!update) return Unexpected(std::move(update).error());
    update->bind(1, world_id).bind(2, world_id);
    return update->run();
}

// The temporary table is visible to this connection alone. Dropping it first clears a copy left by
// an earlier keep that was never put back, which would otherwise make CREATE fail.
SqlResult<void> keep_device_graphics_aside(Connection& c) {
    static const std::string keep =
        "DROP TABLE IF EXISTS temp.kept_device_graphics;CREATE TEMP TABLE "
        "kept_device_graphics AS SELECT id, " +
        graphics_column_list() + " FROM main.app_preferences;";
    return c.execute(keep);
}

// Both column lists come from graphics_column_list, so values land in the columns they came from.
// Without the EXISTS test, a row with no kept copy would have its graphics columns set to NULL.
// The final DROP ends the pair, so a second put-back without a new keep fails for want of the
// table.
SqlResult<void> put_device_graphics_back(Connection& c) {
    static const std::string put = "UPDATE main.app_preferences AS preferences SET (" + graphics_column_list() +
                                   ") = (SELECT " + graphics_column_list() +
                                   " FROM temp.kept_device_graphics kept WHERE kept.id = preferences.id) WHERE "
                                   "EXISTS (SELECT 1 FROM temp.kept_device_graphics kept WHERE kept.id = "
                                   "preferences.id);DROP TABLE temp.kept_device_graphics;";
    return c.execute(put);
}

}  // namespace vantarel::storage
