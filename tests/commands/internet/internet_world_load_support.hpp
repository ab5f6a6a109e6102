#pragma once
// Sites for internet-world loads, served by the HTTPS test server: a published world document with its
// files, the same world as a package archive, and a world of three chunks side by side, each with a box
// showing a file of its own. The program's client reaches only the test server; page conversions are
// recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "internet/internet_sessions.hpp"
#include "package/chunk_anchors.hpp"
#include "package/package_archives.hpp"
#include "package/spatial_chunks.hpp"
#include "storage/package_import/import_cleanup.hpp"
#include "support/command_test_support.hpp"
#include "support/https_test_client.hpp"
#include "support/session_registries.hpp"
#include "support/temp_dir.hpp"
#include "util/uuid.hpp"

namespace vantarel::testing {

namespace fs = std::filesystem;
using records::world::WorldPackageManifest;

inline constexpr const char* kLoadMediaBase = "http://vantarel-media.localhost:4321/";
inline constexpr const char* kWorldType = "Content-Type: application/vnd.vantarel.world+json\r\n";

inline const std::string kLoadCancelled = "The internet-world transition was cancelled.";
inline const std::string kLoadNetwork = "Vantarel could not securely download this internet world.";
inline const std::string kLoadInvalidContent =
    "This internet-world content item is invalid or no longer belongs to the active object.";
inline const std::string kLoadExpired = "This temporary internet-world session is no longer active.";
inline const std::string kLoadTooLarge = "This world package exceeds Vantarel's safe content limits.";

// Three chunks of 32 x 32 cells in a row; chunk i holds box i showing the file content/<i>.txt. The
// last chunk's entities stand in a chunk document of their own.
struct ChunkedSite {
    WorldPackageManifest manifest;
    std::string chunk_document_uri;
    std::string chunk_document;
    std::vector<std::string> chunk_ids;
    std::vector<std::string> object_keys;
    std::vector<std::string> files;
};

inline ChunkedSite chunked_site() {
    using namespace records::world;
    ChunkedSite site;
    WorldPackageManifest m = package::testing::valid_envelope(5);
    m.content_mode = records::package::PackageContentMode::WithSources;
    auto& w = m.world;
    w.grid_width = 96;
    for (std::string* color : {&w.ceiling_color, &w.floor_color, &w.boundary_north_color, &w.boundary_south_color,
                               &w.boundary_west_color, &w.boundary_east_color})
        *color = "#FFFFFF";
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
        object.grid_x = 5 + 32 * i;
        object.grid_z = 5;
        w.objects.push_back(object);
        m.integrity->files.push_back({uri, "text/plain", text.size(), util::sha256_hex(text)});
        site.object_keys.push_back(objects[i]);
        site.files.push_back(text);
    }
    auto chunks = package::build_spatial_chunks(*w.id, package::SpatialEntities::of(w));
    if (!chunks) throw std::runtime_error("chunks");
    w.spatial_chunks = std::move(*chunks);
    for (const auto& chunk : *w.spatial_chunks) site.chunk_ids.push_back(chunk.id);
    SpatialChunkBlueprint& last = w.spatial_chunks->back();
    WorldChunkDocument document;
    document.format = "vantarel.world-chunk";
    document.format_version = m.format_version;
    document.world_id = *w.id;
    document.room_id = *w.room_id;
    document.chunk_id = last.id;
    document.objects.push_back(w.objects.back());
    w.objects.pop_back();
    site.chunk_document = document.canonical_bytes();
    site.chunk_document_uri = "chunks/sha256-" + util::sha256_hex(site.chunk_document) + ".json";
    last.uri = site.chunk_document_uri;
    last.media_type = std::string(kChunkDocumentMediaType);
    last.size_bytes = site.chunk_document.size();
    last.sha256 = util::sha256_hex(site.chunk_document);
    m.integrity->files.push_back({site.chunk_document_uri, std::string(kChunkDocumentMediaType),
                                  site.chunk_document.size(), util::sha256_hex(site.chunk_document)});
    std::sort(m.integrity->files.begin(), m.integrity->files.end(),
              [](const auto& a, const auto& b) { return a.uri < b.uri; });
    package::testing::seal(m);
    site.manifest = std::move(m);
    return site;
}

