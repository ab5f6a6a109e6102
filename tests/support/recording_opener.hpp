#pragma once
// An opener for tests: records what it was asked to do and answers success unless told to fail.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/opener.hpp"
#include "platform/process_runner.hpp"

namespace vantarel::platform {

class RecordingOpener final : public Opener {
public:
    enum class Action { OpenPath, OpenUrl, RevealPath };
    struct Call {
        Action action;
        std::string target;
        bool operator==(const Call&) const = default;
    };

    Expected<void, IoError> open_path(const std::filesystem::path& path) override;
    Expected<void, IoError> open_url(const std::string& url) override;
    Expected<void, IoError> reveal_path(const std::filesystem::path& path) override;

    // Every later call fails with `error` (none: succeed again).
    void fail_with(std::optional<IoError> error);
    std::vector<Call> calls() const;

private:
    Expected<void, IoError> record(Action action, std::string target);
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::optional<IoError> failure_;
};

// The real opener on a desktop where xdg-open answers with `status`: the program that runs in its place is
// a shell that exits so, started and waited for as xdg-open would be.
class DesktopAnswering final : public ProcessRunner {
public:
    explicit DesktopAnswering(int status) : status_(status) {}
    Expected<void, IoError> launch(const std::vector<std::string>& argv, std::chrono::milliseconds bound) override;

private:
    int status_;
    SpawnProcessRunner real_;
};

}  // namespace vantarel::platform
