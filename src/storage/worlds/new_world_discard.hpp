#pragma once
// Taking back a world that a command has just stored but could not show: its boxes with their placement
// aliases, its storage containers, its wall posters and wall-mounted boxes, its rooms row with everything
// that goes with it, the folder sources the command registered for it (unless another box or wall still
// shows them) with their source aliases, the managed-sync home as it was, and the previous active world.
// One "BEGIN IMMEDIATE" transaction: all of it, or (on failure) none of it.
//
// Runs under the caller's undoable change, which still holds the write gate.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct NewWorldDiscard {
    std::string world_id;
    std::string previous_active_world_id;
    // Only when a managed root is active: the home world and landing cell to put back.
    std::optional<records::ManagedSyncConfigDto> previous_managed_sync;
    // In registration order; a source still named by a box or a wall-mounted box elsewhere stays.
    std::vector<std::string> registered_source_ids;
};

// The database failure of the begin, a statement or the commit.
Result<void> discard_new_world(DatabasePool& pool, const NewWorldDiscard& discard);

// Every folder source id, for telling afterwards which sources a command added.
Result<std::set<std::string>> folder_source_ids(DatabasePool& pool);
// The folder sources that exist now and were not in `before`, oldest first.
Result<std::vector<std::string>> folder_sources_added_since(DatabasePool& pool, const std::set<std::string>& before);

}  // namespace vantarel::storage
