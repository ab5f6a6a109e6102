#pragma once
// Preparing local files for the interface's media and document readers.

#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// A PDF entry of a box's folder, the PDF a file-source box stands for, the PDF behind an open workspace
// item: each validated and registered for streaming (PreparedMediaDto).
Outcome prepare_folder_pdf(CommandCall& call, const std::string& box_id, const std::string& file_id);
Outcome prepare_source_pdf(CommandCall& call, const std::string& box_id);
Outcome prepare_workspace_pdf(CommandCall& call, const std::string& item_id);
// The file a source wall poster shows (PosterMediaDto): registered for streaming, or for text the
// document itself.
Outcome prepare_wall_poster_media(CommandCall& call, const std::string& poster_id);

}  // namespace vantarel::commands
