#pragma once
// Tree fingerprints: the SHA-256 of a depth-first stream of every name below an item ("/"-joined relative
// paths), every node's kind, every file's size and content. A later revert removes a created item only
// while its fingerprint is unchanged.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "error/result.hpp"

namespace vantarel::managed_fs {

using TreeFingerprint = std::array<std::uint8_t, 32>;

// The fingerprint of `name` in the open folder `folder_fd`. ManagedLinkBlocked for a link anywhere, Io
// when something cannot be read.
Result<TreeFingerprint> managed_tree_digest_at(int folder_fd, const std::string& name);
Result<TreeFingerprint> managed_tree_digest(const std::filesystem::path& path);

// The canonical path of `path` (root not allowed) while its fingerprint is still `fingerprint`;
// ManagedRollbackUnsafe when it differs.
Result<std::filesystem::path> verify_managed_tree_fingerprint(const std::filesystem::path& managed_root,
                                                              const std::filesystem::path& path,
                                                              const TreeFingerprint& fingerprint);

}  // namespace vantarel::managed_fs
