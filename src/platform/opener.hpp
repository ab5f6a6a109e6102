#pragma once
// Handing files, folders and web addresses to the desktop: opening with the default program.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "error/io_error.hpp"
#include "platform/process_runner.hpp"
#include "util/expected.hpp"

namespace vantarel::platform {

class Opener {
public:
    virtual ~Opener() = default;
    // Opens a file or folder with the program the desktop associates with it (a folder opens in the file
    // manager).
    virtual Expected<void, IoError> open_path(const std::filesystem::path& path) = 0;
    // Opens an address (already checked by the caller) in the default browser.
    virtual Expected<void, IoError> open_url(const std::string& url) = 0;
    // Shows a file or folder selected in the folder that holds it, where the file manager offers that;
    // otherwise opens that folder.
    virtual Expected<void, IoError> reveal_path(const std::filesystem::path& path) = 0;
};

// xdg-open for opening. Programs run through the given runner, never through a shell. Its exit status is
// the answer: xdg-open ends with a non-zero status when no program could take the item. One that is
// still running after the wait (some desktops keep it until the opened program ends) has handed it on.
// Revealing asks the desktop's file manager over D-Bus (org.freedesktop.FileManager1 ShowItems, through
// gdbus); where no file manager answers there, xdg-open opens the containing folder.
class XdgOpener final : public Opener {
public:
    explicit XdgOpener(std::shared_ptr<ProcessRunner> runner = std::make_shared<SpawnProcessRunner>())
        : runner_(std::move(runner)) {}

    Expected<void, IoError> open_path(const std::filesystem::path& path) override;
    Expected<void, IoError> open_url(const std::string& url) override;
    Expected<void, IoError> reveal_path(const std::filesystem::path& path) override;

private:
    std::shared_ptr<ProcessRunner> runner_;
};

// How long the opener waits for xdg-open's answer.
inline constexpr std::chrono::milliseconds kOpenerWait{5000};

// The single argument that names `path` to a program: absolute, so it can be read neither as an
// option nor as an address. Fails for an empty path or one containing NUL.
Expected<std::string, IoError> path_argument(const std::filesystem::path& path);

// The file address of an absolute path: every byte but the unreserved ones and '/' percent-encoded, so
// that it can stand inside a quoted D-Bus string argument as it is.
std::string file_address(const std::string& absolute_path);

}  // namespace vantarel::platform
