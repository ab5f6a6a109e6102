/*
 * Gives the managed root's items their boxes and keeps the root folder's own source row in shape.
 * Both calls do nothing without a managed root and write through the state's database pool. The
 * first looks in a read transaction and then does all its writing in one immediate transaction,
 * while the second either registers the root or corrects the row found at its locator.
 */
#include "use_cases/managed_materialisation.hpp"

#include <optional>
#include <string>
#include <vector>

#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/registration/source_registration.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::use_cases {

// The rows these calls read and write.
using namespace storage;

Result<bool> materialize_managed_sources(const LocalState& state, std::optional<std::string_view> world_id) {
    if (!state.managed_root) return false;
    DatabasePool& pool = *state.database;
    // A look first, so that nothing to do takes no write lock.
    const bool anything = VANTAREL_TRY(run_in_deferred_transaction(pool, [](Connection& c) -> Result<bool> {
        // Both are needed: without a source there is nothing to show, and without a world there is
        // nowhere to put a box.
        return !VANTAREL_TRY(read_managed_top_level_sources(c)).empty() && VANTAREL_TRY(count_worlds(c)) > 0;
    }));
    if (!anything) return false;
    const records::ManagedSyncConfigDto config = VANTAREL_TRY(load_managed_sync_config(pool));
    std::optional<std::string> only_world;
    if (world_id) only_world = std::string(*world_id);
    std::optional<std::string> workspace_id;
    if (state.workspace_layout) workspace_id = state.workspace_layout->workspace_id;
    // The sources are read again in the transaction that gives them boxes: the managed-root refresh may
    // have deleted one since the look above.
    return run_in_immediate_transaction(pool, [&](Connection& c) -> Result<bool> {
        // Stays true once one source got a box, while the loop still visits the remaining sources.
        // A failure on one of them ends the transaction with that error.
        bool created = false;
        for (const ManagedTopLevelSource& source : VANTAREL_TRY(read_managed_top_level_sources(c))) {
            const SourceBoxes boxes = VANTAREL_TRY(
                ensure_managed_source_boxes(c, config, source.id, source.suppressed, only_world, workspace_id));
            created = created || boxes.created;
        }
        return created;
    });
}

Result<void> ensure_managed_root_source(const LocalState& state, std::string_view world_id) {
    if (!state.managed_root) return {};
    DatabasePool& pool = *state.database;
    // The root is matched by the hash of its resolved locator, not by its name or path text.
    const SourceLocator locator = VANTAREL_TRY(resolve_source_locator(*state.managed_root, false));
    const std::optional<std::string> existing = VANTAREL_TRY(
        run_on_pool(pool, [&](Connection& c) { return find_source_id_at_locator(c, locator.locator_hash); }));

    if (!existing) {
        SourceRegistration registration;
        registration.path = *state.managed_root;
        registration.world_id = std::string(world_id);
        registration.kind = records::SourceKind::Directory;
        registration.managed = true;
        VANTAREL_TRY(register_folder_source(state.managed_root, pool, registration));
        return {};
    }
    // The row exists, so only its fields are set again and the world is not used: this branch adds
    // no box.
    const std::int64_t seen = now_unix_millis();
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        SourceRowChange change;
        change.id = *existing;
        change.managed = true;
        change.display_name = "Vantarel";
        change.status = "available";
        change.last_seen_at = seen;
        change.updated_at = now_unix_millis();
        change.raise_revision = true;
        VANTAREL_TRY(change_source_row(c, change));
        return {};
    });
}

}  // namespace vantarel::use_cases
