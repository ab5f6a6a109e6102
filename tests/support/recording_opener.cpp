#include "support/recording_opener.hpp"

namespace vantarel::platform {

Expected<void, IoError> RecordingOpener::open_path(const std::filesystem::path& path) {
    return record(Action::OpenPath, path.native());
}
Expected<void, IoError> RecordingOpener::open_url(const std::string& url) { return record(Action::OpenUrl, url); }
Expected<void, IoError> RecordingOpener::reveal_path(const std::filesystem::path& path) {
    return record(Action::RevealPath, path.native());
}

void RecordingOpener::fail_with(std::optional<IoError> error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

std::vector<RecordingOpener::Call> RecordingOpener::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

Expected<void, IoError> RecordingOpener::record(Action action, std::string target) {
    std::lock_guard lock(mutex_);
    calls_.push_back({action, std::move(target)});
    if (failure_) return Unexpected(*failure_);
    return {};
}

Expected<void, IoError> DesktopAnswering::launch(const std::vector<std::string>& argv,
                                                 std::chrono::milliseconds bound) {
    // "sh -c 'exit N' xdg-open <item>": the shell names itself after the program it stands in for.
    std::vector<std::string> standing_in = {"sh", "-c", "exit " + std::to_string(status_)};
    standing_in.insert(standing_in.end(), argv.begin(), argv.end());
    return real_.launch(standing_in, bound);
}

}  // namespace vantarel::platform
