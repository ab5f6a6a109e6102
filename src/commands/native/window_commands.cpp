#include "commands/native/native_commands.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "dispatch/command_answers.hpp"

namespace vantarel::commands {

using dispatch::answer;
using dispatch::Failure;
using dispatch::HostWindow;
using dispatch::kNoResult;

namespace {

Expected<HostWindow*, Failure> calling_window(const CommandCall& call) {
    HostWindow* window = call.host().window();
    if (window == nullptr) {
        return Unexpected(Failure::text("command " + std::string(call.command()) + " needs the calling window"));
    }
    return window;
}

// Half away from zero, then clamped into the signed 32-bit range.
std::int32_t centre_of(std::uint32_t extent) {
    const double half = std::round(static_cast<double>(extent) * 0.5);
    if (half >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(half);
}

// Moves the cursor to the middle of the client area; the first failing step's message otherwise.
Expected<void, std::string> window_center_point(HostWindow& window) {
    const HostWindow::Size size = VANTAREL_TRY(window.client_size());
    return window.set_cursor_position(centre_of(size.width), centre_of(size.height));
}

}  // namespace

Outcome set_native_look_mode_arm(CommandCall& call, bool active) {
    HostWindow* window = VANTAREL_TRY(calling_window(call));
    if (active) {
        // Each failing step undoes what this call had changed, so the cursor is never left grabbed or hidden.
        if (auto grabbed = window->set_cursor_grab(true); !grabbed) {
            return Unexpected(Failure::text(std::move(grabbed).error()));
        }
        if (auto hidden = window->set_cursor_visible(false); !hidden) {
            (void)window->set_cursor_grab(false);
            return Unexpected(Failure::text(std::move(hidden).error()));
        }
        if (auto centred = window_center_point(*window); !centred) {
            (void)window->set_cursor_grab(false);
            (void)window->set_cursor_visible(true);
            return Unexpected(Failure::text(std::move(centred).error()));
        }
        return std::string(kNoResult);
    }
    // Switching off runs both steps; the first failure is the answer.
    auto released = window->set_cursor_grab(false);
    auto shown = window->set_cursor_visible(true);
    if (!released) return Unexpected(Failure::text(std::move(released).error()));
    if (!shown) return Unexpected(Failure::text(std::move(shown).error()));
    return std::string(kNoResult);
}

Outcome recenter_native_look_arm(CommandCall& call) {
    HostWindow* window = VANTAREL_TRY(calling_window(call));
    if (auto centred = window_center_point(*window); !centred) {
        return Unexpected(Failure::text(std::move(centred).error()));
    }
    return std::string(kNoResult);
}

}  // namespace vantarel::commands
