// The graphics settings suit one device's hardware and display: they change without the write gate or
// an undo image, keep the last undo step as it was, and are never sent to other devices.

#include "commands/preferences/preference_commands.hpp"

#include "dispatch/command_answers.hpp"
#include "storage/preferences/preferences.hpp"

namespace vantarel::commands {

Outcome set_graphics_preferences(CommandCall& call, const records::GraphicsPreferencesDto& graphics) {
    return dispatch::answer(storage::store_graphics_preferences(*call.preference_access->state->database, graphics));
}

Outcome fit_graphics_preferences(CommandCall& call, const records::GraphicsPreferencesDto& graphics) {
    return dispatch::answer(storage::store_graphics_preferences(*call.preference_access->state->database, graphics,
                                                                storage::GraphicsChoice::FittedByProgram));
}

}  // namespace vantarel::commands
