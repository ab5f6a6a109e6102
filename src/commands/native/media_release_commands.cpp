/*
 * Passes the media id on as text and answers with whatever the media service's `release` returns.
 */
#include "commands/native/native_commands.hpp"

#include <string>

#include "dispatch/command_answers.hpp"
#include "native/local_media_service.hpp"

namespace vantarel::commands {

using dispatch::answer;

Outcome release_media_arm(CommandCall& call, std::string media_id) {
    return answer(call.states().media->release(media_id));
}

}  // namespace vantarel::commands
