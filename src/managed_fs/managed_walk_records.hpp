#pragma once
// What a walk of the managed root reports and the keys it is given: plain values that storage records,
// with no disk access (the walk itself: managed_fs/managed_walk.hpp).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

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
using KnownKeysByHash = std::map<util::Sha256Digest, ManagedEntryKey>;
using KnownKeysByPath = std::map<std::filesystem::path, ManagedEntryKey>;

}  // namespace vantarel::managed_fs
