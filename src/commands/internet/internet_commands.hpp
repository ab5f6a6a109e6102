#pragma once
// The commands of internet worlds: loading, cancelling a load, and leaving.

#include <cstdint>
#include <string>
#include <vector>

#include "dispatch/command_spec.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Opens the internet world at an address as the one open internet session, in place of the open one.
Outcome load_internet_world(CommandCall& call, std::string request_id, std::string address);
// The view of other chunks of the open internet world.
Outcome load_internet_world_chunks(CommandCall& call, std::string session_id, std::vector<std::string> chunk_ids);
// Cancels the running load with this request identifier, or one that has yet to register.
Outcome cancel_internet_world_load(CommandCall& call, std::string request_id);
// Leaves the open internet world, removing its temporary files and giving local access back.
Outcome close_internet_world(CommandCall& call, std::string session_id);
// One page of a folder of an object of the open world.
Outcome get_internet_folder_view(CommandCall& call, std::string session_id, std::string object_id,
                                 std::string directory_id, std::uint32_t page);
// One file of an object: its text, or the address the media scheme serves it at.
Outcome get_internet_content(CommandCall& call, std::string session_id, std::string object_id, std::string entry_id);
// Saves a file of the open world, or a converted page's generated world document or package, where the
// user chooses in a save dialog; the saved file's name, or null when the dialog was cancelled.
Outcome choose_and_download_internet_content(CommandCall& call, std::string session_id, std::string object_id,
                                             std::string entry_id);
Outcome choose_and_download_internet_website_source(CommandCall& call, const std::string& session_id);
Outcome choose_and_download_internet_website_world(CommandCall& call, const std::string& session_id);

}  // namespace vantarel::commands
