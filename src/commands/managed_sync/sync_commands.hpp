#pragma once
// The interface's side of the managed-root synchronisation: driving the full scan, choosing where new
// top-level items land, and acknowledging a folder box's new items. None is undoable.

#include <cstdint>
#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// One step of the full scan; the interface calls again while the answer has `hasMore`.
Outcome synchronize_managed_root(CommandCall& call, bool force);
// A new home world and landing cell, against the configuration revision the interface saw.
Outcome set_managed_sync_config(CommandCall& call, std::string home, std::int32_t x, std::int32_t z,
                                std::int64_t revision);
// Lowers a folder box's new-item count; answers the box.
Outcome acknowledge_managed_new_items(CommandCall& call, std::string box_id, std::uint64_t count);

}  // namespace vantarel::commands
