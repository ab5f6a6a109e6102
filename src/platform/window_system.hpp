#pragma once
// Other programs' top-level windows as the program-window portal handles them: listing, moving,
// showing, hiding, stacking, capturing and asking them to close, and starting the program that owns one.
// Every operation may be called from any thread; an implementation serialises its own connection.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/expected.hpp"

namespace vantarel::platform {

using WindowId = std::uint64_t;

// A rectangle in physical screen pixels.
struct ScreenRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// One top-level window as the window list reports it, in the list's order.
struct TopLevelWindow {
    WindowId id = 0;
    bool visible = false;          // mapped (viewable)
    bool owned = false;            // transient for another window: a dialog
    bool tool = false;             // a utility, splash, menu or other window that is not a normal one
    std::uint32_t process_id = 0;  // 0 when unknown
    std::optional<ScreenRect> rect;
};

// Where a window was and whether it was shown, to be put back later.
struct WindowPlacement {
    ScreenRect rect;
    bool shown = true;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// Pixels rows top to bottom, each red, green, blue, alpha.
struct CapturedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The top-level windows, in the window manager's client list order (else the root's stacking order).
    virtual std::vector<TopLevelWindow> top_level_windows() = 0;
    // The window still exists and its owning process is `process_id`.
    virtual bool belongs_to_process(WindowId window, std::uint32_t process_id) = 0;
    // The running image of a process, as the kernel reports it; none when it cannot be read.
    virtual std::optional<std::filesystem::path> process_executable(std::uint32_t process_id) = 0;
    // False when the program offers a liveness ping and does not answer within the timeout.
    virtual bool responds(WindowId window, std::chrono::milliseconds timeout) = 0;

    virtual std::optional<WindowPlacement> placement(WindowId window) = 0;
    virtual bool restore_placement(WindowId window, const WindowPlacement& placement) = 0;
    // Shows the window at the rectangle, raised, without giving it the keyboard.
    virtual bool show_at(WindowId window, const ScreenRect& rect) = 0;
    // Shows (restores) the window where it is.
    virtual bool show(WindowId window) = 0;
    virtual bool hide(WindowId window) = 0;
    virtual bool activate(WindowId window) = 0;
    // The window's own keep-above state, and setting it (raising and showing when switched on).
    virtual bool is_kept_above(WindowId window) = 0;
    virtual bool set_kept_above(WindowId window, bool above) = 0;
    // The top-level window that shows at a screen point.
    virtual std::optional<WindowId> top_level_at(std::int32_t x, std::int32_t y) = 0;
    virtual std::optional<ScreenRect> frame_rect(WindowId window) = 0;
    // What the screen shows in the rectangle; parts outside the screen are black.
    virtual std::optional<CapturedImage> capture_screen(const ScreenRect& rect) = 0;
    // The window's own contents, where the server keeps them off screen.
    virtual std::optional<CapturedImage> capture_window_contents(WindowId window) = 0;
    // Asks the window to close the way its close button does; false when it offers no such request.
    virtual bool request_close(WindowId window) = 0;
};

// The program of a path started as a process of its own: no arguments, a new session, the environment
// inherited. The process is reaped when it ends; it outlives nothing else.
enum class ProgramStartFailure {
    NotStartable,  // not found or access denied: the desktop may still open it
    Failed,
};
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    virtual Expected<std::uint32_t, ProgramStartFailure> start(const std::filesystem::path& program) = 0;
};

// posix_spawn with a new session; a detached thread waits for the process.
class SpawnProgramStarter final : public ProgramStarter {
public:
    Expected<std::uint32_t, ProgramStartFailure> start(const std::filesystem::path& program) override;
};

// The X11 window system over a connection of its own to `display` (empty: $DISPLAY); null when no X
// server answers there.
std::shared_ptr<WindowSystem> connect_x11_window_system(const std::string& display = {});

}  // namespace vantarel::platform
