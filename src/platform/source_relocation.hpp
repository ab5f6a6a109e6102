#pragma once
// Finding a registered item again after it was renamed: the item with the stored device and inode
// numbers, looked for beside where it was last seen. Linux cannot open an item by its inode without
// privileges, so the search covers the last known parent folder only (a rename in place, the common case)
// and only on a local disk file system; a network or user-space file system is never searched.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/source_locators.hpp"

namespace vantarel::platform {

// What a relocation search is given: the last known path, the kind, and the stored identity.
struct RelocationQuery {
    std::filesystem::path last_known_path;
    bool is_file = false;
    std::optional<std::string> identity_kind;
    std::optional<std::vector<std::uint8_t>> identity_value;
};

// The item's complete new locator, or none. None unless the stored identity is of kind
// "linux_dev_ino_v1" with 16 bytes, the parent folder still exists on a local disk file system, exactly one
// entry of the right kind (a file with a single hard link, never a symbolic link) carries that identity,
// and `resolve_source_locator` accepts it with the same identity.
std::optional<ResolvedSourceLocator> locate_source_by_identity(const RelocationQuery& query);

// Tests replace the search to cover file systems they cannot build.
using SourceRelocator = std::function<std::optional<ResolvedSourceLocator>(const RelocationQuery&)>;

}  // namespace vantarel::platform
