#pragma once
// Connects what runs after the storage start-up: the gates and channels that commands, the watcher and
// the background tasks share, the managed-root watcher, the eleven state objects commands receive, and
// the five background tasks. Nothing here is fatal: a watcher that cannot start is logged and the
// periodic scans remain.

#include <memory>

#include "app/background/clock.hpp"
#include "app/background/services.hpp"
#include "app/background/tasks.hpp"
#include "app/setup_step.hpp"
#include "dispatch/host.hpp"
#include "dispatch/state_objects.hpp"
#include "internet/internet_sessions.hpp"
#include "native/local_media.hpp"

namespace vantarel::app {

struct WiringTargets {
    dispatch::StateRegistry& registry;
    std::shared_ptr<dispatch::Host> host;
    std::shared_ptr<background::Clock> clock;
    background::BackgroundServices services;
};

// What the running application keeps besides the registry: the tasks, and the two services that
// answer the custom schemes.
struct RunningApplication {
    background::BackgroundTasks tasks;
    std::shared_ptr<native::LocalMediaRegistry> media;
    std::shared_ptr<internet::InternetWorldService> remote_world;
};

// The window close's workspace work: the synchronisation, checkpoint and backup services that the
// background tasks run.
std::shared_ptr<dispatch::WindowClosingServices> window_closing_services(
    const background::BackgroundServices& services);

// Registers in this order: diagnostics, state, preferences, world-load gate, local-access gate, local
// media, internet worlds, drop broker, terminals, program-window portals, workspace-folder choices;
// then starts the maintenance, backup, workspace-sync, managed-sync and idle memory release tasks.
RunningApplication wire_startup(WiringTargets targets, StartupInputs inputs);

}  // namespace vantarel::app
