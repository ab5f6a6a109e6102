#pragma once
// The start-up index, the active world state, box and entry properties and source relations.

#include <string>
#include <vector>

#include "dispatch/command_call.hpp"
#include "records/enums.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// The light world list for the world picker, with the preferences and the status records.
Outcome get_startup_index_arm(CommandCall& call);
// Every world, the active world's view unless it is locked, and the status records; opens the
// world-load gate once its work is done, whatever the outcome.
Outcome get_bootstrap_arm(CommandCall& call);

Outcome get_source_box_properties_arm(CommandCall& call, std::string box_id);
Outcome get_managed_box_properties_arm(CommandCall& call, std::string box_id);
Outcome get_managed_entry_properties_arm(CommandCall& call, std::string box_id, std::string entry_id,
                                         records::ManagedEntryKind kind);

// Which requested box's folder most closely contains another requested box's source.
Outcome get_source_relations_arm(CommandCall& call, std::vector<std::string> reference_ids);

}  // namespace vantarel::commands
