// The desktop module's one exported function (see shell/desktop_module.hpp).
#include <cstdlib>

#include "shell/desktop_module.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

using vantarel::shell::DesktopModule;
using vantarel::shell::DesktopShellSettings;

vantarel::shell::Shell* make_shell([[maybe_unused]] const DesktopShellSettings& settings) {
    vantarel::shell::GtkShellOptions options;
#if VANTAREL_TEST_HOOKS
    // A test that drives the window reads the page through a socket it names, and may ask to see how
    // the page reads media.
    if (const char* probe = std::getenv("VANTAREL_TEST_PAGE_PROBE"); settings.test_hooks && probe && *probe)
        options.page_probe_socket = probe;
    if (const char* log = std::getenv("VANTAREL_TEST_MEDIA_ANSWER_LOG"); settings.test_hooks && log && *log == '1')
        options.log_media_answers = true;
#endif
    return vantarel::shell::make_gtk_shell(std::move(options)).release();
}

constexpr DesktopModule kDesktopModule{
    vantarel::shell::kDesktopModuleInterface,
    [] { return vantarel::shell::display_available(); },
    make_shell,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const DesktopModule* vantarel_desktop_module() {
    return &kDesktopModule;
}
