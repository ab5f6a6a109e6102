/*
 * Holds dropped paths in a map under fresh identifiers and announces them over the current
 * subscriber's channel. A delivery stores the path first and sends afterwards, so a client that
 * reacts to the event at once already finds its drop. The client then takes the drop, which
 * removes it, or discards it; a taken drop can be put back with its original time. The lock is
 * released before each send, which works on a shared copy of the channel.
 */
#include "dispatch/drop_broker.hpp"

#include "error/core_error.hpp"
#include "json/codec.hpp"
#include "records/commands/media_records.hpp"
#include "util/uuid.hpp"

namespace vantarel::dispatch {
namespace {

std::string rejected(records::CommandError error) {
    return json::to_compact(records::ExternalDropEvent{records::ExternalDropRejected{std::move(error)}});
}

std::string unavailable_message() { return rejected(CoreError::fixed_record(ErrorKind::ExternalDropUnavailable)); }

Result<std::string> fresh_id() {
    auto id = util::Uuid::new_v4();
    if (!id) return Unexpected(CoreError(ErrorKind::CorruptData));
    return id->to_string();
}

}  // namespace

// The caller holds the lock. The comparison is strict: a drop aged exactly 60 seconds stays, and
// anything older goes.
void ExternalDropBroker::forget_expired_locked(std::chrono::steady_clock::time_point now) {
    std::erase_if(pending_, [now](const auto& entry) { return now - entry.second.created > kExternalDropLifetime; });
}

Result<void> ExternalDropBroker::deliver(std::vector<std::filesystem::path> paths, double client_x, double client_y) {
    Result<void> outcome;
    std::string message;
    std::optional<std::string> stored;
    if (paths.size() != 1) {
        outcome = Unexpected(CoreError(ErrorKind::InvalidExternalDrop));
        message = rejected(CoreError(ErrorKind::InvalidExternalDrop).to_command_error());
    } else if (auto id = fresh_id(); !id) {
        outcome = Unexpected(std::move(id).error());
        message = rejected(CoreError::fixed_record(ErrorKind::CorruptData));
    } else {
        std::lock_guard lock(mutex_);
        const auto now = clock_();
        forget_expired_locked(now);
        // With 16 drops waiting, the oldest is evicted and the new one makes 16 again. The map is
        // ordered by identifier, not by age, so the oldest has to be searched for.
        while (pending_.size() >= kMaxPendingExternalDrops) {
            auto oldest = pending_.begin();
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (it->second.created < oldest->second.created) oldest = it;
            }
            pending_.erase(oldest);
        }
        pending_.insert_or_assign(*id, PendingExternalDrop{std::move(paths.front()), now});
        message = json::to_compact(records::ExternalDropEvent{records::ExternalDropDropped{*id, client_x, client_y}});
        stored = std::move(*id);
    }

    std::shared_ptr<ChannelSender> channel = subscriber();
    // A drop nobody was told about is not kept.
    if (!channel || !channel->send(std::move(message))) {
        // Takes the lock again, which is possible only because the storing branch has already
        // released it.
        if (stored) discard(*stored);
    }
    return outcome;
}

Result<std::string> ExternalDropBroker::subscribe(std::shared_ptr<ChannelSender> channel) {
    // A failure here returns before anything changes, so the earlier subscriber stays in place.
    std::string id = VANTAREL_TRY(fresh_id());
    bool unavailable = false;
    {
        std::lock_guard lock(mutex_);
        subscription_id_ = id;
        channel_ = channel;
        unavailable = unavailable_;
    }
    // Sent outside the lock: the channel may call back into the host.
    if (unavailable && channel) (void)channel->send(unavailable_message());
    return id;
}

void ExternalDropBroker::unsubscribe(std::string_view subscription_id) {
    std::lock_guard lock(mutex_);
    // A late call from a replaced subscriber must not end its successor's subscription or clear
    // the drops waiting for it.
    if (!subscription_id_ || *subscription_id_ != subscription_id) return;
    subscription_id_.reset();
    channel_.reset();
    pending_.clear();
}

void ExternalDropBroker::discard(std::string_view drop_id) {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(drop_id); it != pending_.end()) pending_.erase(it);
}

Result<PendingExternalDrop> ExternalDropBroker::take(std::string_view drop_id) {
    std::lock_guard lock(mutex_);
    forget_expired_locked(clock_());
    auto it = pending_.find(drop_id);
    if (it == pending_.end()) return Unexpected(CoreError(ErrorKind::ExternalDropExpired));
    PendingExternalDrop drop = std::move(it->second);
    pending_.erase(it);
    return drop;
}

void ExternalDropBroker::put_back(std::string drop_id, PendingExternalDrop drop) {
    std::lock_guard lock(mutex_);
    if (!channel_ || clock_() - drop.created > kExternalDropLifetime) return;
    // A full broker refuses the returned drop instead of evicting another one, unlike a new
    // delivery.
    if (pending_.size() >= kMaxPendingExternalDrops) return;
    pending_.insert_or_assign(std::move(drop_id), std::move(drop));
}

void ExternalDropBroker::mark_unavailable() {
    std::shared_ptr<ChannelSender> channel;
    {
        std::lock_guard lock(mutex_);
        unavailable_ = true;
        // Setting the flag and copying the channel under one lock means a concurrent subscriber is
        // told exactly once, either here or by its own subscribe call.
        channel = channel_;
    }
    if (channel) (void)channel->send(unavailable_message());
}

std::shared_ptr<ChannelSender> ExternalDropBroker::subscriber() const {
    std::lock_guard lock(mutex_);
    return channel_;
}

#if VANTAREL_TEST_HOOKS
std::size_t ExternalDropBroker::pending_count() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}
#endif

}  // namespace vantarel::dispatch
