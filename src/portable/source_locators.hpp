#pragma once
// The portable path codec: how a path below the workspace folder is written into portable documents, and
// the identifiers every device derives alike for workspace-relative sources. The locator of a chosen
// folder or file on this device is the platform's (platform/source_locators.hpp).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "platform/source_locators.hpp"
#include "records/workspace/relative_path.hpp"
#include "util/sha.hpp"

namespace vantarel::portable {

// The locator of a chosen folder or file, under the names the portable workspace uses.
using platform::decode_native_locator;
using platform::is_transient_editor_file_name;
using platform::locator_of_canonical_path;
using platform::resolve_source_locator;
using platform::ResolvedSourceLocator;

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

}  // namespace vantarel::portable
