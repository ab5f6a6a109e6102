#pragma once
// Reading the managed root into scanned entries: the whole root breadth first, or only a list of changed
// paths and everything inside the changed folders. Every folder is opened through the root's handle
// (beneath it, no link followed, no mount crossed), so a folder swapped for a link while the walk runs
// is not entered; a link, a mount point or a special file is passed over and counted. A walk only reads.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/managed_entry_keys.hpp"
#include "platform/source_locators.hpp"

namespace vantarel::managed_fs {

inline constexpr std::uint64_t kMaxManagedWalkEntries = 100'000;
inline constexpr std::uint64_t kMaxManagedWalkDepth = 64;

// One folder or file below the managed root as the recording writes it.
struct ScannedEntry {
    ManagedEntryKey entry_key{};
    ManagedEntryKey top_level_key{};  // its own key for an entry directly inside the root
    SourceLocator locator;
    std::optional<ManagedEntryKey> parent_entry_key;  // none directly inside the root
    std::uint64_t relative_depth = 1;
    bool is_file = false;
};

struct ManagedWalkResult {
    std::vector<ScannedEntry> entries;
    std::uint64_t skipped_entries = 0;  // saturating
};

// The root's folder identity (device, inode) as it was resolved at start-up: a root that no longer is
// that folder (an unmounted drive's empty mount folder, a folder put in its place) is not walked.
struct ManagedRootIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const ManagedRootIdentity&, const ManagedRootIdentity&) = default;
};
// Io when the root cannot be read.
Result<ManagedRootIdentity> read_managed_root_identity(const std::filesystem::path& root);

using KnownKeysByHash = std::map<util::Sha256Digest, ManagedEntryKey>;
using KnownKeysByPath = std::map<std::filesystem::path, ManagedEntryKey>;

// The whole root (canonical), breadth first; output by depth, then name bytes, then locator hash. Keys
// that several entries share (the names of one hard-linked file) become each entry's locator key, and
// the entries inside take the new keys as parent and top-level keys. Io, ManagedLinkBlocked,
// InvalidFolder, ManagedRootMismatch (also for a root that is no longer `expected`),
// ManagedOperationTooLarge past kMaxManagedWalkEntries.
Result<ManagedWalkResult> walk_managed_root(const std::filesystem::path& root, const KnownKeysByHash& known,
                                            bool apply_exclusions,
                                            const std::optional<ManagedRootIdentity>& expected = std::nullopt);

// The changed paths (as reported: normalised, excluded, sorted and de-duplicated here) and everything
// inside the changed folders; output by depth, then name bytes. Errors as walk_managed_root.
Result<ManagedWalkResult> walk_managed_changed_paths(const std::filesystem::path& root,
                                                     const std::vector<std::filesystem::path>& changed,
                                                     const KnownKeysByPath& known,
                                                     const std::optional<ManagedRootIdentity>& expected = std::nullopt);

}  // namespace vantarel::managed_fs
