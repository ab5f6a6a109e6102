/*
 * Hands paths and web addresses to desktop programs through the injected process runner. A path is
 * first turned into an absolute argument, so a bad one fails before any program starts. Opening
 * runs xdg-open, while revealing sends the file manager a percent-encoded file address over D-Bus
 * and falls back to opening the parent folder.
 */
#include "platform/opener.hpp"

#include <string>
#include <vector>

namespace vantarel::platform {

namespace {

constexpr const char* kOpenProgram = "xdg-open";
constexpr const char* kBusProgram = "gdbus";

IoError invalid(std::string message) { return IoError::custom(IoKind::InvalidInput, std::move(message)); }

}  // namespace

Expected<std::string, IoError> path_argument(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.empty()) return Unexpected(invalid("empty path"));
    if (text.find('\0') != std::string::npos) return Unexpected(invalid("path contains a NUL character"));
    // An absolute path goes on unchanged, and a relative one gets the working directory in front:
    // "-x" in /home/u becomes "/home/u/-x". The file need not exist for this.
    if (path.is_absolute()) return text;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return Unexpected(IoError::from_error_code(error));
    return absolute.native();
}

std::string file_address(const std::string& absolute_path) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    // The byte is unsigned so that the shift below yields an index from 0 to 15 even for bytes
    // above 0x7F. The UTF-8 letter é, bytes C3 A9, becomes "%C3%A9".
    for (const unsigned char byte : absolute_path) {
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~' || byte == '/';
        if (unreserved) {
            address += static_cast<char>(byte);
        } else {
            address += '%';
            address += kHex[byte >> 4];
            address += kHex[byte & 0x0F];
        }
    }
    return address;
}

Expected<void, IoError> XdgOpener::open_path(const std::filesystem::path& path) {
    std::string argument = VANTAREL_TRY(path_argument(path));
    return runner_->launch({kOpenProgram, argument}, kOpenerWait);
}

Expected<void, IoError> XdgOpener::open_url(const std::string& url) {
    // This check comes first because front() below needs a non-empty string.
    if (url.empty()) return Unexpected(invalid("empty address"));
    // Callers hand over checked http(s) addresses; anything option-like is refused all the same.
    if (url.front() == '-' || url.find('\0') != std::string::npos) return Unexpected(invalid("not an address"));
    return runner_->launch({kOpenProgram, url}, kOpenerWait);
}

Expected<void, IoError> XdgOpener::reveal_path(const std::filesystem::path& path) {
    const std::filesystem::path absolute = VANTAREL_TRY(path_argument(path));
    const std::vector<std::string> show_items = {kBusProgram,
                                                 "call",
                                                 "--session",
                                                 "--dest",
                                                 "org.freedesktop.FileManager1",
                                                 "--object-path",
                                                 "/org/freedesktop/FileManager1",
                                                 "--method",
                                                 "org.freedesktop.FileManager1.ShowItems",
                                                 "['" + file_address(absolute.native()) + "']",
                                                 "''"};
    // A launch still running after the wait counts as success, so the fallback runs only when
    // gdbus could not start or ended badly.
    if (runner_->launch(show_items, kOpenerWait)) return {};
    const std::filesystem::path folder = absolute.parent_path();
    // For "/a/b.txt" this opens "/a"; the path itself is used only when it has no parent.
    return open_path(folder.empty() ? absolute : folder);
}

}  // namespace vantarel::platform
