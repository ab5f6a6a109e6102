#include "dispatch/drop_broker.hpp"

#include "error/core_error.hpp"
#include "json/codec.hpp"
#include "records/commands/media_records.hpp"
#include "util/uuid.hpp"

namespace vantarel::dispatch {

std::string ExternalDropBroker::subscribe(std::shared_ptr<ChannelSender> channel) {
    std::string id = util::Uuid::new_v7().to_string();
    bool unavailable = false;
    {
        std::lock_guard lock(mutex_);
        subscription_id_ = id;
        channel_ = channel;
        unavailable = unavailable_;
    }
    // Sent outside the lock: the channel may call back into the host.
    if (unavailable && channel) {
        records::ExternalDropEvent event{records::ExternalDropRejected{CoreError::fixed_record(ErrorKind::ExternalDropUnavailable)}};
        channel->send(json::to_compact(event));
    }
    return id;
}

void ExternalDropBroker::unsubscribe(std::string_view subscription_id) {
    std::lock_guard lock(mutex_);
    if (!subscription_id_ || *subscription_id_ != subscription_id) return;
    subscription_id_.reset();
    channel_.reset();
    pending_.clear();
}

void ExternalDropBroker::discard(std::string_view drop_id) {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(drop_id); it != pending_.end()) pending_.erase(it);
}

void ExternalDropBroker::mark_unavailable() {
    std::lock_guard lock(mutex_);
    unavailable_ = true;
}

void ExternalDropBroker::add_pending(std::string drop_id, PendingExternalDrop drop) {
    std::lock_guard lock(mutex_);
    pending_.insert_or_assign(std::move(drop_id), std::move(drop));
}

std::optional<PendingExternalDrop> ExternalDropBroker::take_pending(std::string_view drop_id) {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(drop_id);
    if (it == pending_.end()) return std::nullopt;
    PendingExternalDrop drop = std::move(it->second);
    pending_.erase(it);
    return drop;
}

std::shared_ptr<ChannelSender> ExternalDropBroker::subscriber() const {
    std::lock_guard lock(mutex_);
    return channel_;
}

std::size_t ExternalDropBroker::pending_count() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

}  // namespace vantarel::dispatch
