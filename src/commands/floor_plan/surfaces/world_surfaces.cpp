// The shell of a world: its ceiling, its floor and the colours of its four outer walls. Each command
// writes only its surface columns of the world row, named with the revision the interface saw, and
// answers with the whole world record.

#include <string>
#include <utility>
#include <vector>

#include "commands/floor_plan/surfaces/surface_commands.hpp"
#include "commands/floor_plan/surfaces/surface_storage.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "json/describe.hpp"
#include "storage/database/validation.hpp"
#include "storage/worlds/room_row.hpp"

namespace vantarel::commands {
namespace {

using records::WorldDto;
using storage::Connection;
using surfaces::sql;

// One surface column and the value typed for it; colours are validated (and upper-cased) first.
struct SurfaceValue {
    std::string_view column;
    std::string text;
    bool is_color = false;
};

// The error an update that matched no row stands for.
CoreError diagnose_room_update(Connection& connection, std::string_view room_id, std::int64_t revision) {
    auto statement = connection.prepare("SELECT revision FROM rooms WHERE id = ?");
    if (!statement) return CoreError::database(std::move(statement).error());
    statement->bind(1, room_id);
    auto stepped = statement->step();
    if (!stepped) return CoreError::database(std::move(stepped).error());
    if (!*stepped) return CoreError(ErrorKind::NotFound);
    if (!statement->column_is_integer(0))
        return CoreError::database(SqlFailure::layer("the world revision is not an integer"));
    if (statement->column_int64(0) != revision) return CoreError(ErrorKind::RevisionConflict);
    // The world is there at the named revision, yet nothing changed.
    return CoreError(ErrorKind::CorruptData);
}

// Writes the values, raises the revision and reads the world back, in one transaction, so that a
// world that cannot be read back after the update is not left changed behind a reported failure.
Result<WorldDto> write_surface(Connection& connection, std::string_view room_id, std::int64_t revision,
                               const std::vector<SurfaceValue>& values) {
    std::string update = "UPDATE rooms SET ";
    for (const SurfaceValue& value : values) update.append(value.column).append(" = ?, ");
    update.append("revision = revision + 1, updated_at = ? WHERE id = ? AND revision = ?");
    auto statement = VANTAREL_TRY(sql(connection.prepare(update)));
    int index = 0;
    for (const SurfaceValue& value : values) statement.bind(++index, std::string_view(value.text));
    statement.bind(index + 1, storage::now_unix_millis());
    statement.bind(index + 2, room_id);
    statement.bind(index + 3, revision);
    VANTAREL_TRY(sql(statement.run()));
    if (connection.changes() != 1) return Unexpected(diagnose_room_update(connection, room_id, revision));
    return storage::read_room_row(connection, room_id);
}

Outcome change_surface(CommandCall& call, std::string_view label, const std::string& room_id, std::int64_t revision,
                       std::vector<SurfaceValue> values) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, label,
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<WorldDto>> {
            for (SurfaceValue& value : values)
                if (value.is_color) value.text = VANTAREL_TRY(storage::validate_hex_color(value.text));
            auto world = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& connection) { return write_surface(connection, room_id, revision, values); }));
            // The revision always moves on, so even the values already stored are a change to undo.
            return dispatch::changed(std::move(world));
        }));
}

}  // namespace

Outcome set_ceiling_surface(CommandCall& call) {
    auto room_id = VANTAREL_TRY(call.argument<std::string>("roomId"));
    auto color = VANTAREL_TRY(call.argument<std::string>("color"));
    const auto style = VANTAREL_TRY(call.argument<records::CeilingStyle>("ceilingStyle"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    return change_surface(call, "Change ceiling surface", room_id, revision,
                          {{"ceiling_color", std::move(color), true},
                           {"ceiling_style", std::string(json::wire_name(style)), false}});
}

Outcome set_floor_surface(CommandCall& call) {
    auto room_id = VANTAREL_TRY(call.argument<std::string>("roomId"));
    auto color = VANTAREL_TRY(call.argument<std::string>("color"));
    const auto material = VANTAREL_TRY(call.argument<records::FloorMaterial>("floorMaterial"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    return change_surface(call, "Change floor surface", room_id, revision,
                          {{"floor_color", std::move(color), true},
                           {"floor_material", std::string(json::wire_name(material)), false}});
}

Outcome set_boundary_wall_colors(CommandCall& call) {
    auto room_id = VANTAREL_TRY(call.argument<std::string>("roomId"));
    auto north = VANTAREL_TRY(call.argument<std::string>("northColor"));
    auto south = VANTAREL_TRY(call.argument<std::string>("southColor"));
    auto west = VANTAREL_TRY(call.argument<std::string>("westColor"));
    auto east = VANTAREL_TRY(call.argument<std::string>("eastColor"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    // Stored outer-wall faces keep the colours stored with them.
    return change_surface(call, "Change outer wall colors", room_id, revision,
                          {{"boundary_north_color", std::move(north), true},
                           {"boundary_south_color", std::move(south), true},
                           {"boundary_west_color", std::move(west), true},
                           {"boundary_east_color", std::move(east), true}});
}

}  // namespace vantarel::commands
