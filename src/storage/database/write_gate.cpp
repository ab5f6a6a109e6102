#include "storage/database/write_gate.hpp"

namespace vantarel::storage {

WriteGateHold& WriteGateHold::operator=(WriteGateHold&& other) noexcept {
    if (this != &other) {
        release();
        gate_ = std::move(other.gate_);
    }
    return *this;
}

std::optional<UndoEntry>& WriteGateHold::undo_slot() { return gate_->undo_slot_; }

std::uint64_t WriteGateHold::incoming_changes() const { return gate_->incoming_changes(); }

void WriteGateHold::release() {
    if (auto gate = std::move(gate_)) gate->release();
}

void WriteGate::acquire_async(std::function<void(WriteGateHold)> granted) {
    {
        std::lock_guard lock(mutex_);
        if (held_) {
            waiters_.push_back(std::move(granted));
            return;
        }
        held_ = true;
    }
    granted(WriteGateHold(shared_from_this()));
}

std::future<WriteGateHold> WriteGate::acquire() {
    auto promise = std::make_shared<std::promise<WriteGateHold>>();
    auto future = promise->get_future();
    acquire_async([promise](WriteGateHold hold) { promise->set_value(std::move(hold)); });
    return future;
}

void WriteGate::release() {
    std::function<void(WriteGateHold)> next;
    {
        std::lock_guard lock(mutex_);
        if (waiters_.empty()) {
            held_ = false;
            return;
        }
        // Handed over directly, so no later arrival can overtake the queue.
        next = std::move(waiters_.front());
        waiters_.pop_front();
    }
    next(WriteGateHold(shared_from_this()));
}

}  // namespace vantarel::storage
