/*
 * Turns command arguments into calls on the registry's services or on the calling window, and the
 * results into an Outcome. Arguments are read before any service is called, so a rejected argument
 * leaves no effect behind. The first failure ends the arm and becomes the answer. Each arm relies
 * on the state object it uses being registered already.
 */
#include "dispatch/main_thread_arms.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "diagnostics/service.hpp"
#include "dispatch/argument_types.hpp"
#include "dispatch/command_answers.hpp"
#include "json/codec.hpp"

namespace vantarel::dispatch {

namespace {

// On success the pointer is never null, so the arms dereference it without a further check.
Expected<HostWindow*, Failure> calling_window(const CommandCall& call) {
    HostWindow* window = call.host().window();
    if (window == nullptr) {
        return Unexpected(Failure::text("command " + std::string(call.command()) + " needs the calling window"));
    }
    return window;
}

// Half away from zero, then clamped into the signed 32-bit range.
std::int32_t centre_of(std::uint32_t extent) {
    // Every 32-bit extent and its half are exact in a double, so only the rounding changes the
    // value: 4 gives 2, while 5 gives 2.5 and then 3.
    const double half = std::round(static_cast<double>(extent) * 0.5);
    // The largest extent, 4294967295, halves to 2147483647.5 and rounds to 2147483648, one past
    // the signed maximum. Casting that would be undefined behaviour, so the clamp has to come
    // before the cast.
    if (half >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(half);
}

// Moves the cursor to the middle of the client area; the first failing step's message otherwise.
Expected<void, std::string> window_center_point(HostWindow& window) {
    const HostWindow::Size size = VANTAREL_TRY(window.client_size());
    // The position is relative to the client area, so the window's place on the screen does not
    // matter: 1920 by 1080 gives 960, 540.
    return window.set_cursor_position(centre_of(size.width), centre_of(size.height));
}

}  // namespace

Outcome record_frontend_diagnostic_arm(CommandCall& call) {
    auto origin = VANTAREL_TRY(call.argument<std::string>("origin"));
    auto context = VANTAREL_TRY(call.argument<std::string>("context"));
    auto message = VANTAREL_TRY(call.argument<std::string>("message"));
    auto details = VANTAREL_TRY(call.argument<std::optional<std::string>>("details"));
    auto backtrace = VANTAREL_TRY(call.argument<std::optional<std::string>>("backtrace"));

    // The views borrow from `details` and `backtrace`, which outlive the call below. An absent
    // text stays absent instead of turning into an empty one.
    auto view = [](const std::optional<std::string>& text) -> std::optional<std::string_view> {
        if (!text) return std::nullopt;
        return std::string_view(*text);
    };
    // A write failure is dropped inside: the report never fails the interface.
    diagnostics::record_error_entry(*call.states().diagnostics, origin, context, message, view(details),
                                    view(backtrace));
    return std::string(kNoResult);
}

Outcome terminal_write_arm(CommandCall& call) {
    auto session_id = VANTAREL_TRY(call.argument<std::string>("sessionId"));
    auto data = VANTAREL_TRY(call.argument<std::vector<std::uint8_t>>("data"));
    // Empty input succeeds without asking the registry, whatever the session id is.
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

Outcome native_app_portal_redock_arm(CommandCall& call) {
    // The window is looked up before the arguments are read, so a host without one gets that
    // failure even when the arguments are bad too.
    HostWindow* window = VANTAREL_TRY(calling_window(call));
    auto session_id = VANTAREL_TRY(call.argument<std::string>("sessionId"));
    auto bounds = VANTAREL_TRY(call.argument<records::AppPortalBoundsDto>("bounds"));
    return answer(call.states().native_app_portals->redock(*window, session_id, bounds));
}

Outcome native_app_portal_resume_arm(CommandCall& call) {
    HostWindow* window = VANTAREL_TRY(calling_window(call));
    auto session_id = VANTAREL_TRY(call.argument<std::string>("sessionId"));
    auto bounds = VANTAREL_TRY(call.argument<records::AppPortalBoundsDto>("bounds"));
    return answer(call.states().native_app_portals->resume(*window, session_id, bounds));
}

Outcome native_app_portal_abandon_arm(CommandCall& call) {
    auto session_id = VANTAREL_TRY(call.argument<std::string>("sessionId"));
    // Nothing from this call reaches the answer: once the id has been read, the command resolves
    // with null.
    call.states().native_app_portals->abandon(session_id);
    return std::string(kNoResult);
}

Outcome subscribe_external_drops_arm(CommandCall& call) {
    auto channel = VANTAREL_TRY(call.channel("channel"));
    // The channel is handed over to the broker, and the value `subscribe` returns is the command's
    // result.
    return json::to_compact(call.states().broker->subscribe(std::move(channel)));
}

Outcome unsubscribe_external_drops_arm(CommandCall& call) {
    auto subscription_id = VANTAREL_TRY(call.argument<std::string>("subscriptionId"));
    call.states().broker->unsubscribe(subscription_id);
    return std::string(kNoResult);
}

Outcome cancel_external_drop_arm(CommandCall& call) {
    auto drop_id = VANTAREL_TRY(call.argument<std::string>("dropId"));
    call.states().broker->discard(drop_id);
    return std::string(kNoResult);
}

Outcome set_native_look_mode_arm(CommandCall& call) {
    HostWindow* window = VANTAREL_TRY(calling_window(call));
    const bool active = VANTAREL_TRY(call.argument<bool>("active"));
    if (active) {
        // Each failing step undoes what this call had changed, so the cursor is never left grabbed or hidden.
        if (auto grabbed = window->set_cursor_grab(true); !grabbed) {
            return Unexpected(Failure::text(std::move(grabbed).error()));
        }
        // Only the grab has changed at this point, so only the grab is undone.
        if (auto hidden = window->set_cursor_visible(false); !hidden) {
            (void)window->set_cursor_grab(false);
            // The undo step's own result is ignored, so the interface gets the text of the step
            // that failed first.
            return Unexpected(Failure::text(std::move(hidden).error()));
        }
        // Centring comes last, so a failure here has both earlier steps to take back.
        if (auto centred = window_center_point(*window); !centred) {
            (void)window->set_cursor_grab(false);
            (void)window->set_cursor_visible(true);
            return Unexpected(Failure::text(std::move(centred).error()));
        }
        return std::string(kNoResult);
    }
    // Switching off runs both steps; the first failure is the answer.
    auto released = window->set_cursor_grab(false);
    // Runs even when the release failed, so that a failed release does not also leave the cursor
    // hidden.
    auto shown = window->set_cursor_visible(true);
    // When both steps fail, the release's text is answered and the other one is dropped.
    if (!released) return Unexpected(Failure::text(std::move(released).error()));
    if (!shown) return Unexpected(Failure::text(std::move(shown).error()));
    return std::string(kNoResult);
}

Outcome recenter_native_look_arm(CommandCall& call) {
    HostWindow* window = VANTAREL_TRY(calling_window(call));
    // Grab and visibility are left as they are, so a failure here has nothing to undo. The client
    // size is read afresh each time, so a resized window gets its new centre.
    if (auto centred = window_center_point(*window); !centred) {
        return Unexpected(Failure::text(std::move(centred).error()));
    }
    return std::string(kNoResult);
}

Outcome release_media_arm(CommandCall& call) {
    auto media_id = VANTAREL_TRY(call.argument<std::string>("mediaId"));
    // The result of `release` decides the answer, unlike the drop cancellation above, which
    // resolves with null once its id is read.
    return answer(call.states().media->release(media_id));
}

}  // namespace vantarel::dispatch
