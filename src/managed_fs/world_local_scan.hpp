#pragma once
// Each world's device-local content folder: `local-worlds` directly in the managed root holds one
// folder per world, named by the world id, a hyphen and a slug of the name given when it was made.
// Afterwards the folder is found by the id prefix alone, so renaming the world keeps its folder. Its
// scan reads every folder and file below it, breadth first, links never followed, each with a 32-byte
// key that stays the same for the item across runs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "managed_fs/world_local_scan_records.hpp"

namespace vantarel::managed_fs {

// ASCII letters (lower-cased) and digits kept, each run of anything else between two kept characters
// one "-"; stops once longer than 47 characters; "world" when nothing is kept.
std::string slugify(std::string_view name);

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
// cannot be made canonical (local_world_id_of_canonical_path on the canonical path).
Result<std::optional<std::string>> local_world_id_for_path(const std::filesystem::path& managed_root,
                                                           const std::filesystem::path& path);

// An item keeps the key recorded for its path; otherwise it takes the key of its file identity, so that
// an item moved or renamed inside the folder is recognised, and only when that key is already taken in
// this scan one made from its path below the folder. Links, sockets, FIFOs and devices are left out.
// Io when the folder itself cannot be read; ManagedOperationTooLarge beyond kMaxLocalWorldScanItems.
Result<LocalWorldScan> scan_world_local_folder(const std::filesystem::path& folder, const KnownEntryKeys& known);

}  // namespace vantarel::managed_fs
