#pragma once
// The whole world of a package, accepted or refused in one fixed order of stages: the envelope and the
// world object, then each entity list, then the version requirements. The first broken rule ends the run
// and its message is the answer, so the order decides what a user with a faulty package is told.
// Validation never normalises: it only accepts or refuses.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::package {

// The list is present and holds exactly `feature` (bytes compared, no case folding).
bool has_required_feature(const std::optional<std::vector<std::string>>& required_features, std::string_view feature);

Result<void> validate_world_blueprint(const records::world::WorldPackageManifest& manifest);

}  // namespace vantarel::package
