#include "storage/worlds/worlds.hpp"

#include <cassert>
#include <utility>
#include <vector>

#include "json/describe.hpp"
#include "rules/footprint.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/posters/posters.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/registration/source_registration.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "storage/worlds/world_contents_removal.hpp"

namespace vantarel::storage {
namespace {

struct TargetCell {
    std::string world_id;
    rules::BoxPlacement placement;
};

// The first other world, in list order, with a free floor cell for the box around its centre.
Result<std::optional<TargetCell>> find_relocation_target(Connection& c, std::string_view world_id,
                                                         const SourceRepresentation& box) {
    const std::vector<WorldGridSize> others = VANTAREL_TRY(list_other_room_sizes(c, world_id));
    for (const WorldGridSize& world : others) {
        const std::string& id = world.id;
        const WorldFloor floor = VANTAREL_TRY(load_world_floor(c, id));
        const rules::Cell centre{floor.size.width / 2, floor.size.depth / 2};
        auto cell = rules::find_free_grid_position(floor.size, floor.boxes, floor.segments, floor.containers,
                                                   box.rotation_quarter_turns, box.size, centre);
        if (cell) return std::optional<TargetCell>(TargetCell{id, *cell});
    }
    return std::optional<TargetCell>();
}

// Keeps the managed root visible when the deleted world is the only world that shows it: its first
// representation there (a floor box before a mounted one) moves, under its own id, to the first other
// world with room for it.
Result<void> relocate_managed_root_box(Connection& c, const SourceLocator& managed_root, std::string_view world_id) {
    auto source = VANTAREL_TRY(prepare(c, "SELECT id FROM folder_sources WHERE locator_hash = ? AND managed = 1"));
    source.bind_blob(1, managed_root.locator_hash);
    if (!VANTAREL_TRY(sql(source.step()))) return {};
    const std::string source_id = VANTAREL_TRY(RowColumns(source).text("id"));

    if (VANTAREL_TRY(source_is_shown_outside_world(c, source_id, world_id))) return {};
    const auto shown = VANTAREL_TRY(first_source_representation(c, world_id, source_id));
    if (!shown) return {};
    const SourceRepresentation& box = *shown;

    const auto target = VANTAREL_TRY(find_relocation_target(c, world_id, box));
    if (!target) return fail(ErrorKind::RoomFull);
    const rules::BoxPlacement& cell = target->placement;
    const std::int64_t now = now_unix_millis();

    if (box.poster_id) {
        if (!VANTAREL_TRY(remove_source_wall_poster(c, *box.poster_id))) return fail(ErrorKind::CorruptData);
        NewBoxRow row;
        row.id = box.box_id;
        row.room_id = target->world_id;
        row.folder_source_id = source_id;
        row.label_override = box.label_override;
        row.color = box.color;
        row.size = box.size;
        row.rotation_quarter_turns = box.rotation_quarter_turns;
        row.grid_x = cell.grid_x;
        row.grid_z = cell.grid_z;
        row.revision = box.box_revision + 1;
        row.created_at = row.updated_at = now;
        return sql(insert_box_row(c, row));
    }

    if (!VANTAREL_TRY(move_box_to_world(c, box.box_id, world_id, target->world_id, cell.grid_x, cell.grid_z, now)))
        return fail(ErrorKind::CorruptData);
    return {};
}

struct Removal {
    std::string world_id;
    std::optional<std::string> password;
    std::int64_t revision = 0;
    std::string active_world_id;
    // Present exactly when a managed root is set: the managed root folder as a source, or why it is unusable.
    std::optional<Result<SourceLocator>> managed_root;
};

Result<void> remove_in_transaction(Connection& c, const Removal& r) {
    auto room = VANTAREL_TRY(prepare(c, "SELECT password_salt, password_hash, revision FROM rooms WHERE id = ?"));
    room.bind(1, r.world_id);
    if (!VANTAREL_TRY(sql(room.step()))) return fail(ErrorKind::NotFound);
    if (VANTAREL_TRY(RowColumns(room).int64("revision")) != r.revision) return fail(ErrorKind::RevisionConflict);
    std::optional<std::string_view> password;
    if (r.password) password = *r.password;
    VANTAREL_TRY(verify_world_password(room, password));

    const auto worlds = VANTAREL_TRY(sql(c.query_int64("SELECT COUNT(*) FROM rooms")));
    if (worlds.value_or(0) < 2) return fail(ErrorKind::LastWorldCannotBeDeleted);

    if (r.managed_root) {
        if (!*r.managed_root) return Unexpected(CoreError(r.managed_root->error().kind()));
        VANTAREL_TRY(relocate_managed_root_box(c, **r.managed_root, r.world_id));
    }

    WorldContentsRemoval contents{r.world_id, r.revision, VANTAREL_TRY(list_sources_shown_in_world(c, r.world_id)),
                                  IdentityAliases::Keep};

    if (r.world_id == r.active_world_id) {
        auto successor =
            VANTAREL_TRY(prepare(c, "SELECT id FROM rooms WHERE id <> ? ORDER BY sort_order, created_at LIMIT 1"));
        successor.bind(1, r.world_id);
        if (!VANTAREL_TRY(sql(successor.step()))) return fail(ErrorKind::CorruptData);
        const std::string next = VANTAREL_TRY(RowColumns(successor).text("id"));
        VANTAREL_TRY(write_active_world_id(c, next, now_unix_millis()));
    }

    return remove_world_contents(c, contents);
}

}  // namespace

Result<void> remove_world(const LocalState& state, std::string_view world_id,
                          const std::optional<std::string>& password, std::int64_t revision) {
    // Runs inside the caller's undoable change, which holds the write gate.
    assert(state.write_gate && state.write_gate->held());
    DatabasePool& pool = *state.database;
    Removal removal{std::string(world_id), password, revision, {}, std::nullopt};
    auto active = resolve_active_room_id(pool);
    if (!active) {
        // Without any world the database is not what this program leaves behind.
        if (active.error().kind() == ErrorKind::NotFound) return fail(ErrorKind::CorruptData);
        return Unexpected(std::move(active).error());
    }
    removal.active_world_id = std::move(*active);
    // One metadata read of the managed root folder; its failure counts only once the deletion reaches
    // the relocation step, after the revision, password and last-world checks.
    if (state.managed_root) removal.managed_root = resolve_source_locator(*state.managed_root, false);

    return run_in_deferred_transaction(pool, [&removal](Connection& c) { return remove_in_transaction(c, removal); });
}

}  // namespace vantarel::storage
