/*
 * Writes two groups of settings into the single row with id 1 of app_preferences and answers the
 * record as stored. Both functions first refuse disallowed values, then run one UPDATE through the
 * pool, and finally call load_preferences. The graphics statement takes its column names from
 * kDeviceGraphicsColumns, so its binds must follow that array's order.
 */
#include "storage/preferences/preferences.hpp"

#include <string>

#include "storage/database/database.hpp"

namespace vantarel::storage {
namespace {

// The graphics columns in their order, then the revision and the time.
std::string graphics_update() {
    std::string text = "UPDATE app_preferences SET ";
    // Each pass leaves a trailing comma, as in "render_distance_chunks = ?, ", which the
    // graphics_chosen assignment after the loop completes. The twelve columns take parameters 1 to
    // 12, so graphics_chosen is 13 and updated_at 14.
    for (const std::string_view column : kDeviceGraphicsColumns) text += std::string(column) + " = ?, ";
    return text + "graphics_chosen = ?, revision = revision + 1, updated_at = ? WHERE id = 1";
}

}  // namespace

Result<records::PreferencesDto> store_graphics_preferences(DatabasePool& pool, const records::GraphicsPreferencesDto& g,
                                                           GraphicsChoice choice) {
    if (!records::graphics_preferences_allowed(g)) return fail(ErrorKind::InvalidPreferences);

    VANTAREL_TRY(run_on_pool(pool, [&g, choice](Connection& c) -> Result<void> {
        static const std::string text = graphics_update();
        auto update = VANTAREL_TRY(prepare(c, text));
        update.bind(1, g.render_distance_chunks);
        // Parameters 2 and 3 are the two graphics columns that load_preferences accepts as NULL,
        // which it reads as no limit set.
        bind_optional(update, 2, g.max_rendered_objects);
        bind_optional(update, 3, g.frame_rate_limit);
        update.bind(4, g.resolution_scale_percent).bind(5, flag_value(g.anti_aliasing)).bind(6, g.max_shadow_lights);
        update.bind(7, g.shadow_resolution)
            .bind(8, flag_value(g.labels_enabled))
            .bind(9, flag_value(g.posters_enabled));
        update.bind(10, flag_value(g.transparency_enabled)).bind(11, flag_value(g.decorations_enabled));
        update.bind(12, flag_value(g.floor_lines_enabled));
        update.bind(13, flag_value(choice == GraphicsChoice::ByUser)).bind(14, now_unix_millis());
        return run(update);
    }));
    // The row is read again in a second pool run, so a missing row surfaces here at the latest, as
    // a Database failure.
    return load_preferences(pool);
}

Result<records::PreferencesDto> store_video_playback_preferences(DatabasePool& pool,
                                                                 const VideoPlaybackPreferences& playback) {
    // The same bounds, 1 and 8 inclusive, are checked when the row is loaded, so both places must
    // change together.
    if (playback.max_active_videos < 1 || playback.max_active_videos > 8) return fail(ErrorKind::InvalidPreferences);
    VANTAREL_TRY(run_on_pool(pool, [&playback](Connection& c) -> Result<void> {
        auto update = VANTAREL_TRY(
            prepare(c,
                    "UPDATE app_preferences SET pause_videos_out_of_view = ?, pause_videos_outside_active_room = ?, "
                    "max_active_videos = ?, revision = revision + 1, updated_at = ? WHERE id = 1"));
        update.bind(1, flag_value(playback.pause_out_of_view)).bind(2, flag_value(playback.pause_outside_active_room));
        update.bind(3, playback.max_active_videos).bind(4, now_unix_millis());
        return run(update);
    }));
    return load_preferences(pool);
}

}  // namespace vantarel::storage
