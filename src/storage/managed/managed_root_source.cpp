/*
 * Finds the managed root's source by the hash of its freshly resolved locator, then takes one of
 * two ways: with no such source the folder is registered, otherwise the row found is updated in
 * place. The world id matters on the first way only, so an existing source is not given a box in
 * that world here.
 */
#include "storage/managed/managed_root_source.hpp"

#include <optional>
#include <string>

#include "storage/boxes/source_rows.hpp"
#include "storage/database/pool_work.hpp"
#include "storage/database/value_columns.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::storage {

Result<void> ensure_managed_root_source(const LocalState& state, std::string_view world_id) {
    if (!state.managed_root) return {};
    DatabasePool& pool = *state.database;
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
    // The sighting time is taken before the work goes to the pool, while updated_at is read when
    // the write itself runs, so the two may differ slightly.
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

}  // namespace vantarel::storage
