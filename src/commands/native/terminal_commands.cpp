#include "commands/native/native_commands.hpp"

#include <cstdint>
#include <vector>

#include "dispatch/argument_types.hpp"
#include "dispatch/command_answers.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "storage/posters/posters.hpp"
#include "storage/preferences/preferences.hpp"

namespace vantarel::commands {

using dispatch::answer;
using dispatch::kNoResult;
using dispatch::TerminalExtent;

namespace {

Result<records::TerminalSessionDto> open_terminal(const storage::LocalState& state,
                                                  dispatch::TerminalRegistry& terminals, const std::string& poster_id,
                                                  TerminalExtent cols, TerminalExtent rows, bool confirm_safety,
                                                  native::TerminalChannel channel) {
    storage::DatabasePool& pool = *state.database;
    const auto place = VANTAREL_TRY(storage::read_terminal_poster_place(pool, poster_id));
    const std::string world_id = VANTAREL_TRY(storage::resolve_active_room_id(pool));
    if (place.kind != "terminal" || place.room_id != world_id) return Unexpected(CoreError(ErrorKind::InvalidPoster));
    if (!VANTAREL_TRY(storage::terminal_safety_acknowledged(pool))) {
        if (!confirm_safety) return records::TerminalSessionDto{std::nullopt, std::nullopt, false, true};
        VANTAREL_TRY(storage::acknowledge_terminal_safety(pool));
    }
    return terminals.start_session(poster_id, world_id, cols.value, rows.value, std::move(channel));
}

}  // namespace

Outcome terminal_open(CommandCall& call, std::string poster_id, TerminalExtent cols, TerminalExtent rows,
                      bool confirm_safety, dispatch::ChannelArgument sender_argument) {
    auto sender = VANTAREL_TRY(call.channel(sender_argument));
    native::TerminalChannel channel = [sender](std::string message) { return sender->send(std::move(message)); };
    return answer(open_terminal(*call.local_access->state, *call.states().terminals, poster_id, cols, rows,
                                confirm_safety, std::move(channel)));
}

Outcome terminal_write_arm(CommandCall& call, std::string session_id, std::vector<std::uint8_t> data) {
    if (data.empty()) return std::string(kNoResult);
    return answer(call.states().terminals->write_input(session_id, data));
}

Outcome terminal_resize_arm(CommandCall& call, std::string session_id, TerminalExtent cols, TerminalExtent rows) {
    return answer(call.states().terminals->resize(session_id, cols.value, rows.value));
}

Outcome terminal_restart_arm(CommandCall& call, std::string session_id, TerminalExtent cols, TerminalExtent rows) {
    return answer(call.states().terminals->restart(session_id, cols.value, rows.value));
}

Outcome terminal_stop_arm(CommandCall& call, std::string session_id) {
    return answer(call.states().terminals->stop(session_id));
}

}  // namespace vantarel::commands
