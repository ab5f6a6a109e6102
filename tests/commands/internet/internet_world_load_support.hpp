#pragma once
// Sites for internet-world loads, served by the HTTPS test server: a published world document with its
// files, the same world as a package archive, and a world of three chunks side by side, each with a box
// showing a file of its own. The program's client reaches only the test server; page conversions are
// recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "commands/internet/refusing_remover.hpp"
#include "internet/internet_sessions.hpp"
#include "package/chunk_anchors.hpp"
#include "package/package_archives.hpp"
#include "package/spatial_chunks.hpp"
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

// Builds the site ChunkedSite describes, its manifest sealed.
ChunkedSite chunked_site();

class InternetLoadTest : public CommandTest {
protected:
    InternetLoadTest();
    ~InternetLoadTest() override;

    // A converted page: a room of its own without boxes, written into the load's folder.
    Result<internet::InternetWorldSession> convert(const internet::WebsitePageRequest& request);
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
                 const std::map<std::string, std::string>& files);
    void publish_archive(const std::string& path, const std::string& bytes) {
        server.route(path, answer_with(http_answer(200, bytes, "Content-Type: application/zip\r\n")));
    }

    // A folder whose removal fails, as while a file in it is held open.
    void hold_open(fs::path folder) { refusing.hold_open(std::move(folder)); }

    // Where the loads' folders stand.
    fs::path session_root() const { return data.path() / internet::kInternetSessionsFolder; }
    std::size_t session_folders() const;
    fs::path open_folder(std::string_view id);
    static std::string text_of(const json::Value& value, std::string_view key) {
        const json::Value* found = value.find(key);
        return found && found->is_string() ? std::string(found->as_string()) : std::string();
    }
    // The text content of a session file, through the content command.
    std::string content_text(const std::string& session, const std::string& object, const std::string& entry);

    TempDir data;
    std::shared_ptr<ScriptedResolver> resolver = std::make_shared<ScriptedResolver>();
    HttpsTestServer server;
    std::shared_ptr<internet::InternetWorldService> service;
    std::shared_ptr<SessionLog> sessions;
    RefusingRemover refusing;
    std::mutex conversions_lock;
    std::vector<std::string> conversions;
};

}  // namespace vantarel::testing
