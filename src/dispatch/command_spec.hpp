#pragma once
// What the dispatcher knows of one command: how it runs (inline on the dispatcher's thread, or as a
// task), whether it stays callable while an internet world is active, whether a successful call may change
// what can be undone, how it reaches the local state, the
// other state objects it declares, its arguments in decoding order, and its body. A command whose body is
// not built yet has none and answers kNotYetAvailable. The table of every command lives above the
// bodies, in the commands module; the dispatcher reaches it through a CommandLookup.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/command_call.hpp"
#include "error/error_kind.hpp"
#include "json/arguments.hpp"

namespace vantarel::dispatch {

enum class RunMode : std::uint8_t { MainThread, Task };

// How a command obtains the local storage state.
enum class StateAccess : std::uint8_t {
    None,
    LocalAccessGuard,  // refused while an internet world is active or local access is closed
    PreferenceGuard,   // never refused for an internet world; a hold only when the gate grants one
    LocalStateDirect,  // the state itself, without the gate
};

// The other state objects a command may declare; each is fetched by the dispatcher before the body runs.
enum class Injected : std::uint16_t {
    Diagnostics = 1 << 0,
    WorldLoad = 1 << 1,
    LocalAccessGate = 1 << 2,
    Media = 1 << 3,
    RemoteWorld = 1 << 4,
    Broker = 1 << 5,
    Terminals = 1 << 6,
    NativeAppPortals = 1 << 7,
    Selections = 1 << 8,
    Application = 1 << 9,  // dialogs, opener, folders, restart
    PortableWorkspace = 1 << 10,
};
constexpr std::uint16_t operator|(Injected a, Injected b) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr std::uint16_t operator|(std::uint16_t a, Injected b) {
    return static_cast<std::uint16_t>(a | static_cast<std::uint16_t>(b));
}

// One argument: its camelCase key and a reader that checks the value with the argument's own type.
struct ArgumentSpec {
    std::string_view key;
    bool nullable = false;
    Expected<void, std::string> (*check)(std::string_view command, std::string_view key,
                                         const json::ArgumentPayload& payload) = nullptr;
};

using CommandBody = Outcome (*)(CommandCall& call);

struct CommandSpec {
    std::string_view name;
    RunMode mode = RunMode::Task;
    StateAccess access = StateAccess::LocalAccessGuard;
    std::uint16_t injected = 0;
    std::vector<ArgumentSpec> arguments;
    CommandBody body = nullptr;
    bool allowed_in_internet_world = false;
    // A successful call may change what can be undone, so the interface refreshes its undo status.
    bool undoable = false;

    bool declares(Injected object) const { return (injected & static_cast<std::uint16_t>(object)) != 0; }
};

// What a command answers until its body is built: an `unsupported` record.
inline constexpr ErrorKind kNotYetAvailable = ErrorKind::CommandUnavailable;

// The entry of exactly this name (byte for byte, case-sensitive), or null.
using CommandLookup = const CommandSpec* (*)(std::string_view name);

namespace table_detail {
template <json::Codable T>
Expected<void, std::string> check_argument(std::string_view command, std::string_view key,
                                           const json::ArgumentPayload& payload) {
    auto read = json::read_argument<T>(command, key, payload);
    if (!read) return Unexpected(std::move(read).error());
    return {};
}
Expected<void, std::string> check_channel(std::string_view command, std::string_view key,
                                          const json::ArgumentPayload& payload);
}  // namespace table_detail

template <json::Codable T>
ArgumentSpec arg(std::string_view key) {
    return ArgumentSpec{key, json::argument_detail::is_nullable_argument<T>::value, &table_detail::check_argument<T>};
}
inline ArgumentSpec channel_arg(std::string_view key) { return ArgumentSpec{key, false, &table_detail::check_channel}; }

}  // namespace vantarel::dispatch
