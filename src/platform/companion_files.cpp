/*
 * Finds a companion file from the running executable's own location, read through /proc/self/exe,
 * by testing two places in turn.
 */
#include "platform/companion_files.hpp"

#include <system_error>

namespace vantarel::platform {

std::filesystem::path companion_file(std::string_view name) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path() : self.parent_path();
    const auto beside = folder / name;
    if (std::filesystem::exists(beside, error)) return beside;
    // Folds the parent step away as text: from /opt/app/bin the folder becomes
    // /opt/app/lib/vantarel.
    const auto installed = (folder / kInstalledCompanionFolder / name).lexically_normal();
    if (std::filesystem::exists(installed, error)) return installed;
    return beside;
}

}  // namespace vantarel::platform
