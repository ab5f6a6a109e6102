#pragma once
// The interface's files as the program carries them (Brotli-compressed at build time, one entry per file
// of the interface's build output) and the content security policy the shell sends with them.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace vantarel::shell {

// One entry of a compiled-in table; tables are sorted by path.
struct PackedAsset {
    std::string_view path;           // "/index.html", "/assets/…"
    std::string_view compressed;     // Brotli stream
    std::size_t size;                // bytes after decompression
    std::string_view sha256_base64;  // digest of the decompressed bytes
};

namespace generated {
// Filled in by the source the asset packer writes at build time.
extern const PackedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;
}  // namespace generated

std::span<const PackedAsset> embedded_asset_table();

// Lookup over the embedded table: decompresses the entry on each request.
AssetLookup embedded_assets();
// The same over any sorted table (tests build their own).
AssetLookup asset_lookup(std::span<const PackedAsset> table);

// The content type a served file gets from its extension; "application/octet-stream" for an unknown one.
std::string_view mime_type_for(std::string_view path);

// The web view's policy, with the digest of every script of the embedded table in `script-src`.
std::string content_security_policy();
// The policy over the scripts of `table`.
std::string content_security_policy_for(std::span<const PackedAsset> table);

}  // namespace vantarel::shell
