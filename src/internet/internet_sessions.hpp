#pragma once
// The internet-world service: the one open internet session and its folder, the registration and
// cancellation of a running load, the exclusive hold of the local-access gate while an internet world
// is shown, and the HTTP cache. Built once at start-up, which also clears the session folders that
// earlier runs left behind.
//
// Session folders live in a private folder of the local data directory (never the shared /tmp), carry a
// marker file and are removed without following links.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "error/result.hpp"
#include "internet/online_restrictions.hpp"
#include "internet/package_files.hpp"
#include "internet/remote_world.hpp"
#include "internet/session_files.hpp"
#include "platform/scheme_messages.hpp"
#include "records/commands/media_records.hpp"
#include "storage/database/database.hpp"
#include "url/url.hpp"
#include "util/local_access_gate.hpp"
#include "util/uuid.hpp"

namespace vantarel::internet {

inline constexpr const char* kInternetSessionsFolder = "internet-sessions";
inline constexpr std::string_view kInternetSessionPrefix = "vantarel-internet-";
inline constexpr std::string_view kInternetSessionMarkerName = ".vantarel-internet-session";
inline constexpr std::string_view kInternetSessionMarker = "vantarel-internet-session-v1\n";
inline constexpr std::int64_t kInternetSessionMaxAgeSeconds = 86400;
inline constexpr std::string_view kWebsiteFallbackRole = "website_fallback";
inline constexpr std::size_t kMaxEarlyCancellations = 64;
inline constexpr std::size_t kFolderPageEntries = 24;
inline constexpr std::uint64_t kMaxTextContentBytes = 1'048'576;
inline constexpr std::string_view kWebsiteSourceName = "generated-world.json";
inline constexpr std::string_view kWebsiteWorldName = "generated-website-world.vantarel";

// Removes a folder tree without following links: 0 or the errno of the first failure. The service
// uses the storage module's removal; tests put a failing one in its place.
using FolderRemover = std::function<int(const std::filesystem::path&)>;

// A session folder owned by whoever holds this: dropping it removes the folder and everything in it,
// ignoring failures.
class SessionFolder {
public:
    SessionFolder() = default;
    SessionFolder(std::filesystem::path path, std::shared_ptr<const FolderRemover> remover)
        : path_(std::move(path)), remover_(std::move(remover)) {}
    SessionFolder(SessionFolder&& other) noexcept
        : path_(std::exchange(other.path_, {})), remover_(std::move(other.remover_)) {}
    SessionFolder& operator=(SessionFolder&& other) noexcept;
    SessionFolder(const SessionFolder&) = delete;
    SessionFolder& operator=(const SessionFolder&) = delete;
    ~SessionFolder() { (void)remove(); }