class InternetLoadTest : public CommandTest {
protected:
    InternetLoadTest() {
        service = internet::prepare_internet_session_root(
            data.path(), states.local_access, internet::MediaSite{kLoadMediaBase, ""}, [this](const fs::path& p) {
                std::lock_guard hold(held_lock);
                return p == held_folder ? EBUSY : storage::remove_tree(p);
            });
        states.remote_world = service;
        states.https = std::make_shared<internet::HttpsClient>(test_client_options(resolver));
        sessions = record_sessions(states);
        internet::InternetLoadSettings settings;
        settings.convert_website_page = [this](const internet::WebsitePageRequest& request) {
            return convert(request);
        };
        service->set_load_settings(std::move(settings));
    }
    ~InternetLoadTest() override {
        // A step abandoned by a test keeps the transition lock until it has stopped.
        (void)service->transition_lock()->acquire().get();
    }

    // A converted page: a room of its own without boxes, written into the load's folder.
    Result<internet::InternetWorldSession> convert(const internet::WebsitePageRequest& request) {
        {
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
        std::ofstream(request.session_folder / "generated-world.json") << "{}";
        return session;
    }
    std::vector<std::string> converted() {
        std::lock_guard hold(conversions_lock);
        return conversions;
    }

    std::string site(std::string_view path) const { return server.url("site.test", path); }
    static std::string load_args(std::string_view url, std::string_view request = {}) {
        const std::string id = request.empty() ? util::Uuid::new_v7().to_string() : std::string(request);
        return R"({"requestId":")" + id + R"(","url":")" + std::string(url) + R"("})";
    }
    // The session view of a load that must succeed.
    json::Document load(std::string_view url) { return ok("load_internet_world", load_args(url)); }
    std::string load_error(std::string_view url) { return error_message("load_internet_world", load_args(url)); }

    // Serves `manifest` as world.json below `folder` with every file its integrity list names.
    void publish(const std::string& folder, const WorldPackageManifest& manifest,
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
    void publish_archive(const std::string& path, const std::string& bytes) {
        server.route(path, answer_with(http_answer(200, bytes, "Content-Type: application/zip\r\n")));
    }

    // A folder whose removal fails, as while a file in it is held open (CI runs as root, so no mode
    // could make it fail).
    void hold_open(fs::path folder) {
        std::lock_guard hold(held_lock);
        held_folder = std::move(folder);
    }

    std::size_t session_folders() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(service->session_root()), {}));
    }
    fs::path open_folder(std::string_view id) {
        return service
            ->read_session(id, [](const internet::InternetWorldSession& s) { return s.session_folder.path(); })
            .value_or(fs::path());
    }
    static std::string text_of(const json::Value& value, std::string_view key) {
        const json::Value* found = value.find(key);
        return found && found->is_string() ? std::string(found->as_string()) : std::string();
    }
    // The text content of a session file, through the content command.
    std::string content_text(const std::string& session, const std::string& object, const std::string& entry) {
        auto answer = ok("get_internet_content", R"({"sessionId":")" + session + R"(","objectId":")" + object +
                                                     R"(","entryId":")" + entry + R"("})");
        return text_of(answer.root(), "text");
    }

    TempDir data;
    std::shared_ptr<ScriptedResolver> resolver = std::make_shared<ScriptedResolver>();
    HttpsTestServer server;
    std::shared_ptr<internet::InternetWorldService> service;
    std::shared_ptr<SessionLog> sessions;
    std::mutex held_lock;
    fs::path held_folder;
    std::mutex conversions_lock;
    std::vector<std::string> conversions;
};

}  // namespace vantarel::testing
