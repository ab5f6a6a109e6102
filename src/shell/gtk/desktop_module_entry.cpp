// The desktop module's one exported function (see shell/desktop_module.hpp).
#include "shell/desktop_module.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

using vantarel::shell::DesktopModule;

constexpr DesktopModule kDesktopModule{
    vantarel::shell::kDesktopModuleInterface,
    [] { return vantarel::shell::display_available(); },
    []() -> vantarel::shell::Shell* { return vantarel::shell::make_gtk_shell().release(); },
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const DesktopModule* vantarel_desktop_module() {
    return &kDesktopModule;
}
