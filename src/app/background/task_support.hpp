#pragma once
// What several background tasks share: taking the local-access gate and the state's synchronisation
// locks in the one lock order (gate, managed-root lock, portable sync lock; released in reverse).

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "app/background/clock.hpp"
#include "diagnostics/service.hpp"
#include "dispatch/access_gates.hpp"
#include "storage/state/local_state.hpp"
#include "use_cases/sync_and_checkpoint.hpp"

namespace vantarel::app::background {

// Shared access, waiting while an internet world is loading or shown; empty when the task was asked
// to stop meanwhile.
inline std::optional<dispatch::LocalAccessHold> take_shared_access(Clock& clock, dispatch::LocalAccessGate& gate) {
    return clock.park<dispatch::LocalAccessHold>([&gate] { return gate.try_shared(); });
}

using use_cases::PortableSyncLocks;

// The details of a failed emission. The host says only that the event was not delivered.
inline std::string emit_failure_details() { return "emit_error=the interface did not accept the event"; }

// Events the interface could not take: its page had gone or not yet come. That is no fault, so it is not
// an error record: the events are counted, and an INFO record is written for the first of each run of
// them (a page gone), with the count so far; a delivered event ends the run. One per task; not shared
// between threads.
class UndeliveredEvents {
public:
    UndeliveredEvents(std::string_view context, std::string_view message) : context_(context), message_(message) {}

    void delivered() { in_run_ = false; }
    void failed() {
        ++count_;
        if (in_run_) return;
        in_run_ = true;
        diagnostics::record_info_event(context_, message_,
                                       emit_failure_details() + " undelivered_events=" + std::to_string(count_));
    }
    std::uint64_t count() const { return count_; }

private:
    std::string_view context_;
    std::string_view message_;
    std::uint64_t count_ = 0;
    bool in_run_ = false;
};

}  // namespace vantarel::app::background
