/*
 * Hands one failure report from the interface to the diagnostics log and answers with no result.
 */
#include "commands/session/diagnostics/frontend_diagnostic_commands.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/service.hpp"
#include "dispatch/command_answers.hpp"

namespace vantarel::commands {

using dispatch::kNoResult;

Outcome record_frontend_diagnostic_arm(CommandCall& call, std::string origin, std::string context, std::string message,
                                       std::optional<std::string> details, std::optional<std::string> backtrace) {
    // Keeps an absent text absent instead of turning it into an empty one. The views point into
    // this call's own string parameters, so they stay valid until the function returns.
    auto view = [](const std::optional<std::string>& text) -> std::optional<std::string_view> {
        if (!text) return std::nullopt;
        return std::string_view(*text);
    };
    // A write failure is dropped inside: the report never fails the interface.
    diagnostics::record_error_entry(*call.states().diagnostics, origin, context, message, view(details),
                                    view(backtrace));
    return std::string(kNoResult);
}

}  // namespace vantarel::commands
