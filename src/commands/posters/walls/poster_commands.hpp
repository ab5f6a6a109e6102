#pragma once
// Posters on walls: their appearance, hanging a box flat on a wall and standing it back on the floor,
// and opening what a poster stands for.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Run of faces, texts, style, size, colours and a mounted video's playback of either kind of poster.
Outcome update_wall_poster_appearance(CommandCall& call);

// A box becomes a mounted source on the wall it was dropped on, and back.
Outcome mount_box_on_wall(CommandCall& call);
Outcome restore_source_wall_poster(CommandCall& call);

// Opens a website poster's address in the browser, a program poster's program or a mounted source's
// folder or file on the desktop.
Outcome launch_wall_poster(CommandCall& call);

}  // namespace vantarel::commands
