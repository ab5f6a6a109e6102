#pragma once
// Poster artwork between devices: the bytes go once into the workspace's content-addressed store (named
// by their SHA-256), the change envelope carries only the digest and the describing fields, and the
// receiving device checks the stored file whole before it writes the row.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "error/result.hpp"
#include "json/value.hpp"
#include "portable/active_layout.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

// .vantarel/assets/sha256
std::filesystem::path portable_asset_store_dir(const std::filesystem::path& workspace_root);

// The store file named by the digest text is a plain file (no link) of at most 8 MiB holding a PNG, JPEG
// or WebP image whose SHA-256 is that digest. InvalidWorkspaceMetadata otherwise; Io, UnsafeWorldPackage
// or CloudPlaceholderUnavailable when it cannot be read as a plain local file.
Result<void> verify_stored_poster_asset(const std::filesystem::path& workspace_root, std::string_view digest_hex);

// Puts the bytes into the store under their digest text, never over an existing file; an existing file
// is only checked (InvalidWorkspaceMetadata when it is not this image).
Result<void> store_poster_asset_file(const ActiveWorkspaceLayout& workspace, std::string_view digest_hex,
                                     std::span<const std::uint8_t> bytes);

// The payload of a portable asset row after its bytes were stored; none when there is no such row.
// PortableWorkspaceLimitExceeded past 8 MiB, CorruptData when the row does not describe its bytes.
Result<std::optional<json::Document>> publish_poster_asset(storage::Connection& connection,
                                                          const ActiveWorkspaceLayout& workspace,
                                                          std::string_view asset_id);

// Writes the row of an incoming asset from the store's file. PortableWorkspaceDependencyPending while
// the file has not arrived; InvalidWorkspaceMetadata for a payload or file that do not agree.
Result<void> apply_poster_asset_mutation(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                         std::string_view asset_id, const json::Value& payload);

}  // namespace vantarel::portable::sync
