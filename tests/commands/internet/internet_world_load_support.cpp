// The bodies of internet_world_load_support.hpp, compiled once for the program's test files.

#include "commands/internet/internet_world_load_support.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantarel::testing {

// Builds the test worlds, serves them from the test server and gives the load tests a fixture
// wired to a real session service. The three-chunk site is put together in a fixed order: chunks
// are computed from the complete world, the last object then moves into a separate document, and
// the file list is sorted before the manifest is sealed. The fixture puts the service into the
// command states and replaces page conversion with a recorder. Loads may run on other threads, so
// the record has its own lock, and teardown waits for the service's transition lock.
ChunkedSite chunked_site() {
    using namespace records::world;
    ChunkedSite site;
    WorldPackageManifest m = package::testing::valid_envelope(5);
    m.content_mode = records::package::PackageContentMode::WithSources;
    auto& w = m.world;
    w.grid_width = 96;
    for (std::string* color : {&w.ceiling_color, &w.floor_color, &w.boundary_north_color, &w.boundary_south_color,
                               &w.boundary_west_color, &w.boundary_east_color})
        *color = "#FFFFFF";
    // The poster list is present but empty, which an optional keeps distinct from a list that was
    // never set.
    w.poster_assets = std::vector<PosterAssetBlueprint>{};
    m.integrity.emplace();
    m.integrity->algorithm = "sha256";
    m.integrity->canonicalization = "JCS-RFC8785";
    const char* sources[] = {"8a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "8a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4e",
                             "8a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4f"};
    const char* objects[] = {"9b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e", "9b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5f",
                             "9b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d60"};
    for (int i = 0; i < 3; ++i) {
        const std::string uri = "content/" + std::to_string(i) + ".txt";
        const std::string text = "chunk " + std::to_string(i);
        SourceBlueprint source;
        source.key = sources[i];
        source.display_name = std::to_string(i) + ".txt";
        source.kind = records::SourceKind::File;
        source.uri = uri;
        source.availability = SourceAvailability::Included;
        w.sources.push_back(source);
        SourceObjectBlueprint object;
        object.key = objects[i];
        object.source_key = sources[i];
        object.name = source.display_name;
        object.color = "#112233";
        // With chunks 32 cells wide the boxes stand at x = 5, 37 and 69, one in each third of the
        // 96-cell grid.
        object.grid_x = 5 + 32 * i;
        object.grid_z = 5;
        w.objects.push_back(object);
        m.integrity->files.push_back({uri, "text/plain", text.size(), util::sha256_hex(text)});
        site.object_keys.push_back(objects[i]);
        site.files.push_back(text);
    }
    // This needs all three objects still in the world; building after the last one is taken out
    // would leave its chunk without the box.
    auto chunks = package::build_spatial_chunks(*w.id, package::SpatialEntities::of(w));
    if (!chunks) throw std::runtime_error("chunks");
    w.spatial_chunks = std::move(*chunks);
    for (const auto& chunk : *w.spatial_chunks) site.chunk_ids.push_back(chunk.id);
    // The reference stays valid because the chunk vector is not resized after this point.
    SpatialChunkBlueprint& last = w.spatial_chunks->back();
    WorldChunkDocument document;
    document.format = "vantarel.world-chunk";
    document.format_version = m.format_version;
    document.world_id = *w.id;
    document.room_id = *w.room_id;
    document.chunk_id = last.id;
    // The object is copied before it is popped, so it ends up in the chunk document alone, while
    // its source stays in the manifest.
    document.objects.push_back(w.objects.back());
    w.objects.pop_back();
    // Name, size and digest below are all taken from these bytes, so the document must not change
    // after this line.
    site.chunk_document = document.canonical_bytes();
    site.chunk_document_uri = "chunks/sha256-" + util::sha256_hex(site.chunk_document) + ".json";
    last.uri = site.chunk_document_uri;
    last.media_type = std::string(kChunkDocumentMediaType);
    last.size_bytes = site.chunk_document.size();
    last.sha256 = util::sha256_hex(site.chunk_document);
    m.integrity->files.push_back({site.chunk_document_uri, std::string(kChunkDocumentMediaType),
                                  site.chunk_document.size(), util::sha256_hex(site.chunk_document)});
    // The chunk document was appended last but sorts first, since "chunks/" comes before
    // "content/". Sealing follows, so it covers the final order.
    std::sort(m.integrity->files.begin(), m.integrity->files.end(),
              [](const auto& a, const auto& b) { return a.uri < b.uri; });
    package::testing::seal(m);
    site.manifest = std::move(m);
    return site;
}

