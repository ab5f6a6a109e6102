#pragma once
// The commands that hand a web address to the system's default browser. The interface never opens a
// page itself; every address passes validate_web_url first and only its normalised form is opened.

#include <string>
#include <string_view>

#include "dispatch/command_call.hpp"
#include "error/result.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// The normalised address of an http or https link (see url::normalized_web_link); InvalidDocumentLink
// for anything else.
Result<std::string> validate_web_url(std::string_view text);

// Opens a link clicked in a document shown in the world.
Outcome open_document_link_arm(CommandCall& call, std::string link);
// Opens the web page the current website internet world was converted from.
Outcome open_internet_website_page_arm(CommandCall& call, std::string session_id);

}  // namespace vantarel::commands
