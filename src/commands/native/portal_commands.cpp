// Program-window portals: a program poster's program docked over a rectangle of the main window.

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "commands/native/native_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "native/program_portals.hpp"
#include "platform/opener.hpp"
#include "records/commands/media_records.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::commands {

using dispatch::answer;
using dispatch::Failure;
using dispatch::HostWindow;
using dispatch::kNoResult;

namespace {

namespace fs = std::filesystem;

Unexpected<Failure> refused(ErrorKind kind) { return Unexpected(Failure::from(CoreError(kind))); }

// The calling window's client area on the screen; a window that cannot say where it is cannot have a
// program docked over it. The portal needs a window system and a window of the program's own in it:
// without a display, or in a host without a window (the loopback host's browser page), it is not
// available.
Result<native::PortalClientArea> client_area(const CommandCall& call) {
    HostWindow* window = call.host().window();
    if (window == nullptr || !call.states().native_app_portals->available())
        return fail(ErrorKind::NativeAppPortalUnavailable);
    auto origin = window->client_origin();
    auto size = window->client_size();
    auto scale = window->scale_factor();
    if (!origin || !size || !scale) return fail(ErrorKind::NativeAppPortalControlFailed);
    return native::PortalClientArea{origin->x, origin->y, size->width, size->height, *scale};
}

Result<native::PortalScreenRect> screen_rect(const CommandCall& call, const records::AppPortalBoundsDto& bounds) {
    const native::PortalClientArea area = VANTAREL_TRY(client_area(call));
    return native::portal_bounds_to_screen(area, bounds);
}

// Only a program picked on this device is started, and only while its path still names, as it stands,
// the plain file that was chosen (its canonical form, no link on the way).
Result<void> check_program(const fs::path& path) {
    if (!path.is_absolute()) return fail(ErrorKind::InvalidPoster);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return fail(ErrorKind::NativeAppPortalStartFailed);
    if (!S_ISREG(st.st_mode)) return fail(ErrorKind::InvalidPoster);
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    if (error) return fail(ErrorKind::NativeAppPortalStartFailed);
    if (canonical != path) return fail(ErrorKind::InvalidPoster);
    return {};
}

Outcome preview_answer(Result<native::PortalPreview> preview) {
    if (!preview) return Unexpected(Failure::from(std::move(preview).error()));
    return answer(Result<records::PreviewImageDto>(records::PreviewImageDto{std::move(*preview)}));
}

}  // namespace

Outcome native_app_portal_open(CommandCall& call, std::string poster_id, records::AppPortalBoundsDto bounds) {
    auto poster = storage::load_program_portal_poster(*call.local_access->state, poster_id);
    if (!poster) return Unexpected(Failure::from(std::move(poster).error()));
    auto rect = screen_rect(call, bounds);
    if (!rect) return Unexpected(Failure::from(std::move(rect).error()));
    auto main_window = call.host().window()->native_id();
    if (!main_window) return refused(ErrorKind::NativeAppPortalControlFailed);
    if (auto checked = check_program(poster->program); !checked)
        return Unexpected(Failure::from(std::move(checked).error()));

    auto opened = call.states().native_app_portals->open(
        native::ProgramPortalTarget{poster_id, poster->room_id, poster->program}, *rect, *main_window);
    if (!opened) return Unexpected(Failure::from(std::move(opened).error()));
    if (opened->session_id) return json::to_compact(*opened->session_id);
    // Not a program that starts by itself (a document, a script without permission): the desktop opens
    // it as an ordinary window, which the portal cannot control.
    auto shown = call.states().app->opener->open_path(poster->program);
    if (!shown) {
        return Unexpected(
            Failure::mapped(normalize_native_error("native_app_portal.shell_fallback", shown.error().debug(),
                                                   CoreError(ErrorKind::NativeAppPortalStartFailed))));
    }
    return refused(ErrorKind::NativeAppPortalControlFailed);
}

Outcome native_app_portal_redock_arm(CommandCall& call, std::string session_id, records::AppPortalBoundsDto bounds) {
    auto rect = screen_rect(call, bounds);
    if (!rect) return Unexpected(Failure::from(std::move(rect).error()));
    return answer(call.states().native_app_portals->redock(session_id, *rect));
}

Outcome native_app_portal_resume_arm(CommandCall& call, std::string session_id, records::AppPortalBoundsDto bounds) {
    auto rect = screen_rect(call, bounds);
    if (!rect) return Unexpected(Failure::from(std::move(rect).error()));
    return answer(call.states().native_app_portals->resume(session_id, *rect));
}

Outcome native_app_portal_return_to_world(CommandCall& call, std::string session_id) {
    return preview_answer(call.states().native_app_portals->return_to_world(session_id));
}

Outcome native_app_portal_detach(CommandCall& call, std::string session_id) {
    return preview_answer(call.states().native_app_portals->detach(session_id));
}

Outcome native_app_portal_close_program(CommandCall& call, std::string session_id) {
    return preview_answer(call.states().native_app_portals->close_program(session_id));
}

Outcome native_app_portal_abandon_arm(CommandCall& call, std::string session_id) {
    call.states().native_app_portals->abandon(session_id);
    return std::string(kNoResult);
}

}  // namespace vantarel::commands
