// Moving a box and changing its appearance: each one labelled undoable change around one
// "BEGIN IMMEDIATE" transaction, held apart from the workspace synchronisation by its locks.

#include <mutex>
#include <string>
#include <utility>

#include "commands/boxes/placement/box_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "json/describe.hpp"
#include "rules/user_text.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

using records::BoxDto;
using storage::Connection;
using storage::StoredBox;

constexpr std::string_view kOperation = "3d_object_mutation";

struct Phases {
    std::string_view begin;
    std::string_view commit;
};

// Runs `work(Connection&) -> Result<BoxDto>` in one "BEGIN IMMEDIATE" transaction while the
// synchronisation locks keep every scan and synchronisation run out (taken after the write gate, in the
// order the local state fixes).
template <class F>
Result<BoxDto> in_box_transaction(const storage::LocalState& state, Phases phases, F&& work) {
    const std::string operation_id = util::Uuid::new_v7().to_string();
    std::scoped_lock sync(*state.managed_root_lock, *state.portable_sync_lock);
    auto transaction =
        VANTAREL_TRY(storage::begin_storage_transaction(*state.database, kOperation, phases.begin, operation_id));
    return storage::run_in_and_commit(std::move(transaction), kOperation, phases.commit, operation_id,
                                      std::forward<F>(work));
}

// The stored box, refused when its revision is not the one the interface saw.
Result<StoredBox> load_box_at_revision(Connection& c, std::string_view id, std::int64_t revision) {
    StoredBox stored = VANTAREL_TRY(storage::read_stored_box(c, id));
    if (stored.box.revision != revision) return fail(ErrorKind::RevisionConflict);
    return stored;
}

// The box at its stored place must carry nothing before it may change where or how large it is. Only
// what can stand on it there, or meet it at `target`, is read.
Result<storage::WorldFloor> load_floor_for_change(Connection& c, const StoredBox& stored,
                                                  const rules::BoxPlacement& target) {
    const rules::BoxPlacement standing = storage::placement_of(stored.box);
    storage::FloorQuery query;
    query.except_box_id = stored.box.id;
    query.near = {rules::box_rect(standing), rules::box_rect(target)};
    auto floor = VANTAREL_TRY(storage::load_world_floor(c, stored.box.room_id, query));
    if (rules::has_boxes_on_top(standing, floor.boxes, floor.containers)) return fail(ErrorKind::BoxSupportsOthers);
    return floor;
}

struct MoveTarget {
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation = 0;
};

Result<BoxDto> move_in_transaction(Connection& c, const std::string& id, MoveTarget to, std::int64_t revision) {
    StoredBox stored = VANTAREL_TRY(load_box_at_revision(c, id, revision));
    const rules::BoxPlacement target{to.grid_x, to.grid_y, to.grid_z, to.rotation, stored.box.size};
    const auto floor = VANTAREL_TRY(load_floor_for_change(c, stored, target));
    VANTAREL_TRY(rules::validate_box_placement(target, floor.size, floor.boxes, floor.segments, floor.containers));

    VANTAREL_TRY(storage::move_box_at_revision(c, id, revision, target, storage::now_unix_millis()));

    BoxDto box = std::move(stored.box);
    box.grid_x = to.grid_x;
    box.grid_y = to.grid_y;
    box.grid_z = to.grid_z;
    box.rotation_quarter_turns = to.rotation;
    box.revision = revision + 1;
    return box;
}

struct Appearance {
    std::string name;   // trimmed
    std::string color;  // upper case
    records::BoxSize size = records::BoxSize::Normal;
};

Result<BoxDto> restyle_in_transaction(Connection& c, const std::string& id, const Appearance& look,
                                      std::int64_t revision) {
    StoredBox stored = VANTAREL_TRY(load_box_at_revision(c, id, revision));
    // A rename or recolour never looks at the surroundings.
    if (look.size != stored.box.size) {
        rules::BoxPlacement resized = storage::placement_of(stored.box);
        resized.size = look.size;
        const auto floor = VANTAREL_TRY(load_floor_for_change(c, stored, resized));
        VANTAREL_TRY(rules::validate_box_placement(resized, floor.size, floor.boxes, floor.segments, floor.containers));
    }

    VANTAREL_TRY(storage::restyle_box_at_revision(c, id, revision, look.name, look.color, look.size,
                                                  storage::now_unix_millis()));

    BoxDto box = std::move(stored.box);
    box.name = look.name;
    box.color = look.color;
    box.size = look.size;
    box.revision = revision + 1;
    return box;
}

}  // namespace

Outcome move_box(CommandCall& call, std::string id, std::int32_t grid_x, std::int32_t grid_y, std::int32_t grid_z,
                 std::int32_t rotation, std::int64_t revision) {
    MoveTarget to;
    to.grid_x = grid_x;
    to.grid_y = grid_y;
    to.grid_z = grid_z;
    to.rotation = rotation;
    return dispatch::answer(
        dispatch::run_undoable_change(*call.local_access->state, "Move object",
                                      [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<BoxDto>> {
                                          if (to.rotation < 0 || to.rotation > 3)
                                              return fail(ErrorKind::InvalidPosition);
                                          BoxDto moved = VANTAREL_TRY(in_box_transaction(
                                              state, {"begin_move_or_rotate", "commit_move_or_rotate"},
                                              [&](Connection& c) { return move_in_transaction(c, id, to, revision); }));
                                          // Moving onto its own place still raises the revision, so it is a change too.
                                          return dispatch::changed(std::move(moved));
                                      }));
}

Outcome update_box_appearance(CommandCall& call, std::string id, std::string name, std::string color,
                              records::BoxSize size, std::int64_t revision) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Change object appearance",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<BoxDto>> {
            // Name and colour are refused before the box is even looked up.
            Appearance look;
            look.name = VANTAREL_TRY(rules::validate_object_name(name));
            look.color = VANTAREL_TRY(rules::validate_hex_color(color));
            look.size = size;
            BoxDto restyled = VANTAREL_TRY(
                in_box_transaction(state, {"begin_appearance_or_scale", "commit_appearance_or_scale"},
                                   [&](Connection& c) { return restyle_in_transaction(c, id, look, revision); }));
            return dispatch::changed(std::move(restyled));
        }));
}

}  // namespace vantarel::commands
