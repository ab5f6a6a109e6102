// A poster's artwork handed to the web view inline, so it needs no file or custom address. Reads only.

#include "commands/posters/artwork/artwork_commands.hpp"

#include "dispatch/command_answers.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::commands {

Outcome get_wall_poster_artwork_data_url(CommandCall& call, std::string poster_id) {
    return dispatch::answer(storage::load_poster_artwork_data_url(*call.local_access->state->database, poster_id));
}

}  // namespace vantarel::commands
