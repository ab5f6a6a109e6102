#pragma once
// Boxes under the ids other devices gave them. Every box id a change names is kept as an alias of the
// canonical placement the box lives under: an explicit placement (one the user made) is its own, and a
// source's automatic placement, which several devices may each have made for the same source, lives
// under the one id every device derives from the workspace and the source. The canonical box is then
// merged with the winner among the versions of all its aliases.

#include <set>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "portable/sync/incoming_merge.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

using BoxIdSet = std::set<std::string, std::less<>>;

// What an incoming mutation is applied with: the envelope it came in (its version), the boxes of the
// same envelope or checkpoint taken as their source's automatic placement, and the rooms whose intents
// changed (materialised by the caller afterwards; none: at once).
struct IncomingMutationScope {
    const ActiveWorkspaceLayout& workspace;
    const records::workspace::ChangeEnvelope& envelope;
    const BoxIdSet& automatic_placements;
    RoomSet* rooms = nullptr;
};

// One box mutation, inside the caller's apply transaction. InvalidWorkspaceMetadata for a box upsert
// without a payload object or a text "folder_source_id"; the merge's errors.
Result<void> reconcile_placement_aliases(storage::Connection& connection, const IncomingMutationScope& scope,
                                         const records::workspace::EntityMutation& mutation);

// Of an envelope's mutations: for each managed source below the workspace folder that it upserts, the
// smallest id among the box upserts naming that source without saying their placement kind.
BoxIdSet collect_automatic_placements(const std::vector<records::workspace::EntityMutation>& mutations);

}  // namespace vantarel::portable::sync
