// Remembering where a mounted document was left: no write gate, no undo entry, no revision change.

#include "commands/posters/artwork/artwork_commands.hpp"

#include "dispatch/command_answers.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::commands {

Outcome save_wall_poster_document_scroll(CommandCall& call, std::string poster_id, double ratio) {
    return dispatch::answer(
        storage::save_poster_document_scroll(*call.local_access->state->database, poster_id, ratio));
}

}  // namespace vantarel::commands
