/*
 * Keeps at most one open session behind a shared/exclusive lock, tracks one registered load, and
 * answers media requests from the session's files on disk. A load registers, gets a marked folder
 * and hands over the finished session, which takes the old one's place once the old folder is
 * gone. Folder ownership travels in a move-only handle whose destructor deletes the folder, so an
 * early return cleans up after itself. The session lock is taken before the lock of the
 * local-access hold or of the fetch cache; the registry and the settings have separate locks.
 * Start-up sweeps aged leftovers before handing out the service.
 */
#include "internet/internet_sessions.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>

#include "managed_fs/import_cleanup.hpp"
#include "platform/durable_files.hpp"
#include "platform/file_handle.hpp"
#include "platform/known_folders.hpp"
#include "platform/media_responses.hpp"

namespace vantarel::internet {
namespace fs = std::filesystem;

namespace {

// The remover is shared by pointer, so a session folder can still delete itself with it after the
// service is gone.
std::shared_ptr<const FolderRemover> remover_or_default(FolderRemover remover) {
    if (!remover) remover = [](const fs::path& folder) { return managed_fs::remove_tree(folder); };
    return std::make_shared<const FolderRemover>(std::move(remover));
}

// The marker file inside the open folder `folder` holds exactly the marker bytes (a link is not read).
bool carries_marker(int folder) {
    const platform::FileHandle marker(
        ::openat(folder, std::string(kInternetSessionMarkerName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!marker.valid()) return false;
    // One byte more than the marker: a 30-byte file that starts with the 29 marker bytes fills the
    // buffer and compares unequal, where a 29-byte buffer would accept it.
    std::array<char, kInternetSessionMarker.size() + 1> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(marker.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return std::string_view(bytes.data(), got) == kInternetSessionMarker;
}

// A leftover session folder: a real folder (not a link) named like one, holding the marker, last changed
// at least a day before `now`. A time in the future keeps it.
bool is_stale_session_folder(int root, const char* name, std::time_t now) {
    if (!std::string_view(name).starts_with(kInternetSessionPrefix)) return false;
    struct stat st {};
    if (::fstatat(root, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Opened without following links, and the marker is then looked up relative to this handle
    // rather than by path.
    const platform::FileHandle folder(::openat(root, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid() || !carries_marker(folder.get())) return false;
    // The limit itself counts as stale: a folder changed at 1,000,000 is kept at 1,086,399 and
    // removed from 1,086,400 on.
    return st.st_mtime <= now && now - st.st_mtime >= kInternetSessionMaxAgeSeconds;
}

// Sent with the served files: a response opened as a page of its own may load nothing and runs
// sandboxed, without scripts.
constexpr std::string_view kMediaPolicy = "default-src 'none'; sandbox";

// Also the guard for the unchecked dereference of `local_file` in `serve`: folders, entries
// without a stored file and other content kinds end there as 404.
bool is_servable(const InternetSessionEntry& entry) {
    using records::InternetContentKind;
    const auto kind = entry.content_kind;
    return entry.is_file && entry.local_file &&
           (kind == InternetContentKind::Image || kind == InternetContentKind::Pdf ||
            kind == InternetContentKind::Video || kind == InternetContentKind::Audio);
}

}  // namespace

SessionFolder& SessionFolder::operator=(SessionFolder&& other) noexcept {
    // Without this check a self-move would delete the folder that the object is meant to keep.
    if (this != &other) {
        (void)remove();
        // The exchange leaves `other` with an empty path; a plain move does not promise that, and
        // two owners would then remove the same folder.
        path_ = std::exchange(other.path_, {});
        remover_ = std::move(other.remover_);
    }
    return *this;
}

// An empty path means nothing is owned, so a second call, or the destructor after a successful
// call, does nothing. A folder that is already missing counts as removed. After a failure the path
// stays, and the destructor tries once more.
bool SessionFolder::remove() {
    if (path_.empty()) return true;
    const int failure = remover_ ? (*remover_)(path_) : managed_fs::remove_tree(path_);
    if (failure != 0 && failure != ENOENT) return false;
    path_.clear();
    return true;
}

// The answer points into `session.entries`, so it may be used only while the session is held and
// that entry stays in the table.
Result<const InternetSessionEntry*> find_session_entry(const InternetWorldSession& session, std::string_view object_id,
                                                       std::string_view entry_id) {
    const auto root = session.object_roots.find(std::string(object_id));
    const auto found = session.entries.find(std::string(entry_id));
    // An object without a browsable root is refused even when the entry carries its id.
    if (root == session.object_roots.end() || found == session.entries.end())
        return fail(ErrorKind::InvalidInternetWorldContent);
    const InternetSessionEntry& entry = found->second;
    if (entry.object_id == object_id) return &entry;
    // An entry of a tree that this object shares with the box that registered it first.
    const InternetSessionEntry* step = &entry;
    // Climbs from the entry towards its root. With file c in folder b under root r, an object
    // whose root is r finds c after visiting c, b and r. The bound on the hops ends the climb even
    // if parent links formed a loop.
    for (std::size_t hops = 0; hops <= session.entries.size(); ++hops) {
        if (step->id == root->second) return &entry;
        if (!step->parent_id) break;
        const auto parent = session.entries.find(*step->parent_id);
        if (parent == session.entries.end()) break;
        step = &parent->second;
    }
    return fail(ErrorKind::InvalidInternetWorldContent);
}

InternetWorldService::InternetWorldService(std::shared_ptr<util::LocalAccessGate> gate, fs::path session_root,
                                           MediaSite site, FolderRemover remover)
    : gate_(std::move(gate)),
      session_root_(std::move(session_root)),
      site_(std::move(site)),
      remover_(remover_or_default(std::move(remover))) {}

InternetSessionSlot InternetWorldService::session_slot() const {
    std::shared_lock hold(session_lock_);
    return session_ ? InternetSessionSlot::Open : InternetSessionSlot::Empty;
}

// An open session of another role answers as expired, just like a wrong id; a fallback session
// without a page address is invalid content instead.
Result<std::string> InternetWorldService::website_page_address(std::string_view session_id) const {
    std::shared_lock hold(session_lock_);
    if (!session_ || session_->session_id != session_id || session_->package_role != kWebsiteFallbackRole)
        return fail(ErrorKind::InternetWorldSessionExpired);
    if (!session_->page_url) return fail(ErrorKind::InvalidInternetWorldContent);
    return *session_->page_url;
}

Result<LoadTicket> InternetWorldService::begin_internet_load(const util::Uuid& request_id) {
    std::lock_guard hold(registry_lock_);
    // Erasing uses the early cancellation up: the same request id is refused once and could
    // register afterwards.
    if (cancelled_request_ids_.erase(request_id.to_string()) != 0) return fail(ErrorKind::InternetWorldLoadCancelled);
    if (running_load_) return fail(ErrorKind::InternetWorldNetwork);
    RunningLoad load{request_id, std::make_shared<std::atomic<bool>>(false), {}};
    // The ticket is filled before `load` is moved away. The promise stays in the registry, while
    // the ticket shares the flag and the future.
    LoadTicket ticket{load.cancel_flag, load.cancel_signal.get_future().share()};
    running_load_ = std::move(load);
    return ticket;
}

// After a cancellation the registration is already gone, and another load may have taken its
// place; comparing the ids keeps that one registered.
void InternetWorldService::finish_internet_load(const util::Uuid& request_id) {
    std::lock_guard hold(registry_lock_);
    if (running_load_ && running_load_->request_id == request_id) running_load_.reset();
}

Result<void> InternetWorldService::cancel_internet_load(std::string_view request_id) {
    const auto id = util::Uuid::parse(request_id);
    if (!id) return fail(ErrorKind::InvalidInternetWorldContent);
    std::lock_guard hold(registry_lock_);
    if (running_load_ && running_load_->request_id == *id) {
        // The registration is taken out before signalling, so another load can register while the
        // cancelled one is still winding down.
        RunningLoad load = std::move(*running_load_);
        running_load_.reset();
        // The flag is set before the signal, so whoever the signal wakes already finds the flag
        // true.
        load.cancel_flag->store(true);
        load.cancel_signal.set_value();
        return {};
    }
    // The set is emptied as a whole at the limit: with 64 ids waiting, the next one clears them
    // and is then the only one remembered. Loads of the forgotten ids are no longer refused.
    if (cancelled_request_ids_.size() >= kMaxEarlyCancellations) cancelled_request_ids_.clear();
    cancelled_request_ids_.insert(id->to_string());
    return {};
}

Result<SessionFolder> InternetWorldService::create_session_folder() const {
    std::string pattern = (session_root_ / (std::string(kInternetSessionPrefix) + "XXXXXX")).string();
    // `mkdtemp` replaces the X's inside `pattern` itself and creates the folder for its owner
    // alone, so `pattern` names the real folder from here on.
    if (::mkdtemp(pattern.data()) == nullptr) return fail(ErrorKind::InternetWorldNetwork);
    SessionFolder folder(fs::path(pattern), remover_);
    if (!platform::replace_file_durably(folder.path() / std::string(kInternetSessionMarkerName), kInternetSessionMarker,
                                        0600))
        return fail(ErrorKind::InternetWorldNetwork);  // the folder goes with `folder`
    return folder;
}

Result<void> InternetWorldService::install_internet_session(InternetWorldSession session,
                                                            std::optional<util::LocalAccessHold> hold) {
    std::unique_lock exclusive(session_lock_);
    if (session_) {
        // The visitor stays in the old world when its folder cannot go; the new session's folder goes.
        if (!session_->session_folder.remove()) return fail(ErrorKind::InternetWorldCleanup);
    }
    session_ = std::move(session);
    // Without a new hold, the one taken for an earlier session stays in force, so local access
    // remains closed across the exchange.
    if (hold && hold->held()) {
        std::lock_guard held(held_lock_);
        held_local_access_ = std::move(hold);
    }
    return {};
}

Result<InternetWorldSession> convert_no_website_page(const WebsitePageRequest&) {
    return fail(ErrorKind::InternetWorldNetwork);
}

// Answers a copy, so a later change of the settings does not reach a load that has already fetched
// them.
InternetLoadSettings InternetWorldService::load_settings() const {
    std::lock_guard hold(settings_lock_);
    return load_settings_;
}

void InternetWorldService::set_load_settings(InternetLoadSettings settings) {
    if (!settings.convert_website_page) settings.convert_website_page = convert_no_website_page;
    std::lock_guard hold(settings_lock_);
    load_settings_ = std::move(settings);
}

bool InternetWorldService::holds_local_access() const {
    std::lock_guard held(held_lock_);
    return held_local_access_.has_value();
}

Result<void> InternetWorldService::close_internet_session(std::string_view session_id) {
    std::unique_lock exclusive(session_lock_);
    // With no session open, closing succeeds for any id and still empties the fetch cache.
    if (!session_) {
        std::lock_guard cache(fetch_cache_.lock);
        fetch_cache_.cache.clear();
        return {};
    }
    if (session_->session_id != session_id) return fail(ErrorKind::InternetWorldSessionExpired);
    // Media of the session still open in the web view can keep its folder: the session then stays usable.
    if (!session_->session_folder.remove()) return fail(ErrorKind::InternetWorldCleanup);
    {
        std::lock_guard cache(fetch_cache_.lock);
        fetch_cache_.cache.clear();
    }
    // Declared outside the inner block so that the hold is let go at the return, after the session
    // has been reset and before the session lock opens.
    std::optional<util::LocalAccessHold> released;
    {
        std::lock_guard held(held_lock_);
        released = std::move(held_local_access_);
        // A moved-from optional still counts as filled; without the reset `holds_local_access`
        // would go on answering true.
        held_local_access_.reset();
    }
    session_.reset();
    return {};
}

platform::SchemeResponse InternetWorldService::serve(const platform::SchemeRequest& request) const {
    // Worked out first because the error answers below carry it too.
    const std::optional<std::string> origin = platform::allowed_media_origin(request, site_.app_origin);
    if (request.method != "GET" && request.method != "HEAD") return platform::media_status_response(405, origin);
    std::string_view path = platform::scheme_path(request.uri);
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with('/')) path.remove_suffix(1);
    const std::size_t slash = path.find('/');
    // Malformed addresses get 400, well-formed ones that match nothing servable get 404. "/a/b/"
    // is trimmed to "a/b" and split at its first slash; "/a/" has no slash left and is refused.
    if (slash == std::string_view::npos) return platform::media_status_response(400, origin);
    const std::string_view session_part = path.substr(0, slash);
    const std::string_view entry_part = path.substr(slash + 1);
    if (!util::Uuid::parse(session_part) || !util::Uuid::parse(entry_part))
        return platform::media_status_response(400, origin);

    // Copies, because the session and its entries may be gone once the lock is released.
    fs::path file;
    std::string mime_type;
    std::uint64_t size = 0;
    {
        std::shared_lock hold(session_lock_);
        if (!session_ || session_->session_id != session_part) return platform::media_status_response(404, origin);
        const auto found = session_->entries.find(std::string(entry_part));
        if (found == session_->entries.end() || !is_servable(found->second))
            return platform::media_status_response(404, origin);
        file = *found->second.local_file;
        mime_type = found->second.mime_type;
        size = found->second.size_bytes;
    }
    // The file is read without the session lock, so a long range never delays closing.
    return platform::serve_media_file(request, file, mime_type, size, origin, kMediaPolicy);
}

std::shared_ptr<InternetWorldService> prepare_internet_session_root(const fs::path& local_data_dir,
                                                                    std::shared_ptr<util::LocalAccessGate> gate,
                                                                    MediaSite site, FolderRemover remover) {
    const fs::path root = local_data_dir / kInternetSessionsFolder;
    (void)platform::create_private_directory(root);
    auto service = std::make_shared<InternetWorldService>(std::move(gate), root, std::move(site), std::move(remover));
    const std::time_t now = std::time(nullptr);
    const platform::FileHandle folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // When the root cannot be opened as a real folder, the sweep is skipped and the service is
    // still returned.
    if (!folder.valid()) return service;
    // Names are collected first and removed after the listing is closed, so the folder does not
    // change while it is being read.
    std::vector<std::string> stale;
    // The listing gets its own duplicate, because `closedir` closes the descriptor it was given;
    // `folder` stays open for the checks inside the loop.
    if (DIR* listing = ::fdopendir(::dup(folder.get()))) {
        while (const dirent* entry = ::readdir(listing)) {
            if (is_stale_session_folder(folder.get(), entry->d_name, now)) stale.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    }
    // These folders are given no remover and so fall back to the storage module's removal, even
    // when the service was built with another one.
    for (const std::string& name : stale) {
        // A failed removal leaves what remains for a later start.
        SessionFolder leftover(root / name, nullptr);
        (void)leftover.remove();
    }
    return service;
}

}  // namespace vantarel::internet
