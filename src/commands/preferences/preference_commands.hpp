#pragma once
// The user's preferences, one group per command. Every group but the graphics is a labelled undoable
// change sharing the one undo slot with world edits; the graphics belong to this device and change
// without an undo step. All answer the whole preferences record as stored afterwards.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Reached through the preference state, so they also work beside an internet world.
Outcome set_language(CommandCall& call);
Outcome set_appearance_theme(CommandCall& call);
Outcome set_walk_speed(CommandCall& call);
Outcome set_keyboard_look_speed(CommandCall& call);
Outcome set_field_of_view(CommandCall& call);
Outcome set_sound_enabled(CommandCall& call);
Outcome set_lighting_preferences(CommandCall& call);
Outcome set_graphics_preferences(CommandCall& call);

// Reached through the local-access guard like every world edit.
Outcome set_video_playback_preferences(CommandCall& call);

}  // namespace vantarel::commands
