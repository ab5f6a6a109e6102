#pragma once
// The cursor operations of mouse look on the main window, through X11: a pointer grab confined to the
// window, a blank cursor, and warps in physical pixels. Without an X11 display each operation fails with
// a message saying so.

#include <gtk/gtk.h>

#include "dispatch/host.hpp"

namespace vantarel::shell::gtk {

class GtkHostWindow final : public dispatch::HostWindow {
public:
    // `client` is the widget whose area is the client area (the web view) inside `window`.
    GtkHostWindow(GtkWindow* window, GtkWidget* client) : window_(window), client_(client) {}
    ~GtkHostWindow() override;
    GtkHostWindow(const GtkHostWindow&) = delete;
    GtkHostWindow& operator=(const GtkHostWindow&) = delete;

    Expected<Size, std::string> client_size() override;
    // The three below are read on the main thread, whichever thread asks.
    Expected<Point, std::string> client_origin() override;
    // Device pixels per widget pixel times the web view's zoom level.
    Expected<double, std::string> scale_factor() override;
    // The X11 id of the top-level window.
    Expected<std::uint64_t, std::string> native_id() override;
    Expected<void, std::string> set_cursor_grab(bool on) override;
    Expected<void, std::string> set_cursor_visible(bool visible) override;
    Expected<void, std::string> set_cursor_position(std::int32_t x, std::int32_t y) override;
    // The CLIPBOARD selection, set on the main thread and handed to the clipboard manager.
    bool try_set_clipboard_text(const std::string& text) override;

    // The window is being destroyed: every later operation fails.
    void forget() {
        window_ = nullptr;
        client_ = nullptr;
    }

private:
    Expected<void, std::string> ready() const;
    GdkCursor* blank_cursor();

    GtkWindow* window_;
    GtkWidget* client_;
    GdkCursor* blank_ = nullptr;
    bool grabbed_ = false;
    bool hidden_ = false;
};

}  // namespace vantarel::shell::gtk
