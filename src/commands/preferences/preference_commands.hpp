#pragma once
// The user's preferences, one group per command. Every group but the graphics is a labelled undoable
// change sharing the one undo slot with world edits; the graphics belong to this device and change
// without an undo step. All answer the whole preferences record as stored afterwards.

#include <cstdint>
#include <string>

#include "dispatch/command_call.hpp"
#include "records/defaults/preferences.hpp"
#include "records/enums.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Reached through the preference state, so they also work beside an internet world.
Outcome set_language(CommandCall& call, std::string language);
Outcome set_appearance_theme(CommandCall& call, records::AppearanceTheme theme);
Outcome set_walk_speed(CommandCall& call, double speed);
Outcome set_keyboard_look_speed(CommandCall& call, double speed);
Outcome set_field_of_view(CommandCall& call, double degrees);
Outcome set_sound_enabled(CommandCall& call, bool enabled);
Outcome set_lighting_preferences(CommandCall& call, records::LightingMode mode, double brightness,
                                 std::string location_name, double latitude, double longitude);
Outcome set_graphics_preferences(CommandCall& call, const records::GraphicsPreferencesDto& graphics);
// The level the interface fitted to the renderer: stored like a user's, but left open to fitting again.
Outcome fit_graphics_preferences(CommandCall& call, const records::GraphicsPreferencesDto& graphics);

// Reached through the local-access guard like every world edit.
Outcome set_video_playback_preferences(CommandCall& call, bool pause_out_of_view, bool pause_outside_active_room,
                                       std::int32_t max_active_videos);

}  // namespace vantarel::commands
