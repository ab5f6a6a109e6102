#pragma once
// The identifiers a folder view hands to the interface for every folder and file it shows, so that the
// interface names items without ever holding a real path. Views of several boxes, and several pages of
// one, are shown at once, so building a view adds to the registry and leaves the others' identifiers
// alone: an identifier stays valid until the registry is cleared (the items behind it changed), its box's
// view is closed, or it is the oldest of more than kFolderEntryBound. The same (box, path, kind) keeps its
// identifier while it stays registered. The lock is held for one map operation at a time, never across
// file-system work.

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

namespace vantarel::managed_fs {

enum class FolderEntryKind { Directory, File };

struct FolderEntry {
    std::string box_id;          // the box whose view handed the identifier out
    std::filesystem::path path;  // absolute
    FolderEntryKind kind = FolderEntryKind::File;
    std::uint64_t registered = 0;  // when it was last handed out, in the registry's own count
};

// Far more than the views a user keeps open show at once (a page shows at most 24 items and its
// breadcrumbs), small enough that a long session does not grow the registry without end.
inline constexpr std::size_t kFolderEntryBound = 16384;

struct FolderEntryRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, FolderEntry> entries;  // identifier → entry
    // (box, path, kind) → identifier; paths compare component by component.
    std::map<std::tuple<std::string, std::filesystem::path, FolderEntryKind>, std::string> identifiers;
    // registration count → identifier, oldest first: what gives way beyond the bound.
    std::map<std::uint64_t, std::string> by_age;
    std::uint64_t registrations = 0;
};

// The components of `path` below `base` (empty for `base` itself), compared component by component;
// none when `path` lies elsewhere. "/a/bc" does not lie below "/a/b".
std::optional<std::filesystem::path> path_relative_below(const std::filesystem::path& path,
                                                         const std::filesystem::path& base);

// The identifier held for (box, path, kind), or a fresh random (version 4) UUID in canonical text. Either
// way it becomes the newest; past the bound the oldest identifiers are forgotten.
std::string register_folder_entry(FolderEntryRegistry& registry, std::string_view box_id, FolderEntryKind kind,
                                  const std::filesystem::path& path);

// An identifier the registry does not hold: EntryMissing. One of another box or kind: InvalidEntry.
Result<FolderEntry> resolve_folder_entry(FolderEntryRegistry& registry, std::string_view box_id,
                                         std::string_view entry_id, FolderEntryKind expected);

// Forgets every identifier. Callers outside this module call the local state's form, which also stops
// the folder views still being built.
void clear_folder_entry_registry(FolderEntryRegistry& registry);

// Forgets the identifiers that the views of `box_id` handed out: its view was closed.
void forget_folder_entries_of_box(FolderEntryRegistry& registry, std::string_view box_id);

// Every entry at or below `old_path` (component-wise) moves below `new_path`; identifiers stay.
void rebase_folder_entries(FolderEntryRegistry& registry, const std::filesystem::path& old_path,
                           const std::filesystem::path& new_path);

}  // namespace vantarel::managed_fs
