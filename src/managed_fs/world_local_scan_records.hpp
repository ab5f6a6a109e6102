#pragma once
// What the scan of a world's local content folder reports, the ids derived from it and the rule naming a
// world's content folder: plain values and rules that storage records and applies, with no disk access.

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

// Whether `text` is a UUID in its canonical text form, as world ids are.
bool is_canonical_uuid(std::string_view text);

// The world whose folder below the canonical `local_worlds` holds the canonical `path`; none outside
// `local-worlds` and for `local-worlds` itself; ManagedRootMismatch below a folder whose name is not a
// world id and a hyphen.
Result<std::optional<std::string>> parse_local_world_dir_name(const std::filesystem::path& local_worlds,
                                                              const std::filesystem::path& path);
// The same below the canonical managed root's `local-worlds`, for a path already canonical (a source's
// locator is): reads nothing from the disk.
Result<std::optional<std::string>> local_world_id_of_canonical_path(const std::filesystem::path& managed_root,
                                                                    const std::filesystem::path& canonical);

// A name-based (version 5) UUID in the namespace of `world_id`, named by `label` then `key`, as
// lower-case hyphenated text. CorruptData when the world id is not a UUID.
Result<std::string> derive_world_local_uuid(std::string_view world_id, std::span<const std::uint8_t> label,
                                            std::span<const std::uint8_t> key);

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

}  // namespace vantarel::managed_fs
