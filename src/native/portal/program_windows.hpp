#pragma once
// The window side of a program-window portal: starting a poster's program and finding its window,
// docking, moving, showing and hiding that window, letting it go again (optionally asking it to close)
// and taking its still image. Every operation blocks its caller and holds no lock of its own.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "native/program_portals.hpp"
#include "platform/window_system.hpp"

namespace vantarel::native::portal {

using platform::WindowId;
using platform::WindowPlacement;

struct ProgramWindowTiming {
    std::chrono::milliseconds probe{250};
    std::chrono::milliseconds search{8000};
    std::chrono::milliseconds search_interval{100};
    std::chrono::milliseconds capture_settle{80};
    // A program's windows are taken once its candidates held still this long: a window manager maps a
    // program's windows one at a time, and the first seen is not always the one to dock.
    std::chrono::milliseconds window_settle{300};
};

// Windows narrower or lower than this are never docked (splash screens and the like).
inline constexpr std::int32_t kSmallestCandidateWidth = 160;
inline constexpr std::int32_t kSmallestCandidateHeight = 120;

struct LaunchResult {
    enum class Kind { NotStartable, StartFailed, NoWindow, Found };
    Kind kind = Kind::NoWindow;
    WindowId window = 0;
    std::uint32_t process_id = 0;
};

enum class PortalReleaseMode { Release, Detach, CloseProgram };

// What a session knows of its program window when it lets it go.
struct ReleasedWindow {
    std::optional<WindowId> window;
    std::optional<std::uint32_t> process_id;
    std::optional<WindowPlacement> saved_placement;
    WindowId main_window = 0;
};

class ProgramWindows {
public:
    ProgramWindows(std::shared_ptr<platform::WindowSystem> windows, std::shared_ptr<platform::ProgramStarter> starter,
                   ProgramWindowTiming timing = {})
        : windows_(std::move(windows)), starter_(std::move(starter)), timing_(timing) {}

    // Starts the program and searches its window until the search time is up: the largest candidate
    // of the started process (the last listed among equals) once its candidates held still, else the only candidate of
    // another process running the same executable that appeared after the start.
    LaunchResult launch_program_and_find_window(const std::filesystem::path& program, WindowId main_window);
    // The window's placement before it moved; none when it does not answer or could not be moved.
    std::optional<WindowPlacement> dock_program_window(WindowId window, const PortalScreenRect& rect);
    bool place_program_window(WindowId window, const PortalScreenRect& rect);
    bool restore_program_window(WindowId window, const PortalScreenRect& rect);
    // Captures, hides and hands the keyboard back to the main window; none when the program does not answer.
    std::optional<PortalPreview> hide_program_window(WindowId window, WindowId main_window);
    // The preview taken before the release (detach and close program); failure only for close program
    // of a window that is gone or cannot be asked to close.
    Expected<PortalPreview, bool> release_program_window(const ReleasedWindow& released, PortalReleaseMode mode);
    PortalPreview capture_program_window_preview(WindowId window);
    bool window_belongs_to_process(WindowId window, std::uint32_t process_id);

private:
    std::shared_ptr<platform::WindowSystem> windows_;
    std::shared_ptr<platform::ProgramStarter> starter_;
    ProgramWindowTiming timing_;
};

}  // namespace vantarel::native::portal
