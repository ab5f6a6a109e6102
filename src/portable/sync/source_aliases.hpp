#pragma once
// The entry of every incoming mutation. One folder can reach the workspace under several source ids
// (each device that registered it before sources had a device-independent id gave it its own), and old
// change files keep naming them. Every source id a change names is kept as an alias of the canonical id
// its data lives under, with the last version that won for that id; the canonical source is derived anew
// from all of them, so an old id can neither make a second source nor delete one another alias keeps.
// Boxes go to their placement aliases, and the references of every other kind are pointed at the
// canonical ids before the merge.

#include "error/result.hpp"
#include "portable/sync/placement_aliases.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

// One mutation of the scope's envelope (or checkpoint), inside the caller's apply transaction; the
// caller rolls back on an error. InvalidWorkspaceMetadata for a source upsert whose payload or binding is
// out of shape; the errors of the relative path, of the placement fold and of the merge.
Result<void> reconcile_source_aliases(storage::Connection& connection, const IncomingMutationScope& scope,
                                      const records::workspace::EntityMutation& mutation);

// The mutation with its payload's "folder_source_id" naming the canonical source and its "box_id" the
// canonical placement, where those are recorded.
Result<records::workspace::EntityMutation> merge_alias_source_placements(
    storage::Connection& connection, const records::workspace::EntityMutation& mutation);

}  // namespace vantarel::portable::sync
