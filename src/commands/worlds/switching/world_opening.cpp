// Opening a stored world: its password is checked on one read outside any transaction, then the world
// switch runs without an undo step, so the last undoable action stays undoable.

#include <optional>
#include <string>
#include <utility>

#include "commands/worlds/switching/world_commands.hpp"
#include "commands/worlds/switching/world_switch.hpp"
#include "dispatch/command_answers.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/preferences/secrets.hpp"

namespace vantarel::commands {
namespace {

// NotFound, CorruptData, WorldPasswordRequired, Crypto, InvalidWorldPassword, Database.
Result<void> check_world_password(storage::DatabasePool& pool, const std::string& room_id,
                                  const std::optional<std::string>& password) {
    auto checked = pool.run([&](storage::Connection& c) -> storage::SqlResult<Result<void>> {
                           auto room = c.prepare("SELECT password_salt, password_hash FROM rooms WHERE id = ?");
                           if (!room) return Unexpected(std::move(room).error());
                           room->bind(1, std::string_view(room_id));
                           auto row = room->step();
                           if (!row) return Unexpected(std::move(row).error());
                           if (!*row) return Result<void>(fail(ErrorKind::NotFound));
                           std::optional<std::string_view> offered;
                           if (password) offered = *password;
                           return storage::verify_world_password(*room, offered);
                       }).get();
    if (!checked) return Unexpected(CoreError::database(std::move(checked).error()));
    return std::move(*checked);
}

}  // namespace

Outcome get_world(CommandCall& call) {
    auto room_id = VANTAREL_TRY(call.argument<std::string>("roomId"));
    auto password = VANTAREL_TRY(call.argument<std::optional<std::string>>("password"));
    const storage::LocalState& state = *call.local_access->state;
    return dispatch::answer([&]() -> Result<records::WorldSwitchDto> {
        VANTAREL_TRY(check_world_password(*state.database, room_id, password));
        return worlds::switch_world(state, room_id, worlds::SwitchObjects::of(call));
    }());
}

}  // namespace vantarel::commands
