#pragma once
// Files and folders dropped onto the main window wait here under a drop identifier until the interface
// registers or gives them up; drop events reach the interface on the channel of its one subscription.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "dispatch/host.hpp"

namespace vantarel::dispatch {

struct PendingExternalDrop {
    std::filesystem::path path;
};

class ExternalDropBroker {
public:
    // Makes `channel` the only subscriber and answers its new identifier (a version 7 UUID). An earlier
    // subscriber receives nothing more. While native drops are unavailable, the new channel at once
    // receives one "rejected" event.
    std::string subscribe(std::shared_ptr<ChannelSender> channel);
    // Ends the subscription only when `subscription_id` is the current one, and forgets every pending drop.
    void unsubscribe(std::string_view subscription_id);
    // Forgets one pending drop; an unknown identifier changes nothing.
    void discard(std::string_view drop_id);

    // For the native drop bridge.
    void mark_unavailable();
    void add_pending(std::string drop_id, PendingExternalDrop drop);
    std::optional<PendingExternalDrop> take_pending(std::string_view drop_id);
    std::shared_ptr<ChannelSender> subscriber() const;
    std::size_t pending_count() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> subscription_id_;
    std::shared_ptr<ChannelSender> channel_;
    std::map<std::string, PendingExternalDrop, std::less<>> pending_;
    bool unavailable_ = false;
};

}  // namespace vantarel::dispatch
