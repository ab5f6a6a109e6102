#pragma once
// Starting the application afresh in place of the running process, e.g. after the user chose another
// workspace folder.

#include <string>
#include <string_view>
#include <vector>

#include "error/io_error.hpp"

namespace vantarel::platform {

// Replaces the process with a new run of the same executable (/proc/self/exe) with the same arguments
// and environment. Other threads end with the old image; handles opened without close-on-exec would
// survive. Returns only when the new run could not be started.
IoError restart_application();

// The arguments in the NUL-separated form of /proc/<pid>/cmdline.
std::vector<std::string> split_command_line(std::string_view text);

}  // namespace vantarel::platform
