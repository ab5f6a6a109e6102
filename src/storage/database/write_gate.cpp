/*
 * Passes one gate from holder to holder: a hold that is released, overwritten or destroyed calls
 * the gate's release, which wakes the oldest waiter or marks the gate free. The mutex guards the
 * queue and the label left behind, and is never held while a callback runs.
 */
#include "storage/database/database.hpp"

#include <cassert>

namespace vantarel::storage {

WriteGateHold& WriteGateHold::operator=(WriteGateHold&& other) noexcept {
    if (this != &other) {
        // The gate held so far is let go before the other is taken over; without the self check,
        // self-assignment would release it.
        release();
        gate_ = std::move(other.gate_);
    }
    return *this;
}

std::optional<UndoEntry>& WriteGateHold::undo_slot() {
    assert(gate_ && "the undo slot is only read or replaced under the gate");
    return gate_->undo_slot_;
}

std::uint64_t WriteGateHold::incoming_changes() const { return gate_->incoming_changes(); }

void WriteGateHold::release() {
    // The member is emptied first, so a second release, or the destructor after it, does nothing.
    if (auto gate = std::move(gate_)) gate->release();
}

bool WriteGate::held() const {
    std::lock_guard lock(mutex_);
    return held_;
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
    // Called outside the mutex: a callback that drops its hold at once re-enters release(), which
    // locks the same non-recursive mutex.
    granted(WriteGateHold(shared_from_this()));
}

std::future<WriteGateHold> WriteGate::acquire() {
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto promise = std::make_shared<std::promise<WriteGateHold>>();
    auto future = promise->get_future();
    acquire_async([promise](WriteGateHold hold) { promise->set_value(std::move(hold)); });
    return future;
}

WriteGate::LeftUndo WriteGate::left_undo() const {
    std::lock_guard lock(mutex_);
    // If the entry was left at count 3 and one more incoming change is applied, 4 differs from 3
    // and `checked` turns false.
    return LeftUndo{left_label_, !left_label_ || left_label_incoming_changes_ == incoming_changes()};
}

void WriteGate::release() {
    std::function<void(WriteGateHold)> next;
    {
        std::lock_guard lock(mutex_);
        // The holder that lets go is done with the slot.
        left_label_ = undo_slot_ ? std::optional<std::string>(undo_slot_->label) : std::nullopt;
        left_label_incoming_changes_ = undo_slot_ ? undo_slot_->incoming_changes_checked : 0;
        if (waiters_.empty()) {
            held_ = false;
            return;
        }
        // Handed over directly, so no later arrival can overtake the queue.
        next = std::move(waiters_.front());
        // `held_` stays true across the handover, so a caller arriving now joins the queue.
        waiters_.pop_front();
    }
    next(WriteGateHold(shared_from_this()));
}

}  // namespace vantarel::storage
