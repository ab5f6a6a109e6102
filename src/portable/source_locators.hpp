#pragma once
// The path codec: how a chosen folder or file becomes a stored source locator, how a stored locator
// becomes a path again, how a path below the workspace folder is written into portable documents, and
// the identifiers every device derives alike for workspace-relative sources.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/workspace/relative_path.hpp"
#include "util/sha.hpp"

namespace vantarel::portable {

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

// The components of `path` below `root` (compared exactly), each as the hexadecimal of its UTF-16LE
// bytes; the root itself is the empty list. ManagedRootMismatch outside the root, InvalidManagedName for
// a name that is not UTF-8 or not a plain name (".", "..", one holding a backslash),
// PortableWorkspaceLimitExceeded past 64 components.
Result<records::workspace::PortableRelativePath> encode_workspace_relative_path(const std::filesystem::path& root,
                                                                                const std::filesystem::path& path);

struct PortableSourceIdentity {
    std::string source_id;                   // name-based UUID (version 5), canonical text
    util::Sha256Digest relative_path_key{};  // SHA-256 of the same name bytes
};

// The identity every device derives for a path below the workspace folder: it depends only on the
// workspace id and the lower-cased names below the root. None outside the root and inside its first-level
// "local-worlds" folder (any ASCII case); InvalidManagedName for a name no device could hold.
Result<std::optional<PortableSourceIdentity>> derive_portable_source_id(std::string_view workspace_id,
                                                                        const std::filesystem::path& root,
                                                                        const std::filesystem::path& path);

// The id of a portable source's automatic placement, the same on every device: a name-based UUID in the
// workspace id's namespace over the placement label, a zero byte and the source id as given.
// InvalidWorkspaceMetadata when the workspace id is not a UUID.
Result<std::string> derive_automatic_placement_id(std::string_view workspace_id, std::string_view portable_source_id);

}  // namespace vantarel::portable
