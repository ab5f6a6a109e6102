#pragma once
// Files that a published world's package document lists beside it (artwork, source content, chunk
// documents), fetched through the HTTP cache: a cached copy is used only after its length and digest
// are checked again, a download only when its size, digest and served media type are exactly the
// listed ones; verified bytes are kept under their digest.

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "internet/http_cache.hpp"
#include "internet/https_client.hpp"
#include "records/package/integrity.hpp"
#include "records/world/chunk.hpp"
#include "records/world/manifest.hpp"
#include "url/url.hpp"

namespace vantarel::internet {

// The cache and the one lock its callers hold around each cache operation, never across a download.
struct FetchCache {
    std::mutex lock;
    HttpCache cache;
};

// A package-relative address resolved against the package document's address: the text must be a
// safe archive path (its error), resolve as a reference (InvalidInternetWorldContent) and give a
// public https address (InvalidInternetWorldUrl).
Result<url::Url> resolve_package_relative_url(const url::Url& package_url, std::string_view relative);

Result<SharedBytes> fetch_package_file(const HttpsClient& client, FetchCache& cache, const url::Url& url,
                                       std::string_view sha256, std::string_view media_type, std::uint64_t size_bytes);

using IntegrityFilesByUri = std::map<std::string, const records::package::IntegrityFileBlueprint*, std::less<>>;

Result<records::world::WorldChunkDocument> fetch_chunk_document(const HttpsClient& client, FetchCache& cache,
                                                                const url::Url& package_url,
                                                                const records::world::WorldPackageManifest& manifest,
                                                                const records::world::SpatialChunkBlueprint& chunk,
                                                                const IntegrityFilesByUri& integrity);

}  // namespace vantarel::internet
