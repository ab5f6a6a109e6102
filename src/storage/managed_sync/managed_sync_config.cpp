/*
 * Keeps two single-row tables, each addressed by id 1: the configuration and the scan state. Every
 * load of the configuration first runs the ensure step, which inserts missing rows and repairs a
 * home that no longer holds, so reading it can also write. Functions that take a connection leave
 * the transaction to their caller, while those that take the pool wrap the same work in one. Each
 * update of the configuration raises its revision, which is how a writer holding an older one is
 * noticed. Reading the scan state creates nothing, so the ensure step must have run before.
 */
#include "storage/managed_sync/managed_sync.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
namespace {

constexpr std::int32_t kPreferredLandingCell = 4;

// The cell stays in 64 bits here, so a stored value too large for a grid can still be compared and
// repaired instead of failing the read.
struct StoredHome {
    std::optional<std::string> home_room_id;
    std::int64_t landing_grid_x = 0;
    std::int64_t landing_grid_z = 0;
};

// Needs row 1 to exist, which is why the ensure step inserts before it calls this.
Result<StoredHome> read_stored_home(Connection& c) {
    auto row = VANTAREL_TRY(
        prepare(c, "SELECT home_room_id, landing_grid_x, landing_grid_z FROM managed_sync_config WHERE id = 1"));
    if (!VANTAREL_TRY(step(row))) return Unexpected(CoreError::database(SqlFailure::layer("Query returned no rows")));
    StoredHome home;
    // A NULL home stays empty and later counts as invalid, which leads to the repair.
    if (!row.column_is_null(0)) home.home_room_id = row.column_text(0);
    home.landing_grid_x = row.column_int64(1);
    home.landing_grid_z = row.column_int64(2);
    return home;
}

// A home that names an existing world whose grid still holds the landing cell.
Result<bool> home_is_valid(Connection& c, const StoredHome& home) {
    if (!home.home_room_id) return false;
    const auto size = VANTAREL_TRY(read_room_size(c, *home.home_room_id));
    // A world that is gone is an answer, not an error: it makes the caller repair the row. A
    // failed read is passed on instead.
    if (!size) return false;
    // Cells count from 0: in a world 5 wide, x = 4 is accepted and x = 5 is not.
    return home.landing_grid_x >= 0 && home.landing_grid_x < size->width && home.landing_grid_z >= 0 &&
           home.landing_grid_z < size->depth;
}

}  // namespace

// A world of 3 by 10 gives (2, 4). A width of 0 would give -1, which the outer max lifts to 0.
rules::Cell default_landing_cell(rules::RoomSize size) {
    return {std::max(0, std::min(kPreferredLandingCell, size.width - 1)),
            std::max(0, std::min(kPreferredLandingCell, size.depth - 1))};
}

Result<void> ensure_managed_sync_config_in(Connection& c) {
    // Read before any write, even when the stored row is fine, so having no world fails with
    // nothing changed.
    const auto first = VANTAREL_TRY(read_first_room_size(c));
    if (!first) return Unexpected(CoreError::database(SqlFailure::layer("Query returned no rows")));
    const std::int64_t now = now_unix_millis();
    const rules::Cell landing = default_landing_cell(first->size);

    // An existing row keeps its home, cell and revision; only a new one starts at revision 1.
    auto insert = VANTAREL_TRY(prepare(c,
                                       "INSERT INTO managed_sync_config (id, home_room_id, landing_grid_x, "
                                       "landing_grid_z, revision, created_at, updated_at) VALUES (1, ?1, ?2, ?3, 1, "
                                       "?4, ?4) ON CONFLICT(id) DO NOTHING"));
    insert.bind(1, first->id).bind(2, std::int64_t{landing.x}).bind(3, std::int64_t{landing.z}).bind(4, now);
    VANTAREL_TRY(run(insert));

    // A repair always returns to the first world, even when only the cell left a home world that still
    // exists: the user's choice no longer holds, and the first world is the one every device agrees on.
    if (!VANTAREL_TRY(home_is_valid(c, VANTAREL_TRY(read_stored_home(c))))) {
        auto repair =
            VANTAREL_TRY(prepare(c,
                                 "UPDATE managed_sync_config SET home_room_id = ?1, landing_grid_x = ?2, "
                                 "landing_grid_z = ?3, revision = revision + 1, updated_at = ?4 WHERE id = 1"));
        repair.bind(1, first->id).bind(2, std::int64_t{landing.x}).bind(3, std::int64_t{landing.z}).bind(4, now);
        VANTAREL_TRY(run(repair));
    }

    // An existing row keeps its generation and baseline, so running this at every load loses no
    // scan progress.
    auto state =
        VANTAREL_TRY(prepare(c,
                             "INSERT INTO managed_sync_state (id, generation, baseline_complete, "
                             "last_scan_at, updated_at) VALUES (1, 0, 0, NULL, ?1) ON CONFLICT(id) DO NOTHING"));
    state.bind(1, now);
    return run(state);
}

