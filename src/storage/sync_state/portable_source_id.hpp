#pragma once
// The stable identity of a source that lies inside the portable workspace folder: the same relative
// path below the same workspace gives the same source id on every device, so that two devices that
// register one folder agree on its id without talking to each other.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

struct PortableSourceId {
    std::string id;                      // name-based UUID (version 5), canonical text
    util::Sha256Digest relative_path_key{};  // SHA-256 of the same name, for alias look-ups
};

// None when `path` does not lie below `workspace_folder` (compared component by component) or lies in
// its "local-worlds" folder (any ASCII letter case). InvalidWorkspaceMetadata when `workspace_id` is not
// a UUID in canonical text; CorruptPath when a component cannot be written as a portable name. Pure.
Result<std::optional<PortableSourceId>> derive_portable_source_id(std::string_view workspace_id,
                                                                  const std::filesystem::path& workspace_folder,
                                                                  const std::filesystem::path& path);

}  // namespace vantarel::storage
