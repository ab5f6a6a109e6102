#include "storage/managed_sync/managed_sync_config.hpp"

#include <optional>
#include <string>

#include "storage/database/sql_result.hpp"
#include "storage/database/sql_transaction.hpp"
#include "util/time.hpp"

namespace vantarel::storage {
namespace {

// Where boxes for new entries land when the stored cell is unusable: the default cell when the world is
// large enough, else the world's middle cell.
constexpr std::int64_t kDefaultLandingCell = 4;

struct HomeWorld {
    std::string id;
    std::int64_t width;
    std::int64_t depth;
};

std::int64_t landing_within(std::int64_t extent) { return kDefaultLandingCell < extent ? kDefaultLandingCell : extent / 2; }

SqlResult<std::optional<HomeWorld>> read_world(Connection& connection, std::string_view sql,
                                               std::optional<std::string_view> id) {
    auto statement = connection.prepare(sql);
    if (!statement) return Unexpected(std::move(statement).error());
    if (id) statement->bind(1, *id);
    auto row = statement->step();
    if (!row) return Unexpected(std::move(row).error());
    if (!*row) return std::optional<HomeWorld>();
    return std::optional<HomeWorld>(
        HomeWorld{statement->column_text(0), statement->column_int64(1), statement->column_int64(2)});
}

SqlResult<void> ensure_rows(Connection& connection) {
    const std::int64_t now = util::now_unix_millis();
    auto first = read_world(connection,
                            "SELECT id, grid_width, grid_depth FROM rooms ORDER BY sort_order, created_at LIMIT 1",
                            std::nullopt);
    if (!first) return Unexpected(std::move(first).error());

    auto current = connection.prepare(
        "SELECT home_room_id, landing_grid_x, landing_grid_z FROM managed_sync_config WHERE id = 1");
    if (!current) return Unexpected(std::move(current).error());
    auto row = current->step();
    if (!row) return Unexpected(std::move(row).error());

    if (!*row) {
        current = Statement();
        auto insert = connection.prepare(
            "INSERT INTO managed_sync_config (id, home_room_id, landing_grid_x, landing_grid_z, revision, "
            "created_at, updated_at) VALUES (1, ?1, ?2, ?3, 1, ?4, ?4)");
        if (!insert) return Unexpected(std::move(insert).error());
        if (*first) insert->bind(1, (*first)->id);
        else insert->bind_null(1);
        insert->bind(2, *first ? landing_within((*first)->width) : kDefaultLandingCell);
        insert->bind(3, *first ? landing_within((*first)->depth) : kDefaultLandingCell);
        insert->bind(4, now);
        if (auto done = insert->run(); !done) return done;
    } else {
        std::optional<std::string> home;
        if (!current->column_is_null(0)) home = current->column_text(0);
        const std::int64_t x = current->column_int64(1);
        const std::int64_t z = current->column_int64(2);
        current = Statement();

        std::optional<HomeWorld> world;
        if (home) {
            auto found = read_world(connection, "SELECT id, grid_width, grid_depth FROM rooms WHERE id = ?1", *home);
            if (!found) return Unexpected(std::move(found).error());
            world = std::move(*found);
        }
        if (!world) world = *first;
        const bool home_fits = world.has_value() == home.has_value() && (!world || world->id == *home);
        const bool cell_fits = !world || (x < world->width && z < world->depth);
        if (!home_fits || !cell_fits) {
            auto repair = connection.prepare(
                "UPDATE managed_sync_config SET home_room_id = ?1, landing_grid_x = ?2, landing_grid_z = ?3, "
                "revision = revision + 1, updated_at = ?4 WHERE id = 1");
            if (!repair) return Unexpected(std::move(repair).error());
            if (world) repair->bind(1, world->id);
            else repair->bind_null(1);
            repair->bind(2, world && !cell_fits ? landing_within(world->width) : x);
            repair->bind(3, world && !cell_fits ? landing_within(world->depth) : z);
            repair->bind(4, now);
            if (auto done = repair->run(); !done) return done;
        }
    }

    auto state = connection.prepare(
        "INSERT INTO managed_sync_state (id, generation, baseline_complete, last_scan_at, updated_at) "
        "VALUES (1, 0, 0, NULL, ?1) ON CONFLICT (id) DO NOTHING");
    if (!state) return Unexpected(std::move(state).error());
    state->bind(1, now);
    return state->run();
}

}  // namespace

Result<void> ensure_managed_sync_config(DatabasePool& pool) {
    auto done = pool.run([](Connection& connection) {
                        return in_sql_transaction(connection, "BEGIN IMMEDIATE", ensure_rows);
                    });
    if (!done) return Unexpected(CoreError::database(std::move(done).error()));
    return {};
}

Result<records::ManagedSyncConfigDto> load_managed_sync_config(DatabasePool& pool) {
    VANTAREL_TRY(ensure_managed_sync_config(pool));
    auto row = pool.run([](Connection& c) -> SqlResult<std::optional<records::ManagedSyncConfigDto>> {
                       auto statement = c.prepare(
                           "SELECT home_room_id, landing_grid_x, landing_grid_z, revision "
                           "FROM managed_sync_config WHERE id = 1");
                       if (!statement) return Unexpected(std::move(statement).error());
                       auto found = statement->step();
                       if (!found) return Unexpected(std::move(found).error());
                       if (!*found || statement->column_is_null(0)) return std::optional<records::ManagedSyncConfigDto>();
                       records::ManagedSyncConfigDto config;
                       config.home_room_id = statement->column_text(0);
                       config.landing_grid_x = static_cast<std::int32_t>(statement->column_int64(1));
                       config.landing_grid_z = static_cast<std::int32_t>(statement->column_int64(2));
                       config.revision = statement->column_int64(3);
                       return std::optional<records::ManagedSyncConfigDto>(std::move(config));
                   });
    if (!row) return Unexpected(CoreError::database(std::move(row).error()));
    if (!*row) return Unexpected(CoreError(ErrorKind::CorruptData));
    return std::move(**row);
}

Result<bool> set_managed_home_world(Connection& c, std::string_view home_room_id,
                                    std::int64_t landing_grid_x, std::int64_t landing_grid_z, std::int64_t now) {
    auto home = VANTAREL_TRY(prepare(c,
                                     "UPDATE managed_sync_config SET home_room_id = ?, landing_grid_x = ?, "
                                     "landing_grid_z = ?, revision = revision + 1, updated_at = ? WHERE id = 1"));
    home.bind(1, home_room_id).bind(2, landing_grid_x).bind(3, landing_grid_z).bind(4, now);
    VANTAREL_TRY(run(home));
    return c.changes() == 1;
}

}  // namespace vantarel::storage
