#pragma once
// The main window's drop target: the web view takes only file lists (`text/uri-list`) dragged in from
// the desktop, with WebKit's own drop handling switched off, and hands each completed drop of local
// files to the application with its point in CSS pixels. Main thread only.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace vantarel::shell::gtk {

// Makes `view` the drop target; false when it cannot be one (no view).
bool install_drop_target(WebKitWebView* view, NativeDropHandlers handlers);

// The local paths of a dropped URI list, in order; none when any entry is not a local file URI.
std::optional<std::vector<std::filesystem::path>> dropped_paths(const std::vector<std::string_view>& uris);

}  // namespace vantarel::shell::gtk
