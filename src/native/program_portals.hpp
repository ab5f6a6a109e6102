#pragma once
// The program-window portal as commands see it: the docking rectangle in screen pixels, its conversion
// from the interface's rectangle, and the registry of portal sessions (at most one at a time).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/selection_inputs.hpp"

namespace vantarel::native {

// Where a docked window goes, in physical screen pixels.
struct PortalScreenRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PortalScreenRect&, const PortalScreenRect&) = default;
};

// Width 320 to 16,384, height 240 to 16,384, x and y at least -16,384, and no 32-bit overflow at the
// far edges.
bool is_usable_portal_rect(const PortalScreenRect& rect);

// The main window's client area as the conversion needs it, in physical pixels.
struct PortalClientArea {
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double scale = 1.0;
};

// The interface's rectangle (CSS pixels of the web view) on the screen: scaled, rounded half away from
// zero, placed at the client origin, inside the client area with 2 pixels of tolerance, and usable.
// InvalidNativeAppPortalBounds otherwise.
Result<PortalScreenRect> portal_bounds_to_screen(const PortalClientArea& area,
                                                 const records::AppPortalBoundsDto& bounds);

// What opening a portal needs of the poster: its program and the world that shows it.
struct ProgramPortalTarget {
    std::string poster_id;
    std::string world_id;
    std::filesystem::path program;
};

// An opened portal's session id; none when the program could not be started directly (the caller then
// hands it to the desktop's opener).
struct PortalOpening {
    std::optional<std::string> session_id;
};

// A preview of the program window as a PNG data URL; none when no usable image was taken.
using PortalPreview = std::optional<std::string>;

class NativeAppPortalRegistry {
public:
    virtual ~NativeAppPortalRegistry() = default;
    // Whether there is a window system to dock programs in (an X display); without one every portal
    // command is refused as not available.
    virtual bool available() const = 0;
    // Ends every other session, starts the program, finds its window and docks it over `rect`, leaving
    // `main_window` (the application's own window) out of the search.
    virtual Result<PortalOpening> open(const ProgramPortalTarget& target, const PortalScreenRect& rect,
                                       std::uint64_t main_window) = 0;
    // Keeps a docked program window over the rectangle.
    virtual Result<void> redock(std::string_view session_id, const PortalScreenRect& rect) = 0;
    // Shows the program window again over the rectangle and brings it forward.
    virtual Result<void> resume(std::string_view session_id, const PortalScreenRect& rect) = 0;
    // Hides the program window and answers its last image.
    virtual Result<PortalPreview> return_to_world(std::string_view session_id) = 0;
    // Ends the session, the program window back at its old place, running on (detach) or asked to close.
    virtual Result<PortalPreview> detach(std::string_view session_id) = 0;
    virtual Result<PortalPreview> close_program(std::string_view session_id) = 0;
    // Gives the program window back to the desktop; never fails.
    virtual void abandon(std::string_view session_id) = 0;
    // Gives every program window docked for one wall poster back to the desktop, the programs running on.
    virtual void close_poster_sessions(std::string_view poster_id) = 0;
    // Gives every docked program window of every world back to the desktop, as a world switch does.
    virtual void close_all_sessions() = 0;
    // Gives the docked program windows of one world only back to the desktop. Cannot fail.
    virtual void close_world_sessions(std::string_view world_id) = 0;
};

}  // namespace vantarel::native
