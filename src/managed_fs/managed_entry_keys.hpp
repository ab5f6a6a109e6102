#pragma once
// The 32-byte keys that name every mirrored entry below the managed root, and the id of the box that
// shows a managed top-level source in a world. An identity key follows a file through renames and moves
// on its file system; a locator key stands in where no identity could be read. Both share one key space,
// and the kind word keeps a folder and a file apart. Pure computations.

#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "platform/source_locators.hpp"
#include "util/sha.hpp"

namespace vantarel::managed_fs {

using ManagedEntryKey = util::Sha256Digest;
// Where an entry lives on this device.
using SourceLocator = platform::ResolvedSourceLocator;

// Each label opens the bytes its key hashes and is used nowhere else; none may change once keys exist.
inline constexpr std::string_view kManagedIdentityKeyLabel = "vantarel.managed-identity-key.v1:";
inline constexpr std::string_view kManagedLocatorKeyLabel = "vantarel.managed-locator-key.v1:";
inline constexpr std::string_view kManagedBoxPlacementLabel = "vantarel.managed-box-placement.v1:";

// SHA-256 of the locator-key label, 0, the kind word ("directory" or "file"), 0 and the locator hash.
ManagedEntryKey derive_entry_locator_key(const util::Sha256Digest& locator_hash, bool is_file);

// SHA-256 of the identity-key label, 0, the kind word, 0, the identity kind, 0 and the identity value;
// the locator key when the locator carries no identity.
ManagedEntryKey derive_entry_identity_key(const SourceLocator& locator, bool is_file);

// Version-5 UUID in the namespace of the workspace id (or, without a portable workspace, of the world
// id) over the placement label, 0, the source id, 0 and the world id. InvalidWorkspaceMetadata when the
// workspace id is not a UUID; CorruptData when the world id standing in for it is not.
Result<std::string> derive_global_world_placement_id(const std::optional<std::string_view>& workspace_id,
                                                     std::string_view source_id, std::string_view world_id);

}  // namespace vantarel::managed_fs
