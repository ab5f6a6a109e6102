#pragma once
// Handing files, folders and web addresses to the desktop: opening with the default program and
// showing an item in the file manager.

#include <filesystem>
#include <memory>
#include <string>

#include "error/io_error.hpp"
#include "platform/environment.hpp"
#include "platform/process_runner.hpp"
#include "util/expected.hpp"

namespace vantarel::platform {

class Opener {
public:
    virtual ~Opener() = default;
    // Opens a file or folder with the program the desktop associates with it.
    virtual Expected<void, IoError> open_path(const std::filesystem::path& path) = 0;
    // Opens an address (already checked by the caller) in the default browser.
    virtual Expected<void, IoError> open_url(const std::string& url) = 0;
    // Shows the item selected in the file manager; opens its parent folder where that is not possible.
    virtual Expected<void, IoError> reveal(const std::filesystem::path& path) = 0;
};

// xdg-open for opening; the file manager's org.freedesktop.FileManager1.ShowItems (through gdbus) for
// revealing, when a session bus is there to ask. Programs run through the given runner, never through
// a shell.
class XdgOpener final : public Opener {
public:
    explicit XdgOpener(std::shared_ptr<ProcessRunner> runner = std::make_shared<SpawnProcessRunner>(),
                       EnvironmentLookup env = process_environment())
        : runner_(std::move(runner)), env_(std::move(env)) {}

    Expected<void, IoError> open_path(const std::filesystem::path& path) override;
    Expected<void, IoError> open_url(const std::string& url) override;
    Expected<void, IoError> reveal(const std::filesystem::path& path) override;

private:
    bool session_bus_available() const;

    std::shared_ptr<ProcessRunner> runner_;
    EnvironmentLookup env_;
};

// The single argument that names `path` to a program: absolute, so it can be read neither as an
// option nor as an address. Fails for an empty path or one containing NUL.
Expected<std::string, IoError> path_argument(const std::filesystem::path& path);

// file:// address of an absolute path, every byte outside [A-Za-z0-9/._~-] percent-encoded.
std::string file_uri(const std::filesystem::path& absolute_path);

}  // namespace vantarel::platform
