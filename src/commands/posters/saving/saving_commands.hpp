#pragma once
// Saving ordinary wall posters: websites (a video address also brings its still image), internet
// worlds, terminals and displays, and program posters whose program the user picks in a file dialog.

#include <string_view>

#include "dispatch/command_call.hpp"
#include "dispatch/state_objects.hpp"
#include "records/commands/wall_poster.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome upsert_wall_poster(CommandCall& call, records::UpsertWallPosterInput input);
Outcome choose_program_wall_poster(CommandCall& call, const records::UpsertWallPosterInput& input);

// A changed poster's program windows go back to the desktop, and its terminals end unless it is still a
// terminal poster.
void end_changed_poster_sessions(const dispatch::StateRegistry& states, std::string_view poster_id,
                                 bool still_a_terminal);

}  // namespace vantarel::commands
