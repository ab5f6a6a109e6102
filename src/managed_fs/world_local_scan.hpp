#pragma once
// Each world's device-local content folder: `local-worlds` directly in the managed root holds one
// folder per world, named by the world id, a hyphen and a slug of the name given when it was made.
// Afterwards the folder is found by the id prefix alone, so renaming the world keeps its folder. Its
// scan reads every folder and file below it, breadth first, links never followed, each with a 32-byte
// key that stays the same for the item across runs.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/enums.hpp"
#include "util/sha.hpp"

namespace vantarel::managed_fs {

// The folder directly in the managed root that holds one content folder per world, each named by the
// world id, a hyphen and a slug of the name.
inline constexpr std::string_view kLocalWorldsFolderName = "local-worlds";

// The world whose folder below the canonical `local_worlds` holds the canonical `path`; none outside
// `local-worlds` and for `local-worlds` itself; ManagedRootMismatch below a folder whose name is not a
// world id and a hyphen.
Result<std::optional<std::string>> parse_local_world_dir_name(const std::filesystem::path& local_worlds,
                                                              const std::filesystem::path& path);

// ASCII letters (lower-cased) and digits kept, each run of anything else between two kept characters
// one "-"; stops once longer than 47 characters; "world" when nothing is kept.
std::string slugify(std::string_view name);

// A name-based (version 5) UUID in the namespace of `world_id`, named by `label` then `key`, as
// lower-case hyphenated text. CorruptData when the world id is not a UUID.
Result<std::string> derive_world_local_uuid(std::string_view world_id, std::span<const std::uint8_t> label,
                                            std::span<const std::uint8_t> key);

// The world's folder below `managed_root`/local-worlds, made when missing; its canonical path.
// CorruptData (id not canonical UUID text, several folders for the world), ManagedLinkBlocked (a link
// or a non-folder in the way), Io.
Result<std::filesystem::path> ensure_local_worlds_directory(const std::filesystem::path& managed_root,
                                                            std::string_view world_id, std::string_view world_name);

// Removes the world's folder while it is empty, as when a world that was never shown is taken back; a
// folder that holds anything stays. Nothing to remove is no failure.
void remove_empty_world_local_folder(const std::filesystem::path& managed_root, std::string_view world_id);

// The world whose folder holds `path`; none outside `local-worlds` and for `local-worlds` itself;
// ManagedRootMismatch below a folder whose name is not a world id and a hyphen; Io when the path
// cannot be made canonical.
Result<std::optional<std::string>> local_world_id_for_path(const std::filesystem::path& managed_root,
                                                           const std::filesystem::path& path);

using EntryKey = std::array<std::uint8_t, 32>;

// A scan lists at most this many items.
inline constexpr std::uint64_t kMaxLocalWorldScanItems = 100'000;

struct LocalWorldScanItem {
    EntryKey entry_key{};
    EntryKey top_level_key{};                  // the key of the item directly in the folder that holds this one
    std::optional<EntryKey> parent_entry_key;  // none directly in the folder
    std::string platform;
    std::string native_locator;  // the path's bytes
    util::Sha256Digest locator_hash{};
    std::string display_name;
    std::optional<std::string> identity_kind;
    std::optional<std::string> identity_value;  // bytes
    records::SourceKind source_kind = records::SourceKind::Directory;
    std::uint64_t relative_depth = 1;
};

struct LocalWorldScan {
    std::vector<LocalWorldScanItem> items;  // by depth, then display name bytes, then locator hash
    std::uint64_t unreadable_items = 0;     // entries or folders that could not be read
};

// The keys recorded by earlier runs, by locator hash.
using KnownEntryKeys = std::map<util::Sha256Digest, EntryKey>;

// An item keeps the key recorded for its path; otherwise it takes the key of its file identity, so that
// an item moved or renamed inside the folder is recognised, and only when that key is already taken in
// this scan one made from its path below the folder. Links, sockets, FIFOs and devices are left out.
// Io when the folder itself cannot be read; ManagedOperationTooLarge beyond kMaxLocalWorldScanItems.
Result<LocalWorldScan> scan_world_local_folder(const std::filesystem::path& folder, const KnownEntryKeys& known);

}  // namespace vantarel::managed_fs
