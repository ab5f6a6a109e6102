/*
 * Serves the interface's files out of a compiled-in table and builds the content security policy
 * from the same kind of table. A lookup finds the path by binary search, decompresses the entry
 * into a fresh buffer and names its type by extension; nothing is cached between requests. The
 * policy lists the digests of the table's scripts, so lookup and policy must be given the same
 * table to agree.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace vantarel::shell {

std::span<const PackedAsset> embedded_asset_table() {
    return {generated::kEmbeddedAssets, generated::kEmbeddedAssetCount};
}

AssetLookup asset_lookup(std::span<const PackedAsset> table) {
    // The closure copies the span, not the entries, so the table's storage must outlive every copy
    // of the lookup.
    return [table](std::string_view path) -> std::optional<Asset> {
        // The search needs the table sorted by path in byte order; out of order, a path that is
        // present could be missed. lower_bound stops at the first path not below the wanted one,
        // hence the equality test that follows.
        auto it = std::lower_bound(table.begin(), table.end(), path,
                                   [](const PackedAsset& a, std::string_view p) { return a.path < p; });
        if (it == table.end() || it->path != path) return std::nullopt;
        Asset asset;
        asset.mime_type = mime_type_for(path);
        asset.bytes.resize(it->size);
        // Goes in as the room in the buffer and comes back as the bytes written. A stream shorter
        // than the recorded size still decodes with success, and only the comparison with it->size
        // catches it.
        std::size_t decoded = asset.bytes.size();
        BrotliDecoderResult result =
            BrotliDecoderDecompress(it->compressed.size(), reinterpret_cast<const std::uint8_t*>(it->compressed.data()),
                                    &decoded, asset.bytes.data());
        // The table is made and checked at build time; an entry that does not decode to its own size is a
        // build fault, answered like a missing file rather than with damaged bytes.
        if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != it->size) return std::nullopt;
        return asset;
    };
}

AssetLookup embedded_assets() { return asset_lookup(embedded_asset_table()); }

std::string_view mime_type_for(std::string_view path) {
    struct Type {
        std::string_view extension;
        std::string_view mime;
    };
    static constexpr std::array<Type, 18> kTypes{{
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"svg", "image/svg+xml"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"ico", "image/x-icon"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"wasm", "application/wasm"},
        {"txt", "text/plain; charset=utf-8"},
    }};
    // Cutting the folders off first keeps a dot in a folder name from counting: "/a.b/readme" has
    // no extension, while "/a.b/Main.min.JS" gives "js". A name whose only dot is in front, such
    // as "/.js", has none either.
    std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Type& type : kTypes) {
        if (type.extension == extension) return type.mime;
    }
    return "application/octet-stream";
}

namespace {

bool is_script(std::string_view path) { return path.ends_with(".js") || path.ends_with(".mjs"); }

}  // namespace

std::string content_security_policy_for(std::span<const PackedAsset> table) {
    // Both schemes of local and internet-session media, in the form each host reaches them.
    constexpr std::string_view kMedia =
        " vantarel-media: http://vantarel-media.localhost vantarel-source: http://vantarel-source.localhost";
    std::string scripts = "'self'";
    for (const PackedAsset& asset : table) {
        if (!is_script(asset.path)) continue;
        // The browser compares this hash with the script it receives, so the digest must be that
        // of the decompressed bytes. The single quotes are part of the policy syntax.
        scripts += " 'sha256-";
        scripts += asset.sha256_base64;
        scripts += "'";
    }
    std::string policy;
    policy += "default-src 'self'; ";
    policy += "base-uri 'self'; ";
    policy += "object-src 'self'" + std::string(kMedia) + "; ";
    // The video player's origin comes from the interface's host list (frontend/src/room/videoHosts.json).
    policy += "frame-src " VANTAREL_VIDEO_EMBEDDING_ORIGIN "; ";
    policy += "frame-ancestors 'none'; ";
    policy += "script-src " + scripts + "; ";
    policy += "worker-src 'self'; ";
    policy += "style-src 'self' 'unsafe-inline'; ";
    policy += "img-src 'self' data:" + std::string(kMedia) + "; ";
    policy += "media-src 'self'" + std::string(kMedia) + "; ";
    policy += "font-src 'self'; ";
    // pdf.js fetches the ranges of an internet world's PDF from the media scheme.
    policy += "connect-src 'self' ipc: http://ipc.localhost" + std::string(kMedia);
    return policy;
}

std::string content_security_policy() { return content_security_policy_for(embedded_asset_table()); }

}  // namespace vantarel::shell
