/*
 * Answers a request for chunks of an open session by copying what it needs out of the session,
 * working on the copies and writing the result back at the end. The chunk lock is held for the
 * whole call, while the session itself is only accessed in short reads and one write, so fetching
 * does not block it. Without a package document the view is cut directly from the session's
 * record. Otherwise the documents are fetched and merged, the copied content tables are pruned and
 * filled, and the session is written after the view exists.
 */
#include "internet/chunk_loading.hpp"

#include <algorithm>
#include <unordered_set>

#include "internet/chunk_view.hpp"
#include "internet/source_catalogue.hpp"
#include "internet/source_trees.hpp"
#include "internet/world_chunks.hpp"
#include "package/package_integrity.hpp"

namespace vantarel::internet {
namespace fs = std::filesystem;
using namespace records::world;

namespace {

// Copies taken out of the session, so that the fetches can use them after the read has ended.
struct ChunkRequest {
    std::vector<SpatialChunkBlueprint> chosen;
    std::optional<WorldPackageManifest> package_document;
    std::optional<url::Url> source_url;
};

records::InternetWorldChunksDto answer_of(std::string_view session_id, const std::vector<std::string>& chunk_ids,
                                          records::InternetWorldSessionDto view) {
    return {std::string(session_id), chunk_ids, std::move(view.boxes), std::move(view.floor_plan),
            std::move(view.sources)};
}

// What the content tables become for the new chunks, built on a copy without the session lock.
struct NextContent {
    SessionContentTables tables;
    fs::path package_folder;
    PosterAssetTable poster_assets;
    records::BoxDto return_portal;
    // Shared ownership keeps the object alive while the cataloguing uses it through a plain
    // pointer outside the session read.
    std::shared_ptr<const WrittenFiles> written_files;
};

}  // namespace

Result<records::InternetWorldChunksDto> load_internet_world_chunks(InternetWorldService& service,
                                                                   const HttpsClient* client,
                                                                   std::string_view session_id,
                                                                   const std::vector<std::string>& chunk_ids) {
    if (chunk_ids.empty() || chunk_ids.size() > kMaxChunksPerLoad) return fail(ErrorKind::InvalidInternetWorldContent);
    // Blocks until earlier loads are done and is held until return. The tables are copied, changed
    // and written back in separate steps, so two overlapping loads would overwrite each other's
    // result.
    const storage::WriteGateHold turn = service.chunk_lock()->acquire().get();

    const ChunkRequest request =
        VANTAREL_TRY(service.read_session(session_id, [&](const InternetWorldSession& session) -> Result<ChunkRequest> {
            ChunkRequest out;
            std::unordered_set<std::string_view> seen;
            for (const std::string& id : chunk_ids) {
                const auto chunk = session.chunks.find(id);
                // One unknown or repeated id refuses the whole request: for a, b, a the third
                // insert reports that the id is already there.
                if (!seen.insert(id).second || chunk == session.chunks.end())
                    return fail(ErrorKind::InvalidInternetWorldContent);
                out.chosen.push_back(chunk->second);
            }
            out.package_document = session.package_document;
            out.source_url = session.source_url;
            return out;
        }));

    if (!request.package_document) {
        return service.read_session(session_id, [&](const InternetWorldSession& session) {
            return answer_of(session_id, chunk_ids, build_chunk_view(session.record, request.chosen, true));
        });
    }

    if (!request.source_url) return fail(ErrorKind::InternetWorldSessionExpired);
    const WorldPackageManifest& document = *request.package_document;
    const auto integrity = package::verify_world_package_integrity(document);
    if (!integrity) return fail(ErrorKind::InvalidInternetWorldContent);
    IntegrityFilesByUri by_uri;
    // The map holds pointers to the entries of the integrity result, which therefore has to stay
    // alive until the last fetch.
    for (const auto& file : *integrity) by_uri.emplace(file.uri, &file);
    ChunkDocuments documents;
    for (const SpatialChunkBlueprint& chunk : request.chosen) {
        // A chunk without an address has nothing to fetch and gets no entry in the documents. That
        // is also why a null client is refused only when a chunk does need fetching.
        if (!chunk.uri) continue;
        if (!client) return fail(ErrorKind::InternetWorldNetwork);
        documents.emplace(chunk.id, VANTAREL_TRY(fetch_chunk_document(*client, service.fetch_cache(),
                                                                      *request.source_url, document, chunk, by_uri)));
    }
    const WorldPackageManifest content = VANTAREL_TRY(merge_world_chunks(document, request.chosen, documents));

    // Read only after the fetches, so the copy starts from the session's present tables and not
    // from those before the network work.
    NextContent next =
        VANTAREL_TRY(service.read_session(session_id, [&](const InternetWorldSession& session) -> Result<NextContent> {
            const auto& boxes = session.view.boxes;
            const auto portal = std::find_if(boxes.begin(), boxes.end(), [&](const records::BoxDto& box) {
                return box.id == session.view.return_portal_id;
            });
            if (portal == boxes.end()) return fail(ErrorKind::InvalidInternetWorldContent);
            // Initialising the tables from the session copies only its SessionContentTables part.
            return NextContent{session, session.session_folder.path() / kPackageFolderName, session.poster_assets,
                               *portal, session.written_files};
        }));
    prune_session_source_trees(content, next.tables);
    // The cataloguing takes a cancel flag, but this load offers no way to cancel, so the flag
    // stays false.
    const std::atomic<bool> never_cancelled{false};
    auto sources = VANTAREL_TRY(
        catalogue_chunk_sources(content, next.package_folder, next.tables, never_cancelled, next.written_files.get()));
    records::InternetWorldSessionDto view =
        VANTAREL_TRY(apply_online_restrictions(content, std::string(session_id), request.source_url->href(),
                                               object_ids_of(content.world), std::move(sources), next.poster_assets));
    // The return portal stays where the session placed it when it opened.
    std::erase_if(view.boxes, [&](const records::BoxDto& box) { return box.id == view.return_portal_id; });
    view.boxes.push_back(next.return_portal);
    // The portal was appended at the end, so the boxes are put in identifier order again.
    std::sort(view.boxes.begin(), view.boxes.end(),
              [](const records::BoxDto& a, const records::BoxDto& b) { return a.id < b.id; });

    VANTAREL_TRY(service.write_session(session_id, [&](InternetWorldSession& session) {
        // Assigning through the base part replaces the content tables and leaves the session's
        // other members alone. Every earlier failure returns before this point, with the session
        // unchanged.
        static_cast<SessionContentTables&>(session) = std::move(next.tables);
        session.loaded_chunk_ids = chunk_ids;
        return true;
    }));
    return answer_of(session_id, chunk_ids, std::move(view));
}

}  // namespace vantarel::internet
