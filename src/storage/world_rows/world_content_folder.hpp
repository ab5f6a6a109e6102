#pragma once
// Each world's device-local content folder: `local-worlds` directly in the managed root holds one
// folder per world, named by the world id, a hyphen and a slug of the name given when it was made.
// Afterwards the folder is found by the id prefix alone, so renaming the world keeps its folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "managed_fs/world_local_scan.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

using managed_fs::kLocalWorldsFolderName;
using managed_fs::parse_local_world_dir_name;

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

// The same for a stored world, whose name is read from the database. ManagedRootRequired without a
// managed root; NotFound for a world that does not exist.
Result<std::filesystem::path> ensure_world_local_folder(const std::optional<std::filesystem::path>& managed_root,
                                                        DatabasePool& pool, std::string_view world_id);

// Removes the world's folder while it is empty, as when a world that was never shown is taken back; a
// folder that holds anything stays. Nothing to remove is no failure.
void remove_empty_world_local_folder(const std::filesystem::path& managed_root, std::string_view world_id);

// The world whose folder holds `path`; none outside `local-worlds` and for `local-worlds` itself;
// ManagedRootMismatch below a folder whose name is not a world id and a hyphen; Io when the path
// cannot be made canonical.
Result<std::optional<std::string>> local_world_id_for_path(const std::filesystem::path& managed_root,
                                                           const std::filesystem::path& path);

}  // namespace vantarel::storage
