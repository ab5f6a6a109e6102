#pragma once
// The program's companion files (the desktop module, the page-reading program): beside the program in a
// build folder; installed, in the program's own library folder, lib/vantarel beside its bin/ folder.

#include <filesystem>
#include <string_view>

namespace vantarel::platform {

// The folder of the installed companions, relative to the program's folder.
inline constexpr std::string_view kInstalledCompanionFolder = "../lib/vantarel";

// The companion file `name`: the one beside the running program when it exists, else the installed one when
// that exists, else (for the caller's error message) the path beside the program. Never a file found through
// a search path.
std::filesystem::path companion_file(std::string_view name);

}  // namespace vantarel::platform
