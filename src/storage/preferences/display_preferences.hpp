#pragma once
// The two preference groups about what the scene draws and plays: the graphics settings, which belong
// to this device and are never undoable, and the playback of videos on walls. Each store checks its
// values, runs one UPDATE of the preferences row (raising its revision, stamping `updated_at`) and
// answers the reloaded record.

#include <cstdint>

#include "error/result.hpp"
#include "records/defaults/preferences.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Who set the graphics: the user (the settings page), or the program fitting them to the renderer, which
// may lower them again later; a user's choice stays theirs.
enum class GraphicsChoice { ByUser, FittedByProgram };

// Every value must come from its fixed set (render distance, object budget, frame-rate limit,
// resolution scale, shadow lights, shadow resolution, in that order), else InvalidPreferences and
// nothing is written. Takes no write gate and captures no undo image.
Result<records::PreferencesDto> store_graphics_preferences(DatabasePool& pool,
                                                           const records::GraphicsPreferencesDto& graphics,
                                                           GraphicsChoice choice = GraphicsChoice::ByUser);

struct VideoPlaybackPreferences {
    bool pause_out_of_view = false;
    bool pause_outside_active_room = false;
    std::int32_t max_active_videos = 1;  // 1 to 8
};
Result<records::PreferencesDto> store_video_playback_preferences(DatabasePool& pool,
                                                                 const VideoPlaybackPreferences& playback);

}  // namespace vantarel::storage
