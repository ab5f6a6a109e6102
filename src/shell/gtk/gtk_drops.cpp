/*
 * Narrows the web view to file drops and turns each drop into local paths plus a page point. While
 * a drag hovers, the motion handler answers whether its data is usable; the drop handler then
 * requests the URI list, and the data arrives in a later signal, which converts it, finishes the
 * drag and calls the application. The four handlers share one heap-allocated target, and each
 * keeps its signal from reaching WebKit.
 */
#include "shell/gtk/gtk_drops.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace vantarel::shell::gtk {
namespace {

constexpr const char* kUriList = "text/uri-list";

struct DropTarget {
    NativeDropHandlers handlers;
    GdkAtom uri_list = gdk_atom_intern_static_string(kUriList);
};

bool offers_uri_list(GtkWidget* widget, GdkDragContext* context, const DropTarget& target) {
    return gtk_drag_dest_find_target(widget, context, nullptr) == target.uri_list;
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    const auto& target = *static_cast<DropTarget*>(data);
    // Installed without GTK's default handling, so the drag source learns only from this status
    // whether a drop is possible; an action of 0 refuses it.
    gdk_drag_status(context, offers_uri_list(widget, context, target) ? GDK_ACTION_COPY : GdkDragAction(0), time);
    return TRUE;  // handled: WebKit never sees the drag
}

// This signal has no return value to mark it handled, so stopping the emission by name is what
// keeps WebKit's own handler from running.
void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer) {
    g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    const auto& target = *static_cast<DropTarget*>(data);
    if (!offers_uri_list(widget, context, target)) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    // The drag stays unfinished here; on_drag_data_received finishes it once the data has come.
    gtk_drag_get_data(widget, context, target.uri_list, time);
    return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection,
                           guint, guint time, gpointer data) {
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    const auto& target = *static_cast<DropTarget*>(data);
    gchar** uris = selection != nullptr ? gtk_selection_data_get_uris(selection) : nullptr;
    std::vector<std::string_view> list;
    for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) list.emplace_back(*uri);
    auto paths = dropped_paths(list);
    // The views in `list` point into `uris`, so it can be freed only after dropped_paths has
    // copied what it needs.
    g_strfreev(uris);
    gtk_drag_finish(context, paths.has_value(), FALSE, time);
    if (!paths || !target.handlers.deliver) return;
    // Widget coordinates are CSS pixels at zoom 1; the page's zoom is the only scale between them.
    double zoom = webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(widget));
    if (!(zoom > 0)) zoom = 1.0;
    // At zoom 1.5, a drop at widget x 300 is reported as page x 200.
    target.handlers.deliver(std::move(*paths), x / zoom, y / zoom);
}

void free_target(gpointer data, GClosure*) { delete static_cast<DropTarget*>(data); }

}  // namespace

std::optional<std::vector<std::filesystem::path>> dropped_paths(const std::vector<std::string_view>& uris) {
    std::vector<std::filesystem::path> paths;
    for (std::string_view uri : uris) {
        // A string_view need not end in a null byte, which GLib's C interface needs.
        const std::string text(uri);
        GError* error = nullptr;
        gchar* hostname = nullptr;
        gchar* file = g_filename_from_uri(text.c_str(), &hostname, &error);
        const bool local = file != nullptr && (hostname == nullptr || std::string_view(hostname) == "localhost");
        std::optional<std::filesystem::path> path;
        if (local) path = std::filesystem::path(file);
        g_free(file);
        g_free(hostname);
        if (error != nullptr) g_error_free(error);
        if (!path) return std::nullopt;
        paths.push_back(std::move(*path));
    }
    return paths;
}

bool install_drop_target(WebKitWebView* view, NativeDropHandlers handlers) {
    if (view == nullptr) return false;
    GtkWidget* widget = GTK_WIDGET(view);
    GtkTargetEntry entry{const_cast<gchar*>(kUriList), GTK_TARGET_OTHER_APP, 0};
    // Replaces the web view's own target list: nothing but file lists from other programs is offered.
    gtk_drag_dest_set(widget, GtkDestDefaults(0), &entry, 1, GDK_ACTION_COPY);
    // One target per installation; the drag-motion handler's closure frees it with the view.
    auto* target = new DropTarget{std::move(handlers)};
    // Only this connection carries free_target; giving it to the others as well would free the
    // target more than once.
    g_signal_connect_data(widget, "drag-motion", G_CALLBACK(on_drag_motion), target, free_target, GConnectFlags(0));
    g_signal_connect(widget, "drag-leave", G_CALLBACK(on_drag_leave), target);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drag_drop), target);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_drag_data_received), target);
    return true;
}

}  // namespace vantarel::shell::gtk
