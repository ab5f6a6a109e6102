#pragma once
// The work the background tasks run, taken from the modules that own it. Work whose module is not part
// of this build answers `CommandUnavailable`, so each task logs its failed pass and carries on instead
// of pretending that something was synchronised or backed up.

#include "app/background/services.hpp"

namespace vantarel::app {

background::BackgroundServices startup_background_services();

}  // namespace vantarel::app
