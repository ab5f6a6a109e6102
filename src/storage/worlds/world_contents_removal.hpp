#pragma once
// Removing one world's contents: the wall-mounted sources and wall posters on its segments, its boxes,
// its storage containers and its rooms row (the schema takes the segments, lights, floor lines, session,
// device-local content bookkeeping, managed-root references and package identities with it), then the
// folder sources nothing shows any more. Both deleting a world and taking back a world that was never
// shown go through here, inside their own transaction.
//
// What stays for synchronisation: the outbox rows the schema's triggers record for every removed row (how
// other devices learn of the deletion), the stored entity versions and tombstones, and the placement
// intents, which the next publication settles. The source and placement aliases of a deleted world stay
// too: they fold a replayed change that still names an old id onto its canonical entity, which the
// deletion's tombstone then keeps deleted; without them such a change would bring the entity back under
// the old id. They go with the deletion's history once every device has passed it (the compaction of
// portable/sync/history_compaction.hpp). Only a world that was never shown takes its aliases with it at
// once, as nothing but its own creation ever named them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

enum class IdentityAliases {
    Keep,
    // The placement aliases of the world's boxes and the source aliases of each forgotten source go too.
    Remove,
};

struct WorldContentsRemoval {
    std::string world_id;
    // When set, the rooms row goes only at this revision; RevisionConflict otherwise.
    std::optional<std::int64_t> revision;
    // Folder sources to forget once no box and no wall-mounted source shows them, in this order.
    std::vector<std::string> source_ids;
    IdentityAliases aliases = IdentityAliases::Keep;
};

// Runs inside the caller's transaction. RevisionConflict (only with a revision), Database.
Result<void> remove_world_contents(Connection& c, const WorldContentsRemoval& removal);

}  // namespace vantarel::storage
