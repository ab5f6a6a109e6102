#pragma once
// Files and folders dropped onto the main window wait here under a drop identifier until the interface
// registers or gives them up; drop events reach the interface on the channel of its one subscription.
//
// One lock guards the broker and is never held while a message is sent. A pending drop lives at most
// 60 seconds (checked when the next drop arrives or a drop is taken) and at most 16 wait at once; a
// drop stays pending only when a subscriber was told about it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/host.hpp"
#include "error/result.hpp"

namespace vantarel::dispatch {

struct PendingExternalDrop {
    std::filesystem::path path;
    std::chrono::steady_clock::time_point created;
};

inline constexpr std::chrono::seconds kExternalDropLifetime{60};
inline constexpr std::size_t kMaxPendingExternalDrops = 16;

class ExternalDropBroker {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit ExternalDropBroker(Clock clock = [] { return std::chrono::steady_clock::now(); })
        : clock_(std::move(clock)) {}

    // A completed drop from the native bridge, at a point in interface pixels. Exactly one path is
    // stored and announced as "dropped"; any other count is announced as "rejected". Without a
    // subscriber nothing is kept. The outcome is for the caller's information only.
    Result<void> deliver(std::vector<std::filesystem::path> paths, double client_x, double client_y);

    // Makes `channel` the only subscriber and answers its new identifier (a version 4 UUID). An earlier
    // subscriber receives nothing more. While native drops are unavailable, the new channel at once
    // receives one "rejected" event.
    Result<std::string> subscribe(std::shared_ptr<ChannelSender> channel);
    // Ends the subscription only when `subscription_id` is the current one, and forgets every pending drop.
    void unsubscribe(std::string_view subscription_id);
    // Forgets one pending drop; an unknown identifier changes nothing.
    void discard(std::string_view drop_id);
    // Hands a pending drop over and forgets it: ExternalDropExpired for an unknown, forgotten or
    // expired identifier.
    Result<PendingExternalDrop> take(std::string_view drop_id);
    // Returns a drop taken by a registration that the database refused as busy, so that the client's
    // retry finds it again. It keeps its age; a drop older than the lifetime is not returned.
    void put_back(std::string drop_id, PendingExternalDrop drop);

    // The native drop bridge could not be installed: tells the current subscriber, and every later one.
    void mark_unavailable();

    std::shared_ptr<ChannelSender> subscriber() const;

    // For tests (that nothing is kept); defined only in builds with VANTAREL_TEST_HOOKS.
    std::size_t pending_count() const;

private:
    void forget_expired_locked(std::chrono::steady_clock::time_point now);

    Clock clock_;
    mutable std::mutex mutex_;
    std::optional<std::string> subscription_id_;
    std::shared_ptr<ChannelSender> channel_;
    std::map<std::string, PendingExternalDrop, std::less<>> pending_;
    bool unavailable_ = false;
};

}  // namespace vantarel::dispatch
