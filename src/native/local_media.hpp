#pragma once
// Local files lent to the web view: a registration hands out a random identifier under which the
// `vantarel-source` scheme streams one checked file, and nothing else. Registrations live in memory only,
// at most 160 at a time, and end when released, after 30 minutes without a request, when the least
// recently used one makes room for a new one, or when the file stops passing its checks.
//
// The service holds the local-access gate as well: while local maintenance or an internet world holds it
// exclusively, preparations fail and every streaming request answers 403.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <sys/stat.h>

#include "error/result.hpp"
#include "native/local_media_service.hpp"
#include "platform/file_handle.hpp"
#include "platform/media_responses.hpp"
#include "platform/scheme_messages.hpp"
#include "util/local_access_gate.hpp"
#include "util/uuid.hpp"

namespace vantarel::native {

inline constexpr std::size_t kMaxMediaRegistrations = 160;
inline constexpr std::chrono::seconds kMediaIdleLifetime{1800};
using platform::kMaxMediaResponseBytes;

// Where the page of this host reaches the scheme, and the page's own origin (the only one the answers
// allow to read them; empty: none).
struct MediaSite {
    std::string source_base = "http://vantarel-source.localhost/";
    std::string app_origin;
};

struct MediaRegistration {
    std::string media_id;   // lower-case hyphenated version-4 UUID
    std::string media_url;  // the site's base followed by the identifier
};

class LocalMediaRegistry final : public LocalMediaService {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    LocalMediaRegistry(std::shared_ptr<util::LocalAccessGate> gate, MediaSite site, Clock clock = {});

    // A shared hold on the local-access gate, taken without waiting; none while it is held or awaited
    // exclusively.
    std::optional<util::LocalAccessHold> try_access() const;

    // Registers a file that validation accepted under `mime_type`. The path must already be canonical
    // (a path through a link is UnsafeLocalMedia) and name a non-empty regular file; Io when it cannot be
    // read, Crypto without random bytes for the identifier.
    Result<MediaRegistration> register_source_media(const std::filesystem::path& path, std::string_view mime_type);

    // Text that is not a UUID, or an unusable registry: LocalMediaExpired. An unknown identifier is fine.
    Result<void> release(std::string_view media_id) override;

    // One request of the `vantarel-source` scheme: GET or HEAD of a registered identifier, with one
    // optional byte range. Never fails; every problem is a status with an empty body.
    platform::SchemeResponse serve(const platform::SchemeRequest& request);

    // For tests (that nothing stale is kept); defined only in builds with VANTAREL_TEST_HOOKS.
    std::size_t registration_count() const;

private:
    // Which file a path named when it was last checked: any write or replacement changes one of these.
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        timespec changed{};  // st_ctim: set by the system on every write, never by callers
        static FileIdentity of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_ctim}; }
        friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
            return a.device == b.device && a.inode == b.inode && a.changed.tv_sec == b.changed.tv_sec &&
                   a.changed.tv_nsec == b.changed.tv_nsec;
        }
    };
    struct Entry {
        std::filesystem::path path;
        std::string mime_type;
        std::uint64_t size = 0;
        FileIdentity checked;  // the file whose content passed the check last (none at first)
        std::chrono::steady_clock::time_point last_used;
    };
    struct Served {
        platform::FileHandle file;
        std::string mime_type;
        std::uint64_t size = 0;
    };

    // Under the lock.
    void purge_expired(std::chrono::steady_clock::time_point now);
    // Under the lock: the entry's file, opened, when it may still be streamed; else the status to answer.
    std::variant<platform::FileHandle, int> revalidate(const util::Uuid& id, Entry& entry);
    std::optional<std::string> allowed_origin(const platform::SchemeRequest& request) const;

    std::shared_ptr<util::LocalAccessGate> gate_;
    MediaSite site_;
    Clock clock_;
    mutable std::mutex mutex_;
    bool unusable_ = false;  // a failure left the map in an unknown state
    std::map<util::Uuid, Entry> entries_;
};

// The answer of a refused request: the status with the fixed error headers and no body.
platform::SchemeResponse local_media_error_response(int status, std::optional<std::string> allowed_origin);

// The byte range one request asks for (shared with the internet media scheme).
using platform::ByteRange;
using platform::resolve_byte_range;

}  // namespace vantarel::native
