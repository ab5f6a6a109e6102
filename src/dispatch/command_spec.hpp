#pragma once
// What the dispatcher knows of one command: how it runs (inline on the dispatcher's thread, or as a
// task), whether it stays callable while an internet world is active, whether a successful call may change
// what can be undone, whether the page calls it while a dialog of its own is open, how it reaches the
// local state, the other state objects it declares, its arguments in decoding order, and its body. A
// command's arguments are declared once, by `body`: the entry names their keys, the body's parameters
// give their types, and the reading and the description both follow from that. A command whose body is
// not built yet has none and answers kNotYetAvailable. The table of every command lives above the
// bodies, in the commands module; the dispatcher reaches it through a CommandLookup.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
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

// One argument as the table describes it: its camelCase key, and whether null or leaving it out is taken.
struct ArgumentSpec {
    std::string_view key;
    bool nullable = false;
};

// A command's body with one call's arguments read and bound to it.
using BoundBody = std::function<Outcome(CommandCall& call)>;
// Reads a call's arguments under the keys of the command's entry, in order, and binds them to the body;
// the first argument refused answers its rejection text.
using CommandBody = Expected<BoundBody, std::string> (*)(std::string_view command,
                                                         std::span<const ArgumentSpec> arguments,
                                                         const json::ArgumentPayload& payload);
// A task command's answer given on the thread that received the call, when it is known without waiting:
// none leaves the call to its task. It takes no lock that another thread keeps across work and touches
// neither the database nor the disk, since it runs on a host's network or main thread.
using AtOnceBody = std::optional<Outcome> (*)(CommandCall& call);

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
    // The page calls it while a dialog it draws itself is open, so it passes a call waiting for that dialog.
    bool serves_page_dialogs = false;
    // Set for a task command whose answer is often known at once (see AtOnceBody); it takes no arguments.
    AtOnceBody at_once = nullptr;

    bool declares(Injected object) const { return (injected & static_cast<std::uint16_t>(object)) != 0; }
};

// What a command answers until its body is built: an `unsupported` record.
inline constexpr ErrorKind kNotYetAvailable = ErrorKind::CommandUnavailable;

// The entry of exactly this name (byte for byte, case-sensitive), or null.
using CommandLookup = const CommandSpec* (*)(std::string_view name);

namespace binding_detail {

// How an argument of type T is read: leniently by its type's codec, nullable when it is an optional.
template <class T>
struct ArgumentReading {
    static constexpr bool nullable = json::argument_detail::is_nullable_argument<T>::value;
    static Expected<T, std::string> read(std::string_view command, std::string_view key,
                                         const json::ArgumentPayload& payload) {
        return json::read_argument<T>(command, key, payload);
    }
};
// A channel is any value given; the body resolves it to this window's channel.
template <>
struct ArgumentReading<ChannelArgument> {
    static constexpr bool nullable = false;
    static Expected<ChannelArgument, std::string> read(std::string_view command, std::string_view key,
                                                       const json::ArgumentPayload& payload) {
        auto value = json::read_argument<json::Tree>(command, key, payload);
        if (!value) return Unexpected(std::move(value).error());
        return ChannelArgument{key, std::move(value).value()};
    }
};

template <class F>
struct BodySignature;
template <class... Parameters>
struct BodySignature<Outcome (*)(CommandCall&, Parameters...)> {
    using Arguments = std::tuple<std::decay_t<Parameters>...>;
    static constexpr std::size_t count = sizeof...(Parameters);
};

template <auto Body, std::size_t... I>
Expected<BoundBody, std::string> read_arguments(std::string_view command, std::span<const ArgumentSpec> arguments,
                                                const json::ArgumentPayload& payload, std::index_sequence<I...>) {
    using Arguments = typename BodySignature<decltype(Body)>::Arguments;
    Arguments values;
    std::optional<std::string> refused;
    // Unused by a command without arguments.
    [[maybe_unused]] auto read_one = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
        if (refused) return;
        using T = std::tuple_element_t<K, Arguments>;
        auto read = ArgumentReading<T>::read(command, arguments[K].key, payload);
        if (read) {
            std::get<K>(values) = std::move(read).value();
        } else {
            refused = std::move(read).error();
        }
    };
    (read_one(std::integral_constant<std::size_t, I>{}), ...);
    if (refused) return Unexpected(std::move(*refused));
    return BoundBody([values = std::move(values)](CommandCall& call) mutable {
        return std::apply([&call](auto&... value) { return Body(call, std::move(value)...); }, values);
    });
}

template <auto Body>
Expected<BoundBody, std::string> read_all(std::string_view command, std::span<const ArgumentSpec> arguments,
                                          const json::ArgumentPayload& payload) {
    using Signature = BodySignature<decltype(Body)>;
    return read_arguments<Body>(command, arguments, payload, std::make_index_sequence<Signature::count>{});
}

template <class Arguments, std::size_t... I>
std::vector<ArgumentSpec> describe([[maybe_unused]] std::span<const std::string_view> keys, std::index_sequence<I...>) {
    return {ArgumentSpec{keys[I], ArgumentReading<std::tuple_element_t<I, Arguments>>::nullable}...};
}

}  // namespace binding_detail

// A body and the keys of its arguments: the body's parameters after the call, in the order of the keys,
// are the command's arguments and their types, declared nowhere else.
struct CommandBinding {
    std::vector<ArgumentSpec> arguments;
    CommandBody body = nullptr;
};

template <auto Body, std::convertible_to<std::string_view>... Keys>
CommandBinding body(Keys... keys) {
    using Signature = binding_detail::BodySignature<decltype(Body)>;
    static_assert(sizeof...(Keys) == Signature::count, "one key for each argument of the body");
    const std::array<std::string_view, sizeof...(Keys)> names{std::string_view(keys)...};
    return CommandBinding{
        binding_detail::describe<typename Signature::Arguments>(names, std::make_index_sequence<Signature::count>{}),
        &binding_detail::read_all<Body>};
}

}  // namespace vantarel::dispatch
