#include "platform/opener.hpp"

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

Expected<void, IoError> XdgOpener::open_path(const std::filesystem::path& path) {
    std::string argument = VANTAREL_TRY(path_argument(path));
    return runner_->launch({kOpenProgram, argument}, kOpenerWait);
}

Expected<void, IoError> XdgOpener::open_url(const std::string& url) {
    if (url.empty()) return Unexpected(invalid("empty address"));
    // Callers hand over checked http(s) addresses; anything option-like is refused all the same.
    if (url.front() == '-' || url.find('\0') != std::string::npos) return Unexpected(invalid("not an address"));
    return runner_->launch({kOpenProgram, url}, kOpenerWait);
}

}  // namespace vantarel::platform
