#pragma once
// The test's own look at the X server, through a connection of its own: which windows exist, where
// they are and whether they are shown. Xlib's macros stay inside the one source that includes it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/window_system.hpp"

namespace vantarel::native::portal {

using XWindow = std::uint64_t;

class Observer {
public:
    Observer();
    ~Observer();
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    // The window of that name (or of that class) among the managed windows, or the root's children
    // without a manager.
    std::optional<XWindow> named(const std::string& name);
    std::optional<XWindow> of_class(const std::string& name, std::optional<XWindow> except = std::nullopt);
    // Where the window's client area is on the screen, and whether it is shown.
    std::optional<std::pair<platform::ScreenRect, bool>> state(XWindow window);
    bool exists(XWindow window);
    bool manager_running();
    // Whether the manager frames and shows a new window, not only announces itself.
    bool manager_takes_windows();

private:
    void* display_;
};

}  // namespace vantarel::native::portal