Result<void> ensure_managed_sync_config(DatabasePool& pool) {
    // An immediate transaction takes SQLite's write lock at the start, so no other writer can
    // change the row between the check and the repair.
    return run_in_immediate_transaction(pool, [](Connection& c) { return ensure_managed_sync_config_in(c); });
}

Result<records::ManagedSyncConfigDto> load_managed_sync_config_in(Connection& c) {
    VANTAREL_TRY(ensure_managed_sync_config_in(c));
    auto row = VANTAREL_TRY(prepare(
        c, "SELECT home_room_id, landing_grid_x, landing_grid_z, revision FROM managed_sync_config WHERE id = 1"));
    if (!VANTAREL_TRY(step(row))) return Unexpected(CoreError::database(SqlFailure::layer("Query returned no rows")));
    const RowColumns columns(row);
    auto home = VANTAREL_TRY(columns.optional_text("home_room_id"));
    if (!home) return Unexpected(CoreError(ErrorKind::CorruptData));
    records::ManagedSyncConfigDto config;
    config.home_room_id = std::move(*home);
    config.landing_grid_x = VANTAREL_TRY(columns.int32("landing_grid_x"));
    config.landing_grid_z = VANTAREL_TRY(columns.int32("landing_grid_z"));
    // Read by position, so the revision must stay fourth in the SELECT.
    config.revision = row.column_int64(3);
    return config;
}

Result<records::ManagedSyncConfigDto> load_managed_sync_config(DatabasePool& pool) {
    return run_in_immediate_transaction(pool, [](Connection& c) { return load_managed_sync_config_in(c); });
}

// Neither the world nor the cell is checked here. A pair that does not fit is stored, then
// replaced by the next ensure step.
Result<bool> set_managed_home_world(Connection& c, std::string_view home_room_id, std::int64_t landing_grid_x,
                                    std::int64_t landing_grid_z, std::int64_t now) {
    auto home = VANTAREL_TRY(prepare(c,
                                     "UPDATE managed_sync_config SET home_room_id = ?, landing_grid_x = ?, "
                                     "landing_grid_z = ?, revision = revision + 1, updated_at = ? WHERE id = 1"));
    home.bind(1, home_room_id).bind(2, landing_grid_x).bind(3, landing_grid_z).bind(4, now);
    VANTAREL_TRY(run(home));
    return c.changes() == 1;
}

Result<void> set_managed_home_world_at_revision(Connection& c, std::string_view home_room_id,
                                                std::int64_t landing_grid_x, std::int64_t landing_grid_z,
                                                std::int64_t revision, std::int64_t now) {
    // Comparing and raising the revision in one statement leaves no gap for another writer. With
    // the row at 7, a first caller passing 7 leaves it at 8, and a second one passing 7 matches no
    // row.
    auto update = VANTAREL_TRY(prepare(c,
                                       "UPDATE managed_sync_config SET home_room_id = ?, landing_grid_x = ?, "
                                       "landing_grid_z = ?, revision = revision + 1, updated_at = ? WHERE id = 1 AND "
                                       "revision = ?"));
    update.bind(1, home_room_id).bind(2, landing_grid_x).bind(3, landing_grid_z).bind(4, now).bind(5, revision);
    return run_at_revision(c, update);
}

Result<ManagedScanState> read_managed_scan_state(Connection& c) {
    auto statement =
        VANTAREL_TRY(prepare(c, "SELECT generation, baseline_complete FROM managed_sync_state WHERE id = 1"));
    // The type check comes before the values are read, because SQLite would otherwise silently
    // convert text to a number.
    if (!VANTAREL_TRY(step(statement)) || !statement.column_is_integer(0) || !statement.column_is_integer(1))
        return fail(ErrorKind::Database);
    return ManagedScanState{statement.column_int64(0), statement.column_int64(1) == 1};
}

// The generation is stored as given, without comparing it to the current one, and without row 1
// the update changes nothing.
Result<void> close_managed_scan_generation(Connection& c, std::int64_t generation, std::int64_t scan_started_at) {
    auto closed = VANTAREL_TRY(prepare(
        c,
        "UPDATE managed_sync_state SET generation = ?1, baseline_complete = 1, last_scan_at = ?2, updated_at = ?2 "
        "WHERE id = 1"));
    closed.bind(1, generation).bind(2, scan_started_at);
    return run(closed);
}

}  // namespace vantarel::storage
