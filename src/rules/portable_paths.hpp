#pragma once
// The portable path codec: the names every device's file system can hold, how a path below the workspace
// folder is written into portable documents, and the identifiers every device derives alike for
// workspace-relative sources. Pure rules, the same on every device: storage derives its rows' ids with
// them and the portable workspace its documents.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/workspace/relative_path.hpp"
#include "util/sha.hpp"

namespace vantarel::rules {

// One plain name that every device's file system can hold; InvalidManagedName otherwise.
Result<void> validate_portable_name_component(std::string_view name);
// CON, PRN, AUX, NUL, COM1-9, LPT1-9 (before the first period, trailing periods and spaces removed, any
// ASCII case).
bool is_reserved_device_name(std::string_view name);

// The components of `path` below `root` (compared exactly), each as the hexadecimal of its UTF-16LE
// bytes; the root itself is the empty list. ManagedRootMismatch outside the root, InvalidManagedName for
// a name that is not UTF-8 or not a plain name (".", "..", one holding a backslash),
// PortableWorkspaceLimitExceeded past 64 components.
Result<records::workspace::PortableRelativePath> encode_workspace_relative_path(const std::filesystem::path& root,
                                                                                const std::filesystem::path& path);

struct PortableSourceIdentity {
    std::string source_id;                   // name-based UUID (version 5), canonical text
    util::Sha256Digest relative_path_key{};  // SHA-256 of the same name bytes
};

// The identity every device derives for a path below the workspace folder: it depends only on the
// workspace id and the lower-cased names below the root. None outside the root and inside its first-level
// "local-worlds" folder (any ASCII case); InvalidManagedName for a name no device could hold.
Result<std::optional<PortableSourceIdentity>> derive_portable_source_id(std::string_view workspace_id,
                                                                        const std::filesystem::path& root,
                                                                        const std::filesystem::path& path);

// The id of a portable source's automatic placement, the same on every device: a name-based UUID in the
// workspace id's namespace over the placement label, a zero byte and the source id as given.
// InvalidWorkspaceMetadata when the workspace id is not a UUID.
Result<std::string> derive_automatic_placement_id(std::string_view workspace_id, std::string_view portable_source_id);

}  // namespace vantarel::rules
