// The availability badges of what a room shows: one probe per distinct source, written outside the
// undo bracket (a status is a fact about this device, not an edit).

#include <string>
#include <vector>

#include "commands/boxes/sources/source_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "use_cases/source_statuses.hpp"

namespace vantarel::commands {

Outcome refresh_source_statuses(CommandCall& call, const std::vector<std::string>& ids) {
    return dispatch::answer(use_cases::refresh_source_statuses(*call.local_access->state, ids));
}

}  // namespace vantarel::commands
