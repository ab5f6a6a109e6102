#pragma once
// The work the background tasks run, taken from the modules that own it.

#include "app/background/services.hpp"

namespace vantarel::app {

background::BackgroundServices startup_background_services();

// The one-time workspace step of a started state: a synchronisation and, while the workspace folder
// carries no migration marker, a forced checkpoint and then the marker. The set-up step runs it after
// creating a database; the deferred maintenance runs it on an existing one.
Result<void> ensure_v157_workspace_migration(const storage::LocalState& state);

}  // namespace vantarel::app
