#pragma once
// A poster's artwork image, and the remembered scroll position of a document hung on a wall.

#include <cstdint>
#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Lets the user pick an image and makes it the poster's artwork; null when the picker was cancelled.
Outcome choose_wall_poster_artwork(CommandCall& call, std::string poster_id, std::int64_t expected_revision);
// Takes the poster's artwork off; answers the poster.
Outcome remove_wall_poster_artwork(CommandCall& call, std::string poster_id, std::int64_t expected_revision);

// The poster's artwork as a data URL, or null without artwork.
Outcome get_wall_poster_artwork_data_url(CommandCall& call, std::string poster_id);
// Remembers how far a mounted document was scrolled; answers null.
Outcome save_wall_poster_document_scroll(CommandCall& call, std::string poster_id, double ratio);

}  // namespace vantarel::commands