InternetLoadTest::InternetLoadTest() {
    // The service gets the refusing remover, through which hold_open() makes the removal of a
    // chosen folder fail.
    service = internet::prepare_internet_session_root(data.path(), states.local_access,
                                                      internet::MediaSite{kLoadMediaBase, ""}, refusing.remover());
    states.remote_world = service;
    states.https = std::make_shared<internet::HttpsClient>(test_client_options(resolver));
    sessions = record_sessions(states);
    internet::InternetLoadSettings settings;
    settings.convert_website_page = [this](const internet::WebsitePageRequest& request) { return convert(request); };
    service->set_load_settings(std::move(settings));
}

// Such a step can still call convert() or the remover, which use members of this fixture, so the
// wait has to end before those members are destroyed.
InternetLoadTest::~InternetLoadTest() {
    // A step abandoned by a test keeps the transition lock until it has stopped.
    (void)service->transition_lock()->acquire().get();
}

Result<internet::InternetWorldSession> InternetLoadTest::convert(const internet::WebsitePageRequest& request) {
    {
        // The lock covers only the record, which converted() copies under the same lock from the
        // test's thread.
        std::lock_guard hold(conversions_lock);
        conversions.push_back(request.address + " -> " + request.page_url.href());
    }
    internet::InternetWorldSession session;
    session.session_id = util::Uuid::new_v7().to_string();
    session.package_role = std::string(internet::kWebsiteFallbackRole);
    session.page_url = request.page_url.href();
    session.view.session_id = session.session_id;
    session.view.profile = "website_fallback";
    session.view.source_url = request.page_url.href();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // session is returned.
    std::ofstream(request.session_folder / "generated-world.json") << "{}";
    return session;
}

// The folder must end in a slash, because names are appended directly: "/w/" gives
// "/w/world.json". What is served is the entries of `files`; the integrity list only supplies
// their media types, and an unlisted file goes out as plain text.
void InternetLoadTest::publish(const std::string& folder, const WorldPackageManifest& manifest,
                               const std::map<std::string, std::string>& files) {
    server.route(folder + "world.json", answer_with(http_answer(200, manifest.to_pretty_json(), kWorldType)));
    for (const auto& [uri, bytes] : files) {
        std::string type = "text/plain";
        if (manifest.integrity)
            for (const auto& listed : manifest.integrity->files)
                if (listed.uri == uri) type = listed.media_type;
        server.route(folder + uri, answer_with(http_answer(200, bytes, "Content-Type: " + type + "\r\n")));
    }
}

std::size_t InternetLoadTest::session_folders() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(session_root()), {}));
}

// When the service gives no value for the identifier the result is an empty path, which does not
// exist on disk.
fs::path InternetLoadTest::open_folder(std::string_view id) {
    return service->read_session(id, [](const internet::InternetWorldSession& s) { return s.session_folder.path(); })
        .value_or(fs::path());
}

// The identifiers are placed in the JSON unescaped, so they must hold no quotes or backslashes. An
// answer without a string `text` gives an empty string.
std::string InternetLoadTest::content_text(const std::string& session, const std::string& object,
                                           const std::string& entry) {
    auto answer = ok("get_internet_content", R"({"sessionId":")" + session + R"(","objectId":")" + object +
                                                 R"(","entryId":")" + entry + R"("})");
    return text_of(answer.root(), "text");
}

}  // namespace vantarel::testing
