#pragma once
// A periodic timer that skips missed expiries: when its task falls behind, one overdue expiry is
// delivered at once and the later ones stay on the grid of the period counted from the first expiry.

#include "app/background/clock.hpp"

namespace vantarel::app::background {

class IntervalTimer {
public:
    IntervalTimer(TimePoint first, Duration period) : next_(first), period_(period) {}

    TimePoint next_expiry() const { return next_; }
    bool expired(TimePoint now) const { return now >= next_; }

    // Consumes the expiry that has come by `now` (call only when expired()).
    void consume(TimePoint now) {
        next_ += period_;
        if (next_ <= now) next_ += period_ * ((now - next_) / period_ + 1);
    }

    // Starts the grid again: the next expiry is one period after `now`.
    void restart(TimePoint now) { next_ = now + period_; }

private:
    TimePoint next_;
    Duration period_;
};

}  // namespace vantarel::app::background
