#pragma once
// The path gate below the managed root and the name rules of paths inside it. Names follow the
// strictest platform a workspace may be opened on, so a folder made here can be opened everywhere.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"

namespace vantarel::storage {

// "local-worlds", ".vantarel", or a name beginning ".vantarel-publish-" and ending ".partial" (ASCII case ignored): the managed
// root's own entries, which no managed operation touches.
bool is_reserved_managed_name(std::string_view name);

// A name the reserved device rule refuses: CON, PRN, AUX, NUL, COM1-9 or LPT1-9 before the first ".",
// trailing dots and spaces removed, ASCII case ignored.
bool is_device_name(std::string_view component);

// A "/"-separated relative path of 1 to 1,024 bytes whose every component is a plain portable name;
// trailing "/" only when `allow_trailing_slash`. Gives the text without them. InvalidManagedName.
Result<std::string> validate_managed_relative_path(std::string_view text, bool allow_trailing_slash);

// The components of a relative path below the managed root: empty and inner "." components are
// dropped; a root, "..", a leading ".", "trash" and a reserved name are refused. InvalidManagedName.
Result<std::vector<std::string>> parse_managed_relative_path(std::string_view text);

// `path` made canonical, provided it lies below `managed_root` (the root itself only when allowed),
// outside the reserved entries and through no symbolic link. ManagedLinkBlocked for a link,
// ManagedRootMismatch for any other escape, Io when the canonical form cannot be made.
Result<std::filesystem::path> resolve_managed_path(const std::filesystem::path& managed_root,
                                                   const std::filesystem::path& path, bool allow_root);
Result<void> check_managed_path(const std::filesystem::path& managed_root, const std::filesystem::path& path);

// Creates the one folder `parent`/`name`. ManagedDestinationExists when anything is there already.
Result<std::filesystem::path> create_managed_folder_on_disk(const std::filesystem::path& managed_root,
                                                            const std::filesystem::path& parent,
                                                            std::string_view name);

}  // namespace vantarel::storage
