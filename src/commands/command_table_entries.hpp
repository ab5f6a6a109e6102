#pragma once
// Internal to the command table: the forms its entries are written in, shared by the files that hold the
// entries (two, so that neither compiles all 170 bindings at once).

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "dispatch/command_spec.hpp"

namespace vantarel::commands::table {

using namespace dispatch;

inline constexpr auto Guarded = StateAccess::LocalAccessGuard;
inline constexpr auto Preference = StateAccess::PreferenceGuard;
inline constexpr auto NoState = StateAccess::None;

inline constexpr std::uint16_t none = 0;
constexpr std::uint16_t only(Injected object) { return static_cast<std::uint16_t>(object); }
// The objects of a command that switches or reloads the world: it records the world in the world-load
// gate and ends the terminal and program-window sessions first.
inline constexpr std::uint16_t kWorldSwitch = Injected::WorldLoad | Injected::Terminals | Injected::NativeAppPortals;

inline CommandSpec task(std::string_view name, StateAccess access, std::uint16_t injected, CommandBinding bound) {
    return CommandSpec{name, RunMode::Task, access, injected, std::move(bound.arguments), bound.body, false, false};
}
inline CommandSpec main_thread(std::string_view name, StateAccess access, std::uint16_t injected,
                               CommandBinding bound) {
    return CommandSpec{name, RunMode::MainThread, access, injected, std::move(bound.arguments), bound.body, false,
                       false};
}

// A command that stays callable while an internet world is active.
inline CommandSpec in_internet_worlds(CommandSpec spec) {
    spec.allowed_in_internet_world = true;
    return spec;
}
// A command after whose success what can be undone may have changed: a labelled change, the undo itself,
// or one whose side effects replace the undo entry. (A world built from a folder is not one: it changes
// the undo entry only when the user did not cancel, which its answer tells.)
inline CommandSpec undoable(CommandSpec spec) {
    spec.undoable = true;
    return spec;
}
// A command the page calls while a dialog it draws itself is open (the loopback host's dialogs).
inline CommandSpec serving_page_dialogs(CommandSpec spec) {
    spec.serves_page_dialogs = true;
    return spec;
}

// A task command that the thread receiving the call answers itself when it can (see AtOnceBody).
inline CommandSpec answering_at_once(CommandSpec spec, AtOnceBody at_once) {
    spec.at_once = at_once;
    return spec;
}

// The entries of the managed files, the workspace, packages, internet worlds and the native integration.
void add_workspace_and_native_commands(std::vector<CommandSpec>& t);

}  // namespace vantarel::commands::table
