#include "native/local_media.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <system_error>
#include <variant>

#include "native/media_validation.hpp"

namespace vantarel::native {
namespace {

using std::chrono::steady_clock;
using Header = platform::SchemeHeader;
using platform::SchemeRequest;
using platform::SchemeResponse;

using platform::first_header;
constexpr std::string_view kMediaPolicy = "default-src 'none'; img-src 'self'; media-src 'self'; sandbox";

// Opens a registered (canonical) path for reading without following a link anywhere on it: ELOOP when
// there is one. A FIFO put in the file's place must not block the open.
int open_without_links(const std::filesystem::path& path) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    struct open_how how {};
    how.flags = kFlags;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
    // Without openat2 (or where a sandbox refuses it): the path must still be its own canonical form.
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    if (ec) {
        errno = ENOENT;
        return -1;
    }
    if (canonical != path) {
        errno = ELOOP;
        return -1;
    }
    return ::open(path.c_str(), kFlags);
}

}  // namespace

SchemeResponse local_media_error_response(int status, std::optional<std::string> allowed_origin) {
    return platform::media_status_response(status, allowed_origin);
}

LocalMediaRegistry::LocalMediaRegistry(std::shared_ptr<util::LocalAccessGate> gate, MediaSite site, Clock clock)
    : gate_(std::move(gate)), site_(std::move(site)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return steady_clock::now(); };
}

std::optional<util::LocalAccessHold> LocalMediaRegistry::try_access() const {
    if (!gate_) return std::nullopt;
    return gate_->try_shared();
}

#if VANTAREL_TEST_HOOKS
std::size_t LocalMediaRegistry::registration_count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}
#endif

void LocalMediaRegistry::purge_expired(steady_clock::time_point now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An instant after `now` (another thread noted it later) counts as no age at all.
        const auto age = now > it->second.last_used ? now - it->second.last_used : steady_clock::duration::zero();
        it = age > kMediaIdleLifetime ? entries_.erase(it) : std::next(it);
    }
}

Result<MediaRegistration> LocalMediaRegistry::register_source_media(const std::filesystem::path& path,
                                                                    std::string_view mime_type) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    if (ec) return Unexpected(CoreError::io(IoError::from_error_code(ec)));
    // Compared by component: a path reached through a link, or written other than canonically, is refused.
    if (canonical != path) return Unexpected(CoreError(ErrorKind::UnsafeLocalMedia));
    struct stat st {};
    if (::lstat(canonical.c_str(), &st) != 0) return Unexpected(CoreError::io(IoError::last_os_error()));
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return Unexpected(CoreError(ErrorKind::UnsafeLocalMedia));

    const steady_clock::time_point now = clock_();
    std::lock_guard lock(mutex_);
    if (unusable_) return Unexpected(CoreError(ErrorKind::UnsafeLocalMedia));
    try {
        purge_expired(now);
        while (entries_.size() > kMaxMediaRegistrations - 1) {
            auto oldest = entries_.begin();
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->second.last_used < oldest->second.last_used) oldest = it;
            entries_.erase(oldest);
        }
        auto id = util::Uuid::new_v4();
        if (!id) return Unexpected(CoreError(ErrorKind::Crypto));
        entries_.insert_or_assign(
            *id, Entry{canonical, std::string(mime_type), static_cast<std::uint64_t>(st.st_size), {}, now});
        std::string text = id->to_string();
        std::string url = site_.source_base + text;
        return MediaRegistration{std::move(text), std::move(url)};
    } catch (...) {
        unusable_ = true;
        return Unexpected(CoreError(ErrorKind::UnsafeLocalMedia));
    }
}

Result<void> LocalMediaRegistry::release(std::string_view media_id) {
    const auto id = util::Uuid::parse(media_id);
    if (!id) return Unexpected(CoreError(ErrorKind::LocalMediaExpired));
    std::lock_guard lock(mutex_);
    if (unusable_) return Unexpected(CoreError(ErrorKind::LocalMediaExpired));
    entries_.erase(*id);
    return {};
}

std::optional<std::string> LocalMediaRegistry::allowed_origin(const SchemeRequest& request) const {
    return platform::allowed_media_origin(request, site_.app_origin);
}

std::variant<platform::FileHandle, int> LocalMediaRegistry::revalidate(const util::Uuid& id, Entry& entry) {
    platform::FileHandle file(open_without_links(entry.path));
    if (!file.valid()) {
        // A link anywhere on the path: what it names now is not the file that was registered.
        if (errno == ELOOP) entries_.erase(id);
        return 404;
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return 404;
    const FileIdentity found = FileIdentity::of(st);
    bool changed = !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != entry.size;
    // The content check reads the file, so it runs again only when the file was written or replaced
    // since it last passed; the system sets the change time on every write.
    if (!changed && !(found == entry.checked)) {
        changed = !revalidate_media_content(entry.path, entry.mime_type);
        if (!changed) {
            // The check read the path: it must still name the open file, unwritten since.
            struct stat after {};
            if (::lstat(entry.path.c_str(), &after) != 0 || !(FileIdentity::of(after) == found)) return 404;
            // The change time is kept at the clock's coarse steps: a write in the same step as this check
            // would leave it unchanged, so only a time safely past counts as checked.
            timespec clock{};
            ::clock_gettime(CLOCK_REALTIME, &clock);
            if (found.changed.tv_sec + 2 <= clock.tv_sec) entry.checked = found;
        }
    }
    if (changed) {
        // A file that changed in any way loses its registration for good.
        entries_.erase(id);
        return 404;
    }
    return file;
}

SchemeResponse LocalMediaRegistry::serve(const SchemeRequest& request) {
    const std::optional<std::string> origin = allowed_origin(request);
    const std::optional<util::LocalAccessHold> access = try_access();
    if (!access) return local_media_error_response(403, origin);
    const bool is_get = request.method == "GET";
    if (!is_get && request.method != "HEAD") return local_media_error_response(405, origin);
    std::string_view id_text = platform::scheme_path(request.uri);
    while (id_text.starts_with('/')) id_text.remove_prefix(1);
    const auto id = util::Uuid::parse(id_text);
    if (!id) return local_media_error_response(400, origin);

    Served served;
    {
        const steady_clock::time_point now = clock_();
        std::lock_guard lock(mutex_);
        if (unusable_) return local_media_error_response(404, origin);
        purge_expired(now);
        auto it = entries_.find(*id);
        if (it == entries_.end()) return local_media_error_response(404, origin);
        auto checked = revalidate(*id, it->second);
        if (const int* refused = std::get_if<int>(&checked)) return local_media_error_response(*refused, origin);
        it->second.last_used = now;
        served = Served{std::move(std::get<platform::FileHandle>(checked)), it->second.mime_type, it->second.size};
    }

    return platform::serve_open_media_file(request, std::move(served.file), served.mime_type, served.size, origin,
                                           kMediaPolicy);
}

}  // namespace vantarel::native
