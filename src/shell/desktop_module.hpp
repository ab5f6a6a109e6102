#pragma once
// The desktop host (GTK, WebKitGTK and JavaScriptCore) lives in a module of its own, libvantarel-desktop.so
// among the program's companion files (platform/companion_files.hpp), so that the loopback host and the
// program's other runs never load those libraries: the module is loaded only when a window is to open. The
// program and the module are built together from the same tree; what passes between them is this table and
// the Shell interface.
// The module resolves the few functions of ours it calls from the program itself (which exports them).

#include <cstdint>
#include <string>

#include "shell/shell.hpp"
#include "util/expected.hpp"

namespace vantarel::shell {

// Raised whenever the table below or what crosses it (Shell, ShellApplication) changes shape.
inline constexpr std::uint32_t kDesktopModuleInterface = 2;
inline constexpr const char* kDesktopModuleFile = "libvantarel-desktop.so";
inline constexpr const char* kDesktopModuleEntry = "vantarel_desktop_module";

// What the program asks of the desktop host it makes.
struct DesktopShellSettings {
    // The program runs with --test-hooks: a module built with test hooks then opens its test seams.
    bool test_hooks = false;
};

struct DesktopModule {
    std::uint32_t interface_version;
    // True when a display can be opened (GTK initialises on it).
    bool (*display_available)();
    // A new desktop host; the caller owns it.
    Shell* (*make_shell)(const DesktopShellSettings& settings);
};

// The exported function of the module: its one table, for the life of the process.
extern "C" {
using DesktopModuleEntry = const DesktopModule*();
}

// Gives the web process the heap sizing and, on a machine that draws in software, the painting threads
// it starts with (a figure the user set stays). The web process inherits this process's environment, and
// changing the environment is safe only while no other thread may read it: call it first thing in `main`,
// before any thread starts.
void prepare_desktop_environment();

// Loads the module beside the running program, once, and keeps it loaded for the life of the process.
// The failure text says which file could not be loaded and why.
Expected<const DesktopModule*, std::string> load_desktop_module();

}  // namespace vantarel::shell