    const std::filesystem::path& path() const { return path_; }
    // Removes the folder now; false (the folder still owned) when something could not be removed.
    bool remove();

private:
    std::filesystem::path path_;
    std::shared_ptr<const FolderRemover> remover_;
};

// One browsable folder or file of an object (box) of the open session.
struct InternetSessionEntry {
    std::string id;
    std::string object_id;
    std::string name;
    std::string mime_type;
    std::optional<std::string> parent_id;  // absent at an object's root
    std::optional<std::filesystem::path> local_file;
    std::uint64_t size_bytes = 0;
    bool is_file = false;
    records::InternetContentKind content_kind = records::InternetContentKind::Download;
};

// What a session knows of its objects' content: every browsable folder and file, each folder's children
// in name order, the root of each package source's tree and the root each object opens. Copied whole
// when a chunk load builds the next tables aside.
struct SessionContentTables {
    std::unordered_map<std::string, InternetSessionEntry> entries;
    std::unordered_map<std::string, std::vector<std::string>> children;
    std::unordered_map<std::string, std::string> source_roots;  // package source key → root entry id
    std::unordered_map<std::string, std::string> object_roots;
};

struct InternetWorldSession : SessionContentTables {
    std::string session_id;
    std::string package_role;
    std::optional<std::string> page_url;
    std::optional<std::filesystem::path> website_source_file;
    std::uint64_t website_source_size = 0;
    std::optional<std::filesystem::path> website_world_file;
    std::uint64_t website_world_size = 0;
    SessionFolder session_folder;
    // What the load answered, and the whole world's record that chunk loads of a session without package
    // document cut their views from.
    records::InternetWorldSessionDto view;
    records::InternetWorldSessionDto record;
    // A world published as a document: the document as fetched (chunk loads merge from it again) and the
    // address it came from, the base of its files.
    std::optional<records::world::WorldPackageManifest> package_document;
    std::optional<url::Url> source_url;
    std::unordered_map<std::string, records::world::SpatialChunkBlueprint> chunks;
    std::vector<std::string> loaded_chunk_ids;
    PosterAssetTable poster_assets;
    // The files the session wrote into its package folder, whose classifications its chunk loads reuse.
    std::shared_ptr<const WrittenFiles> written_files;
};

inline constexpr std::chrono::milliseconds kLoadStepLimit{180'000};

// What the conversion of a public page into a room is given.
struct WebsitePageRequest {
    std::string address;  // the normalized address as requested
    url::Url page_url;
    std::filesystem::path session_folder;
    std::shared_ptr<std::atomic<bool>> cancel;
};
// The conversion of a page (direct page loads and the fallback of a missing "index.vantarel"): a
// session built in the given folder, without the folder itself, which the load keeps owning until it
// installs the session.
using WebsitePageConversion = std::function<Result<InternetWorldSession>(const WebsitePageRequest&)>;

// The conversion of a program that cannot convert pages yet: InternetWorldNetwork.
Result<InternetWorldSession> convert_no_website_page(const WebsitePageRequest& request);

// What the program's set-up chooses for every load: the page conversion and the limit of the page
// conversions and the package download.
struct InternetLoadSettings {
    WebsitePageConversion convert_website_page = convert_no_website_page;
    std::chrono::milliseconds step_limit = kLoadStepLimit;
};

// The entry `entry_id` of object `object_id`: the object must have a browsable root and the entry must
// be the root or lie below it (a box that shares another box's source tree reaches that tree's root
// through the object's own root entry). InvalidInternetWorldContent otherwise.
Result<const InternetSessionEntry*> find_session_entry(const InternetWorldSession& session, std::string_view object_id,
                                                       std::string_view entry_id);

template <class T>
struct AsResult {
    using type = Result<T>;
};
template <class T>
struct AsResult<Result<T>> {
    using type = Result<T>;
};

// Where this host's page reaches the `vantarel-media` scheme (its base address, ending in "/"), and the
// page's own origin, the only one the answers let read them (empty: none).
struct MediaSite {
    std::string media_base = "http://vantarel-media.localhost/";
    std::string app_origin;
};

// What a registered load holds: its cancellation flag and the receiving end of its one-shot signal.
struct LoadTicket {
    std::shared_ptr<std::atomic<bool>> cancel_flag;
    std::shared_future<void> cancel_signal;
};

class InternetWorldService final : public RemoteWorldService,
                                   public std::enable_shared_from_this<InternetWorldService> {
public:
    InternetWorldService(std::shared_ptr<util::LocalAccessGate> gate, std::filesystem::path session_root,
                         MediaSite site, FolderRemover remover = {});

    std::uint64_t loads_in_progress() const override { return loads_.load(); }
    InternetSessionSlot session_slot() const override;
    Result<std::string> website_page_address(std::string_view session_id) const override;
    Result<void> cancel_internet_load(std::string_view request_id) override;
    Result<void> close_internet_session(std::string_view session_id) override;
    Result<records::FolderViewDto> internet_folder_view_page(std::string_view session_id, std::string_view object_id,
                                                             std::string_view folder_id,
                                                             std::uint32_t page) const override;
    Result<records::InternetContentDto> internet_content_of_entry(std::string_view session_id,
                                                                  std::string_view object_id,
                                                                  std::string_view entry_id) const override;
    Result<SessionFileName> internet_content_download_name(std::string_view session_id, std::string_view object_id,
                                                           std::string_view entry_id) const override;
    Result<SessionFileName> save_internet_content_download(std::string_view session_id, std::string_view object_id,
                                                           std::string_view entry_id,
                                                           const std::filesystem::path& destination) const override;
    Result<SessionFileName> suggest_website_file_name(std::string_view session_id, WebsiteFile file) const override;
    Result<SessionFileName> save_website_file_download(std::string_view session_id, WebsiteFile file,
                                                       const std::filesystem::path& destination) const override;

    // The address under which the media scheme serves an entry of the session.
    std::string media_address(std::string_view session_id, std::string_view entry_id) const;
    // The stored file of a poster's artwork as an image entry of `tables` under a fresh id, and named for
    // its asset key in `poster_assets` with the entry's media address.
    void add_poster_artwork(std::string_view session_id, SessionContentTables& tables, PosterAssetTable& poster_assets,
                            std::string_view asset_key, const std::filesystem::path& stored, std::string name,
                            std::string mime_type, std::uint64_t size_bytes) const;

    // InternetWorldLoadCancelled when this request was cancelled before it got here (once);
    // InternetWorldNetwork while another load is registered.
    Result<LoadTicket> begin_internet_load(const util::Uuid& request_id);
    // Removes the registration when it is this request's; never fails.
    void finish_internet_load(const util::Uuid& request_id);

    // A new session folder with its marker; InternetWorldNetwork when either cannot be made.
    Result<SessionFolder> create_session_folder() const;

    // Replaces the open session with `session`, removing the old session's folder first; when that
    // fails the old session stays, `session` is dropped (its folder removed) and the answer is
    // InternetWorldCleanup. A given exclusive hold is kept until the session closes.
    Result<void> install_internet_session(InternetWorldSession session, std::optional<util::LocalAccessHold> hold);

    // Whether the service already keeps local access out (a load entering from no session must take
    // the gate's exclusive side).
    bool holds_local_access() const;

    // Calls `read` with the open session `session_id` under a shared hold of the session lock and
    // answers what it answers (a plain value is wrapped in a Result); InternetWorldSessionExpired when no
    // such session is open.
    template <class F>
    auto read_session(std::string_view session_id, F&& read) const {
        using Answer = decltype(read(std::declval<const InternetWorldSession&>()));
        using Wrapped = typename AsResult<Answer>::type;
        std::shared_lock hold(session_lock_);
        if (!session_ || session_->session_id != session_id)
            return Wrapped(fail(ErrorKind::InternetWorldSessionExpired));
        return Wrapped(read(*session_));
    }

    // The same under the exclusive hold, for the short step that changes the session.
    template <class F>
    auto write_session(std::string_view session_id, F&& write) {
        using Answer = decltype(write(std::declval<InternetWorldSession&>()));
        using Wrapped = typename AsResult<Answer>::type;
        std::unique_lock hold(session_lock_);
        if (!session_ || session_->session_id != session_id)
            return Wrapped(fail(ErrorKind::InternetWorldSessionExpired));
        return Wrapped(write(*session_));
    }

    // Loads run one after the other under the transition lock, which an abandoned step keeps until it
    // has stopped and its folder is gone; chunk loads run one after the other, in arrival order, under
    // the chunk lock. Neither excludes the other.
    const std::shared_ptr<storage::WriteGate>& transition_lock() const { return transition_lock_; }
    const std::shared_ptr<storage::WriteGate>& chunk_lock() const { return chunk_lock_; }

    InternetLoadSettings load_settings() const;
    void set_load_settings(InternetLoadSettings settings);

    FetchCache& fetch_cache() { return fetch_cache_; }
    const std::shared_ptr<util::LocalAccessGate>& local_access_gate() const { return gate_; }
    std::atomic<std::uint64_t>& load_counter() { return loads_; }

    // A `vantarel-media` request: GET or HEAD of a picture, document, video or sound of the open session,
    // at "/<session id>/<entry id>", with one optional byte range. Never fails; every problem is a status.
    platform::SchemeResponse serve(const platform::SchemeRequest& request) const;

private:
    struct RunningLoad {
        util::Uuid request_id;
        std::shared_ptr<std::atomic<bool>> cancel_flag;
        std::promise<void> cancel_signal;
    };

    std::shared_ptr<util::LocalAccessGate> gate_;
    std::filesystem::path session_root_;
    MediaSite site_;
    std::shared_ptr<const FolderRemover> remover_;

    mutable std::shared_mutex session_lock_;
    std::optional<InternetWorldSession> session_;
    std::atomic<std::uint64_t> loads_{0};
    mutable std::mutex held_lock_;
    std::optional<util::LocalAccessHold> held_local_access_;
    std::mutex registry_lock_;
    std::unordered_set<std::string> cancelled_request_ids_;
    std::optional<RunningLoad> running_load_;
    FetchCache fetch_cache_;
    mutable std::mutex settings_lock_;
    InternetLoadSettings load_settings_;
    std::shared_ptr<storage::WriteGate> transition_lock_ = storage::WriteGate::create();
    std::shared_ptr<storage::WriteGate> chunk_lock_ = storage::WriteGate::create();
};

// Removes the session folders that earlier runs left behind in `local_data_dir`'s session folder (a
// real folder with the prefix, the exact marker and a last change at least a day ago; links are never
// followed; failures are ignored) and creates the service.
std::shared_ptr<InternetWorldService> prepare_internet_session_root(const std::filesystem::path& local_data_dir,
                                                                    std::shared_ptr<util::LocalAccessGate> gate,
                                                                    MediaSite site, FolderRemover remover = {});

}  // namespace vantarel::internet
