#include "platform/opener.hpp"

#include <sys/stat.h>

namespace vantarel::platform {

namespace {

constexpr const char* kOpenProgram = "xdg-open";

IoError invalid(std::string message) { return IoError::custom(IoKind::InvalidInput, std::move(message)); }

}  // namespace

Expected<std::string, IoError> path_argument(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.empty()) return Unexpected(invalid("empty path"));
    if (text.find('\0') != std::string::npos) return Unexpected(invalid("path contains a NUL character"));
    if (path.is_absolute()) return text;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return Unexpected(IoError::from_error_code(error));
    return absolute.native();
}

std::string file_uri(const std::filesystem::path& absolute_path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : absolute_path.native()) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '.' || c == '_' || c == '~' || c == '-';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 0xF]);
        }
    }
    return uri;
}

Expected<void, IoError> XdgOpener::open_path(const std::filesystem::path& path) {
    std::string argument = VANTAREL_TRY(path_argument(path));
    return runner_->launch({kOpenProgram, argument});
}

Expected<void, IoError> XdgOpener::open_url(const std::string& url) {
    if (url.empty()) return Unexpected(invalid("empty address"));
    // Callers hand over checked http(s) addresses; anything option-like is refused all the same.
    if (url.front() == '-' || url.find('\0') != std::string::npos) return Unexpected(invalid("not an address"));
    return runner_->launch({kOpenProgram, url});
}

// Without a bus address, gdbus would try to start a bus of its own; there is then nobody to ask.
bool XdgOpener::session_bus_available() const {
    if (auto address = env_("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) return true;
    auto runtime = env_("XDG_RUNTIME_DIR");
    if (!runtime || runtime->empty()) return false;
    struct stat st {};
    return ::stat((*runtime + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

Expected<void, IoError> XdgOpener::reveal(const std::filesystem::path& path) {
    std::string argument = VANTAREL_TRY(path_argument(path));
    std::filesystem::path item(argument);
    if (session_bus_available()) {
        // The address is percent-encoded, so it cannot break out of the quoted list; '' is the empty
        // start-up id.
        auto shown =
            runner_->run({"gdbus", "call", "--session", "--timeout", "5", "--dest", "org.freedesktop.FileManager1",
                          "--object-path", "/org/freedesktop/FileManager1", "--method",
                          "org.freedesktop.FileManager1.ShowItems", "['" + file_uri(item) + "']", "''"});
        if (shown.has_value() && *shown == 0) return {};
    }
    // No session bus, no file manager service or no gdbus: show the folder that holds the item.
    std::filesystem::path parent = item.parent_path();
    if (parent.empty()) parent = "/";
    return runner_->launch({kOpenProgram, parent.native()});
}

}  // namespace vantarel::platform
