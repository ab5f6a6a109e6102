#pragma once
// The measurement behind the properties panels: one file or folder's own attributes and times, and for a
// folder the bytes, files and sub-folders of its whole tree. Blocking: run it off the command's thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"

namespace vantarel::managed_fs {

// One tree operation handles at most this many entries and bytes (both inclusive).
inline constexpr std::uint64_t kMaxManagedTreeEntries = 100'000;
inline constexpr std::uint64_t kMaxManagedTreeBytes = 68'719'476'736;  // 64 GiB

struct TreeCounters {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    std::uint64_t folders = 0;  // below the top
};

// How a folder walk treats what it cannot take: below the managed root every link and unreadable
// entry stops the walk; outside it only the measured item itself must be readable and no link.
enum class TreeWalk { Strict, Lenient };

// The names in the open folder `folder_fd` (not "." or ".."), listed completely and sorted by their bytes:
// the order every walk of a tree below the managed root visits children in. errno on failure.
Expected<std::vector<std::string>, int> list_sorted_names(int folder_fd);

// The strict walk: no link, mount point, pipe, socket or device anywhere (ManagedLinkBlocked), every
// entry readable (Io), and within the limits (ManagedOperationTooLarge, at the first entry that takes a
// total past one). `entry_fd` may be an O_PATH handle; `path` is opened without following a link.
Result<TreeCounters> measure_managed_tree_at(int entry_fd);
Result<TreeCounters> measure_managed_tree(const std::filesystem::path& path);

// "." and the extension in its own letter case; none for a name without one, a leading-dot-only name
// (".gitignore") or an extension that is not valid UTF-8.
std::optional<std::string> extension_with_dot(const std::filesystem::path& path);

// The record for `path`, which must be a file (`is_file`) or a folder and no link: Io when it cannot be
// read, ManagedLinkBlocked for a link, InvalidEntry for the other kind or an unusable name, and the
// failures of the walk. The lenient walk skips what it cannot read or must not enter below the top.
Result<records::EntryPropertiesDto> collect_entry_properties(const std::filesystem::path& path, bool is_file,
                                                             std::string_view location, bool managed_root,
                                                             TreeWalk walk);

// collect_entry_properties for an item below the managed root (the root itself allowed), measured on
// the handle the path gate opened, with the workspace-relative location ("Documents" for the root, else "Vantarel
// workspace" and the parent's components, each after "\") and the strict walk.
Result<records::EntryPropertiesDto> managed_entry_properties(const std::filesystem::path& managed_root,
                                                             const std::filesystem::path& path, bool is_file);

}  // namespace vantarel::managed_fs
