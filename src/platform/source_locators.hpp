#pragma once
// The source locator: how a chosen folder or file becomes a stored locator (its canonical path, the
// locator hash and the file identity) and how a stored locator becomes a path again.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "util/sha.hpp"

namespace vantarel::platform {

// What resolving a chosen path gives; each member fills the stored column of the same name.
struct ResolvedSourceLocator {
    std::string display_name;
    std::string platform;        // "linux"
    std::string native_locator;  // the canonical path's bytes
    util::Sha256Digest locator_hash{};
    std::string identity_kind;   // "linux_dev_ino_v1"
    std::string identity_value;  // device then inode, each 8 bytes little-endian
};

// InvalidFolder or InvalidFile when the item is missing, of the other kind or not a plain file or folder
// (FIFOs, sockets, devices); PermissionDenied when access is refused. The path is made canonical first,
// so links on the way are followed. With `verify_access` the item is opened once (a folder's listing
// started) to prove that it can be read, and the identity is taken from the opened item.
Result<ResolvedSourceLocator> resolve_source_locator(const std::filesystem::path& path, bool is_file,
                                                     bool verify_access = false);

// The locator of an item whose canonical path and file identity are known already, as a walk beneath
// a folder handle knows them (the parent's canonical path plus the name, and the entry's device and
// inode): what resolve_source_locator gives for that item, without resolving the path again.
ResolvedSourceLocator locator_of_canonical_path(std::string canonical, bool is_file, std::uint64_t device,
                                                std::uint64_t inode);

// The path a stored locator names; CorruptPath unless the platform is this one's and the locator is a
// path without NUL bytes.
Result<std::filesystem::path> decode_native_locator(std::string_view platform, std::string_view locator);

// Office lock files ("~$…", ".~lock.…#") and the program's own edit copies (".vantarel-edit-….tmp"):
// never registered, skipped by scans. Exact and case-sensitive.
bool is_transient_editor_file_name(std::string_view name);

}  // namespace vantarel::platform
