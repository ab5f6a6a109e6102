#pragma once
// Posters on walls: their appearance, hanging a box flat on a wall and standing it back on the floor,
// and opening what a poster stands for.

#include <cstdint>
#include <string>

#include "dispatch/command_call.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/enums.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Run of faces, texts, style, size, colours and a mounted video's playback of either kind of poster.
Outcome update_wall_poster_appearance(CommandCall& call, records::UpdateWallPosterAppearanceInput input);

// A box becomes a mounted source on the wall it was dropped on, and back.
Outcome mount_box_on_wall(CommandCall& call, std::string box_id, std::string segment_id, records::DoorSide side,
                          std::int32_t rotation, std::int64_t revision);
Outcome restore_source_wall_poster(CommandCall& call, std::string poster_id, std::int32_t x, std::int32_t y,
                                   std::int32_t z, std::int64_t revision);

// Opens a website poster's address in the browser, a program poster's program or a mounted source's
// folder or file on the desktop.
Outcome launch_wall_poster(CommandCall& call, std::string id);

}  // namespace vantarel::commands
