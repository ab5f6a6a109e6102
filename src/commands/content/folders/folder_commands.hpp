#pragma once
// Folder views of a box and the text documents read and saved through them.

#include <cstdint>
#include <optional>
#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome get_folder_view(CommandCall& call, std::string box_id, std::optional<std::string> directory_id,
                        std::optional<std::uint32_t> page);
Outcome read_folder_document(CommandCall& call, std::string box_id, std::string file_id);
Outcome read_source_document(CommandCall& call, std::string id);
Outcome save_text_document(CommandCall& call, std::string session_id, std::string content);

}  // namespace vantarel::commands
