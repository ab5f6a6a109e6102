// The shell of a world: its ceiling, its floor and the colours of its four outer walls. Each command
// writes only its surface columns of the world row, named with the revision the interface saw, and
// answers with the whole world record.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/floor_plan/surfaces/surface_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "rules/user_text.hpp"
#include "storage/database/database.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::commands {
namespace {

using records::WorldDto;
using storage::Connection;

// The colours are validated (and upper-cased) before the world is looked at.
Result<void> validate_colors(storage::WorldShellChange& change) {
    for (std::optional<std::string>* color :
         {&change.ceiling_color, &change.floor_color, &change.boundary_north_color, &change.boundary_south_color,
          &change.boundary_west_color, &change.boundary_east_color})
        if (*color) **color = VANTAREL_TRY(rules::validate_hex_color(**color));
    return {};
}

Outcome change_surface(CommandCall& call, std::string_view label, const std::string& room_id, std::int64_t revision,
                       storage::WorldShellChange change) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, label,
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<WorldDto>> {
            VANTAREL_TRY(validate_colors(change));
            // The update and the read-back share one transaction, so that a world that cannot be read
            // back is not left changed behind a reported failure.
            auto world =
                VANTAREL_TRY(storage::run_in_deferred_transaction(*state.database, [&](Connection& connection) {
                    return storage::write_world_shell(connection, room_id, revision, change);
                }));
            // The revision always moves on, so even the values already stored are a change to undo.
            return dispatch::changed(std::move(world));
        }));
}

}  // namespace

Outcome set_ceiling_surface(CommandCall& call, std::string room_id, std::string color, records::CeilingStyle style,
                            std::int64_t revision) {
    storage::WorldShellChange change;
    change.ceiling_color = std::move(color);
    change.ceiling_style = style;
    return change_surface(call, "Change ceiling surface", room_id, revision, std::move(change));
}

Outcome set_floor_surface(CommandCall& call, std::string room_id, std::string color, records::FloorMaterial material,
                          std::int64_t revision) {
    storage::WorldShellChange change;
    change.floor_color = std::move(color);
    change.floor_material = material;
    return change_surface(call, "Change floor surface", room_id, revision, std::move(change));
}

Outcome set_boundary_wall_colors(CommandCall& call, std::string room_id, std::string north, std::string south,
                                 std::string west, std::string east, std::int64_t revision) {
    // Stored outer-wall faces keep the colours stored with them.
    storage::WorldShellChange change;
    change.boundary_north_color = std::move(north);
    change.boundary_south_color = std::move(south);
    change.boundary_west_color = std::move(west);
    change.boundary_east_color = std::move(east);
    return change_surface(call, "Change outer wall colors", room_id, revision, std::move(change));
}

}  // namespace vantarel::commands
