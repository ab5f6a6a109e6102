#include "platform/restart.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace vantarel::platform {

std::vector<std::string> split_command_line(std::string_view text) {
    std::vector<std::string> arguments;
    while (!text.empty()) {
        std::size_t end = text.find('\0');
        arguments.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return arguments;
}

IoError restart_application() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in) return IoError::custom(IoKind::NotFound, "the arguments of this process cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> arguments = split_command_line(text.str());
    if (arguments.empty()) return IoError::custom(IoKind::InvalidData, "this process has no arguments to repeat");

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    return IoError::last_os_error();
}

}  // namespace vantarel::platform
