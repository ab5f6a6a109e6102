#pragma once
// Known folders on Linux, following the XDG base-directory and user-directory conventions.
//
// Local data directory: $VANTAREL_DATA_DIR, else $XDG_DATA_HOME/vantarel, else ~/.local/share/vantarel.
// Documents: $VANTAREL_DOCUMENTS_DIR, else XDG_DOCUMENTS_DIR from user-dirs.dirs (in $XDG_CONFIG_HOME,
// else ~/.config), else ~/Documents. Relative values of the XDG variables are ignored, as the
// convention asks; a relative override is refused, because it would depend on the working directory.

#include <functional>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"

namespace vantarel::platform {

// The home directory from the account database, for when HOME is not set.
using AccountHomeLookup = std::function<std::optional<std::filesystem::path>()>;
std::optional<std::filesystem::path> account_home_directory();

class LinuxKnownFolders final : public KnownFolders {
public:
    explicit LinuxKnownFolders(EnvironmentLookup env = process_environment(),
                               AccountHomeLookup account_home = account_home_directory)
        : env_(std::move(env)), account_home_(std::move(account_home)) {}

    FolderResult<std::filesystem::path> local_data_dir() override;
    FolderResult<std::filesystem::path> documents_dir() override;

    // Where the local data directory is, without creating it.
    FolderResult<std::filesystem::path> locate_local_data_dir() const;

private:
    FolderResult<std::filesystem::path> home() const;
    std::optional<std::filesystem::path> absolute_variable(const char* name) const;

    EnvironmentLookup env_;
    AccountHomeLookup account_home_;
};

}  // namespace vantarel::platform
