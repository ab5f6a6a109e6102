#pragma once
// The identifiers a folder view hands to the interface for every folder and file it shows, so that the
// interface names items without ever holding a real path. An identifier stays valid until the registry
// is cleared; the same (box, path, kind) keeps its identifier while it stays registered. The lock is
// held for one map operation at a time, never across file-system work.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "error/result.hpp"

namespace vantarel::storage {

struct LocalState;

enum class FolderEntryKind { Directory, File };

struct FolderEntry {
    std::string box_id;          // the box whose view handed the identifier out
    std::filesystem::path path;  // absolute
    FolderEntryKind kind = FolderEntryKind::File;
};

struct FolderEntryRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, FolderEntry> entries;  // identifier → entry
    // (box, path, kind) → identifier; paths compare component by component.
    std::map<std::tuple<std::string, std::filesystem::path, FolderEntryKind>, std::string> identifiers;
};

// The components of `path` below `base` (empty for `base` itself), compared component by component;
// none when `path` lies elsewhere. "/a/bc" does not lie below "/a/b".
std::optional<std::filesystem::path> path_relative_below(const std::filesystem::path& path,
                                                         const std::filesystem::path& base);

// The identifier held for (box, path, kind), or a fresh random (version 4) UUID in canonical text.
std::string register_folder_entry(FolderEntryRegistry& registry, std::string_view box_id, FolderEntryKind kind,
                                  const std::filesystem::path& path);

// An identifier the registry does not hold: EntryMissing. One of another box or kind: InvalidEntry.
Result<FolderEntry> resolve_folder_entry(FolderEntryRegistry& registry, std::string_view box_id,
                                         std::string_view entry_id, FolderEntryKind expected);

// Forgets every identifier. A folder view calls this itself; everyone else calls the state's form.
void clear_folder_entry_registry(FolderEntryRegistry& registry);

// Every entry at or below `old_path` (component-wise) moves below `new_path`; identifiers stay.
void rebase_folder_entries(FolderEntryRegistry& registry, const std::filesystem::path& old_path,
                           const std::filesystem::path& new_path);

// Raises the folder-view sequence number, so that a folder view still being built gives up, then
// clears the registry: what every change of the items behind the identifiers does.
void clear_folder_entry_registry(const LocalState& state);

// Raises the folder-view sequence number for a new folder view request and returns the new value.
std::uint64_t begin_folder_view_request(const LocalState& state);

}  // namespace vantarel::storage
