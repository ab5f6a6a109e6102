#pragma once
// Putting the user's folders and files into a world (chosen in a picker or dropped on the window),
// keeping their availability current, and pointing a ghost box at its item's new location.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// A new box at the exact cell the user chose; null when the picker was cancelled.
Outcome choose_and_register_folder(CommandCall& call);
Outcome choose_and_register_file(CommandCall& call);
Outcome register_external_drop(CommandCall& call);

// The availability of each box or mounted source the interface shows.
Outcome refresh_source_statuses(CommandCall& call);

// The relinked box; null when the picker was cancelled.
Outcome choose_and_relink_source(CommandCall& call);
Outcome relink_external_drop(CommandCall& call);

}  // namespace vantarel::commands
