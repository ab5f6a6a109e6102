#pragma once
// The world-package import: the package read and checked, its included content published into the
// managed root and the world written under the undoable change "Import world" and both synchronisation
// locks, then shown by the caller's world switch, which takes the world back when it cannot be shown.

#include <filesystem>
#include <functional>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/world_state.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

// Shows the imported world; when its activation fails, runs `take_back` while the import's change still
// holds the write gate (the activation's error is answered when that succeeds, its own when it fails).
using ShowImportedWorld = std::function<Result<records::WorldSwitchDto>(
    std::string_view world_id, const std::function<Result<void>()>& take_back)>;

// The import's answer: the shown world's bootstrap and session, the package's counts and its warnings.
Result<records::PackageImportResultDto> import_world_package(const storage::LocalState& state,
                                                             const std::filesystem::path& package_path,
                                                             const ShowImportedWorld& show);

}  // namespace vantarel::use_cases
