#pragma once
// Folder views of a box and the text documents read and saved through them.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome get_folder_view(CommandCall& call);
Outcome read_folder_document(CommandCall& call);
Outcome read_source_document(CommandCall& call);
Outcome save_text_document(CommandCall& call);

}  // namespace vantarel::commands
