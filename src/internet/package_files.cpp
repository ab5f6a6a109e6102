/*
 * Turns a file reference from a package manifest into verified bytes or a parsed chunk document. A
 * chunk's manifest entry is first compared with the integrity table, then its relative URI becomes
 * an absolute https address, and the bytes come from the shared cache or a download. Both routes
 * pass the same length and digest comparison before anything is parsed. Callers must not hold the
 * cache lock, because the fetch takes it itself.
 */
#include "internet/package_files.hpp"

#include <utility>
#include <vector>

#include "internet/chunk_documents.hpp"
#include "package/package_paths.hpp"
#include "url/internet_world_url.hpp"
#include "util/sha.hpp"

namespace vantarel::internet {
namespace {

// The cheap length comparison comes first, so a body of the wrong size is never hashed.
bool matches_listing(const std::vector<std::uint8_t>& bytes, std::uint64_t length, std::string_view sha256) {
    return bytes.size() == length && util::sha256_hex(util::ByteView(bytes)) == sha256;
}

}  // namespace

Result<url::Url> resolve_package_relative_url(const url::Url& package_url, std::string_view relative) {
    // Checked on the raw text, because resolving can fold dot segments away; only a failure
    // matters here, the returned value is dropped.
    VANTAREL_TRY(package::normalize_archive_path(relative));
    auto resolved = url::parse(relative, &package_url);
    if (!resolved) return fail(ErrorKind::InvalidInternetWorldContent);
    const auto checked = url::check_public_https_url(resolved->href());
    if (!checked) return fail(ErrorKind::InvalidInternetWorldUrl);
    // Parsing the checked text again makes the returned address the one that passed the check.
    auto parsed = url::parse(*checked);
    if (!parsed) return fail(ErrorKind::InvalidInternetWorldUrl);
    return std::move(*parsed);
}

Result<SharedBytes> fetch_package_file(const HttpsClient& client, FetchCache& cache, const url::Url& url,
                                       std::string_view sha256, std::string_view media_type, std::uint64_t size_bytes) {
    std::optional<CachedBody> cached;
    {
        // The lock covers only the lookup, so hashing a large body does not block other users of
        // the cache.
        std::lock_guard hold(cache.lock);
        cached = cache.cache.get_body(sha256);
    }
    // A hit counts only once it is verified again; one that fails is dropped and fetched afresh.
    if (cached) {
        if (cached->bytes && matches_listing(*cached->bytes, size_bytes, sha256) && cached->length == size_bytes)
            return std::move(cached->bytes);
        std::lock_guard hold(cache.lock);
        cache.cache.remove_body(sha256);
    }

    auto outcome = VANTAREL_TRY(
        client.fetch_public_resource(FetchRequest{url, std::string(media_type), size_bytes, std::nullopt}));
    auto* fetched = std::get_if<Fetched>(&outcome);
    if (!fetched) return fail(ErrorKind::InternetWorldNetwork);
    if (!matches_listing(fetched->body, size_bytes, sha256)) return fail(ErrorKind::InvalidInternetWorldContent);
    // A prefix match lets parameters through: "text/plain; charset=utf-8" passes for a listed
    // "text/plain". The default content type is accepted for every listing.
    if (!fetched->content_type.starts_with(media_type) && !fetched->content_type.starts_with(kDefaultContentType))
        return fail(ErrorKind::InvalidInternetWorldContent);

    // The body is moved into one immutable buffer that the caller and the cache share, so
    // `fetched->body` must not be read after this.
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(fetched->body));
    std::lock_guard hold(cache.lock);
    cache.cache.insert_body(sha256, shared, size_bytes);
    return SharedBytes(std::move(shared));
}

Result<records::world::WorldChunkDocument> fetch_chunk_document(const HttpsClient& client, FetchCache& cache,
                                                                const url::Url& package_url,
                                                                const records::world::WorldPackageManifest& manifest,
                                                                const records::world::SpatialChunkBlueprint& chunk,
                                                                const IntegrityFilesByUri& integrity) {
    const auto invalid = [] { return fail(ErrorKind::InvalidInternetWorldContent); };
    if (!chunk.uri) return invalid();
    const auto entry = integrity.find(*chunk.uri);
    if (entry == integrity.end() || !entry->second) return invalid();
    const auto& listed = *entry->second;
    if (listed.media_type != records::world::kChunkDocumentMediaType) return invalid();
    // These fields are optional in the manifest but required here: a chunk without one is refused
    // even when the integrity entry has it.
    if (!chunk.media_type || *chunk.media_type != listed.media_type) return invalid();
    if (!chunk.size_bytes || *chunk.size_bytes != listed.size_bytes) return invalid();
    if (!chunk.sha256 || *chunk.sha256 != listed.sha256) return invalid();

    const auto address = VANTAREL_TRY(resolve_package_relative_url(package_url, *chunk.uri));
    const SharedBytes bytes = VANTAREL_TRY(fetch_package_file(
        client, cache, address, listed.sha256, records::world::kChunkDocumentMediaType, listed.size_bytes));
    auto document = records::world::WorldChunkDocument::from_json_bytes(util::as_text(util::ByteView(*bytes)));
    if (!document) return invalid();
    // The digest proves only that the bytes are the listed ones; whether their content fits this
    // manifest and chunk is decided here.
    VANTAREL_TRY(validate_world_chunk_document(manifest, chunk, *document));
    return std::move(*document);
}

}  // namespace vantarel::internet
