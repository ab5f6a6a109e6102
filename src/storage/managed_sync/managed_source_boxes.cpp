/*
 * Gives a managed source a box in each world where it belongs and does not yet stand. For each
 * world it settles the stored reference, derives the placement id, checks for suppression and
 * deletion, then searches a free cell and inserts the box. The result lists the source's boxes,
 * old and new, and tells whether one was created. A separate reader loads the current view of such
 * boxes for an answer.
 */
#include "storage/managed_sync/managed_sync.hpp"

#include <algorithm>
#include <limits>

#include "managed_fs/managed_entry_keys.hpp"
#include "rules/portable_paths.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/landing_cells.hpp"
#include "storage/sync_base/sync_base.hpp"

namespace vantarel::storage {

using managed_fs::derive_global_world_placement_id;

namespace {

struct World {
    std::string id;
    std::int64_t width = 0;
    std::int64_t depth = 0;
};

Result<std::vector<World>> read_worlds(Connection& c, const std::optional<std::string>& only_world) {
    // A named world that does not exist gives an empty list, so no box is made and no error
    // raised.
    auto statement = VANTAREL_TRY(
        prepare(c, only_world ? "SELECT id, grid_width, grid_depth FROM rooms WHERE id = ?"
                              : "SELECT id, grid_width, grid_depth FROM rooms ORDER BY sort_order, created_at"));
    if (only_world) statement.bind(1, *only_world);
    std::vector<World> worlds;
    while (VANTAREL_TRY(step(statement)))
        worlds.push_back({statement.column_text(0), statement.column_int64(1), statement.column_int64(2)});
    return worlds;
}

Result<bool> exists(Connection& c, std::string_view query, std::string_view first, std::string_view second = {}) {
    auto statement = VANTAREL_TRY(prepare(c, query));
    statement.bind(1, first);
    // Left unbound for queries with one parameter. The query has to yield one row with a number,
    // as SELECT EXISTS does.
    if (!second.empty()) statement.bind(2, second);
    VANTAREL_TRY(step(statement));
    return statement.column_int64(0) != 0;
}

// Refuses a grid size outside 32 bits instead of cutting it to a wrong but plausible one.
Result<std::int32_t> fit_i32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return fail(ErrorKind::CorruptData);
    return static_cast<std::int32_t>(value);
}

// Whether another device deleted this placement.
Result<bool> placement_tombstoned(Connection& c, std::string_view placement_id) {
    return exists(c,
                  "SELECT EXISTS(SELECT 1 FROM portable_tombstones WHERE entity_kind = 'box' AND entity_id = ?1 "
                  "UNION ALL SELECT 1 FROM portable_entity_versions WHERE entity_kind = 'box' AND entity_id = ?1 "
                  "AND tombstone = 1)",
                  placement_id);
}

}  // namespace

Result<SourceBoxes> ensure_managed_source_boxes(Connection& c, const records::ManagedSyncConfigDto& config,
                                                std::string_view source_id, bool suppressed,
                                                const std::optional<std::string>& only_world,
                                                const std::optional<std::string>& workspace_id) {
    SourceBoxes out;
    // Lists the source's boxes in all worlds, even when `only_world` limits where new ones are
    // made.
    out.box_ids = VANTAREL_TRY(list_source_box_ids(c, source_id));
    for (const World& world : VANTAREL_TRY(read_worlds(c, only_world))) {
        const bool shown = VANTAREL_TRY(source_is_shown_in_world(c, world.id, source_id));
        const std::int64_t now = now_unix_millis();
        const bool is_home = world.id == config.home_room_id;

        // The passed suppression reaches only a new reference in the home world; an existing
        // reference keeps its flag. With `suppressed` true and no references yet, the home world
        // gets no box while other worlds still can.
        const bool stored_suppressed =
            VANTAREL_TRY(ensure_managed_reference(c, source_id, world.id, suppressed && is_home, now));

        std::string placement_id = VANTAREL_TRY(
            is_home && workspace_id ? rules::derive_automatic_placement_id(*workspace_id, source_id)
                                    : derive_global_world_placement_id(
                                          workspace_id ? std::optional<std::string_view>(*workspace_id) : std::nullopt,
                                          source_id, world.id));
        std::string kind = is_home ? "automatic" : "explicit";
        const bool tombstoned = VANTAREL_TRY(placement_tombstoned(c, placement_id));
        // Turns the deletion into a stored suppression, so the reference agrees with it from now
        // on.
        if (tombstoned && !stored_suppressed) VANTAREL_TRY(suppress_managed_reference(c, source_id, world.id, now));
        // Comes after the reference is ensured, so a world has its reference even when no box is
        // made in it.
        if (shown || stored_suppressed || tombstoned) continue;

        // The home world's automatic id depends on the workspace and the source alone: after the home
        // world changed, the box kept in the former home world already carries it. This world then
        // gets the id of an explicit placement of its own.
        if (is_home && workspace_id &&
            VANTAREL_TRY(exists(c, "SELECT EXISTS(SELECT 1 FROM boxes WHERE id = ?)", placement_id))) {
            placement_id =
                VANTAREL_TRY(derive_global_world_placement_id(std::string_view(*workspace_id), source_id, world.id));
            kind = "explicit";
        }

        const std::int32_t width = VANTAREL_TRY(fit_i32(world.width));
        const std::int32_t depth = VANTAREL_TRY(fit_i32(world.depth));
        rules::Cell landing = default_landing_cell({width, depth});
        if (is_home)
            landing = {std::clamp(config.landing_grid_x, 0, std::max(width - 1, 0)),
                       std::clamp(config.landing_grid_z, 0, std::max(depth - 1, 0))};
        // Made anew for each world, because the floor it caches belongs to one world only.
        LandingSearch search{world.id, landing, std::nullopt};
        auto cell = find_free_landing_cell(c, search, records::SourceKind::Directory);
        if (!cell) {
            // A full world is passed over so that the remaining worlds still get their boxes. Its
            // reference is not suppressed, so a later call can try again; other errors end the
            // whole call.
            if (cell.error().kind() == ErrorKind::RoomFull) continue;
            return Unexpected(std::move(cell).error());
        }

        NewBoxRow row;
        row.id = placement_id;
        row.room_id = world.id;
        row.folder_source_id = std::string(source_id);
        row.color = std::string(kManagedBoxColor);
        row.grid_x = cell->x;
        row.grid_z = cell->z;
        row.created_at = row.updated_at = now;
        row.portable_placement_kind = kind;
        VANTAREL_TRY(sql(insert_box_row(c, row)));
        if (workspace_id) {
            VANTAREL_TRY(record_portable_placement_alias(c, placement_id, source_id, kind, now));
        }
        out.box_ids.push_back(std::move(placement_id));
        out.created = true;
    }
    return out;
}

std::vector<records::BoxDto> load_managed_box_view(DatabasePool& pool, const std::set<std::string>& box_ids) {
    std::vector<records::BoxDto> boxes;
    for (const std::string& id : box_ids) {  // a std::set already holds them in byte order
        // Each box is read in its own transaction, and one that cannot be read is left out, so the
        // answer may hold fewer boxes than ids.
        auto read = run_in_deferred_transaction(pool, [&](Connection& c) { return read_box(c, id); });
        if (read) boxes.push_back(std::move(*read));
    }
    return boxes;
}

}  // namespace vantarel::storage
