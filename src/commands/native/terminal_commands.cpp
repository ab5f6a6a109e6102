#include "commands/native/native_commands.hpp"

#include <cstdint>
#include <vector>

#include "dispatch/argument_types.hpp"
#include "dispatch/command_answers.hpp"

namespace vantarel::commands {

using dispatch::answer;
using dispatch::kNoResult;
using dispatch::TerminalExtent;

Outcome terminal_write_arm(CommandCall& call) {
    auto session_id = VANTAREL_TRY(call.argument<std::string>("sessionId"));
    auto data = VANTAREL_TRY(call.argument<std::vector<std::uint8_t>>("data"));
    if (data.empty()) return std::string(kNoResult);
    return answer(call.states().terminals->write_input(session_id, data));
}

Outcome terminal_resize_arm(CommandCall& call) {
    auto session_id = VANTAREL_TRY(call.argument<std::string>("sessionId"));
    auto cols = VANTAREL_TRY(call.argument<TerminalExtent>("cols"));
    auto rows = VANTAREL_TRY(call.argument<TerminalExtent>("rows"));
    return answer(call.states().terminals->resize(session_id, cols.value, rows.value));
}

Outcome terminal_restart_arm(CommandCall& call) {
    auto session_id = VANTAREL_TRY(call.argument<std::string>("sessionId"));
    auto cols = VANTAREL_TRY(call.argument<TerminalExtent>("cols"));
    auto rows = VANTAREL_TRY(call.argument<TerminalExtent>("rows"));
    return answer(call.states().terminals->restart(session_id, cols.value, rows.value));
}

Outcome terminal_stop_arm(CommandCall& call) {
    auto session_id = VANTAREL_TRY(call.argument<std::string>("sessionId"));
    return answer(call.states().terminals->stop(session_id));
}

}  // namespace vantarel::commands
