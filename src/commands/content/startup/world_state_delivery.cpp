// get_bootstrap: the full state of the active world, and the signal that the interface has received its
// first world state, which lets the deferred start-up maintenance begin.

#include <string>
#include <utility>

#include "commands/content/startup/startup_commands.hpp"
#include "commands/content/startup/world_reads.hpp"
#include "diagnostics/service.hpp"
#include "dispatch/command_answers.hpp"
#include "records/commands/world_state.hpp"
#include "storage/database/database.hpp"
#include "use_cases/active_world_state.hpp"

namespace vantarel::commands {
namespace {

constexpr std::string_view kBootstrapContext = "application_start.bootstrap";
constexpr std::string_view kBootstrapReadyContext = "application_start.bootstrap_ready";
constexpr std::string_view kBootstrapReadyMessage =
    "The confirmed world state is ready for the interface; deferred startup maintenance may begin.";

Result<records::WorldStateDto> read_world_state(const storage::LocalState& state) {
    return storage::read_in_one_snapshot(*state.database, [&]() -> Result<records::WorldStateDto> {
        // Resolved first so that a database without any world reports damage, not a missing object.
        VANTAREL_TRY(startup::active_world_id(state));
        use_cases::ActiveWorldState loaded = VANTAREL_TRY(use_cases::load_active_world_state(state));
        return use_cases::world_state_record(state, std::move(loaded));
    });
}

std::string delivered_counts(const records::WorldStateDto& world, std::int64_t elapsed_ms) {
    std::size_t boxes = 0, segments = 0, cabinets = 0;
    if (world.bootstrap) {
        boxes = world.bootstrap->boxes.size();
        segments = world.bootstrap->floor_plan.segments.size();
        if (world.bootstrap->floor_plan.cabinets) cabinets = world.bootstrap->floor_plan.cabinets->size();
    }
    return "elapsed_ms=" + std::to_string(elapsed_ms) + "; boxes=" + std::to_string(boxes) +
           "; segments=" + std::to_string(segments) + "; cabinets=" + std::to_string(cabinets);
}

}  // namespace

Outcome get_bootstrap_arm(CommandCall& call) {
    const std::shared_ptr<dispatch::WorldLoadGate> world_load = call.states().world_load;
    const auto start = std::chrono::steady_clock::now();
    Result<records::WorldStateDto> world = read_world_state(*call.local_access->state);
    if (world) {
        diagnostics::record_info_event(kBootstrapReadyContext, kBootstrapReadyMessage,
                                       delivered_counts(*world, startup::elapsed_millis(start)));
        world_load->open(world->active_room_id);
    } else {
        diagnostics::record_error_event(kBootstrapContext, world.error());
        // A world that cannot be loaded must never hold the deferred maintenance back.
        world_load->open();
    }
    return dispatch::answer(std::move(world));
}

}  // namespace vantarel::commands
