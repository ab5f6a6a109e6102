#pragma once
// The two gates that control access rather than hold data: the local-access gate (util), named here for
// the dispatcher's code, and the world-load gate.
//
// WorldLoadGate tells when the interface has received its first world state (which releases the deferred
// start-up maintenance) and when that maintenance has finished.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "util/local_access_gate.hpp"

namespace vantarel::dispatch {

using util::LocalAccessGate;
using util::LocalAccessHold;

class WorldLoadGate {
public:
    // The interface received the state of world `world_id`: remember it as the last world and open the gate.
    void open(std::string_view world_id);
    // The interface received a world state without an identifier: open the gate, keep the last world.
    void open();

    // The background tasks wait for these by parking on their clocks, which a test's clock can move.
    bool delivered() const;
    std::optional<std::string> last_world() const;

    // Set once by the deferred maintenance, whether it succeeded or not.
    void finish_maintenance();
    bool maintenance_finished() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> last_world_;
    bool delivered_ = false;
    bool maintenance_finished_ = false;
};

}  // namespace vantarel::dispatch
