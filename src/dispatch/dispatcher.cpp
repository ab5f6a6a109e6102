#include "dispatch/dispatcher.hpp"

#include <malloc.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "dispatch/guards.hpp"
#include "error/error_log.hpp"
#include "json/parse.hpp"

namespace vantarel::dispatch {

std::string command_not_found_text(std::string_view command) {
    std::string out = "Command ";
    out += command;
    out += " not found";
    return out;
}

bool Dispatcher::internet_world_command_gate(Invocation& invocation) {
    if (states_.remote_world && internet_world_active(*states_.remote_world)) {
        const CommandSpec* spec = find_(invocation.command);
        if (spec == nullptr || !spec->allowed_in_internet_world) {
            Resolver resolver(std::move(invocation.reply));
            resolver.reject(Failure::from(CoreError(ErrorKind::LocalAccessBlockedByInternetWorld)).json());
            return true;
        }
    }
    return dispatch_command(invocation);
}

bool Dispatcher::dispatch_command(Invocation& invocation) {
    const CommandSpec* spec = find_(invocation.command);
    if (spec == nullptr) return false;
    if (spec->mode == RunMode::MainThread) {
        run_command(*spec, std::move(invocation), host_, states_);
        return true;
    }
    if (run_at_once(*spec, invocation, host_, states_)) return true;
    // The task owns the whole invocation, in the task's one allocation; state objects are fetched inside it.
    Host* host = &host_;
    const StateRegistry* states = &states_;
    tasks_.post([spec, owned = std::move(invocation), host, states]() mutable {
        run_command(*spec, std::move(owned), *host, *states);
    });
    return true;
}

void Dispatcher::handle(Invocation invocation) {
    if (!internet_world_command_gate(invocation)) {
        Resolver(std::move(invocation.reply)).reject(json::to_compact(command_not_found_text(invocation.command)));
    }
}

bool Dispatcher::answer_at_once(Invocation& invocation) {
    const CommandSpec* spec = find_(invocation.command);
    if (spec == nullptr || spec->mode != RunMode::Task) return false;
    // A refusal by the internet-world gate is the ordinary path's.
    if (!spec->allowed_in_internet_world && states_.remote_world && internet_world_active(*states_.remote_world))
        return false;
    return run_at_once(*spec, invocation, host_, states_);
}

bool Dispatcher::handle_unless_main_thread(Invocation& invocation, bool main_thread_idle) {
    const CommandSpec* spec = find_(invocation.command);
    if (spec != nullptr && spec->mode == RunMode::MainThread) return false;
    if (!main_thread_idle && (spec == nullptr || !spec->serves_page_dialogs)) return false;
    handle(std::move(invocation));
    return true;
}

namespace {

// A start-up defect: set-up registers every object before the first call.
std::string state_object_missing_text(std::string_view command, std::string_view parameter) {
    std::string text = "command ";
    text += command;
    text += " needs the state object ";
    text += parameter;
    text += ", which is not registered";
    return text;
}

// Fetches the declared state objects in declaration order: the local state first, then the others.
Expected<void, Failure> take_state(const CommandSpec& spec, CommandCall& call, const StateRegistry& states) {
    switch (spec.access) {
    case StateAccess::None: break;
    case StateAccess::LocalAccessGuard: {
        auto access = local_access_guard(states);
        if (!access) return Unexpected(std::move(access).error());
        call.local_access = std::move(access).value();
        break;
    }
    case StateAccess::PreferenceGuard: {
        auto access = preference_state_guard(states);
        if (!access) return Unexpected(std::move(access).error());
        call.preference_access = std::move(access).value();
        break;
    }
    case StateAccess::LocalStateDirect:
        if (!states.local_state) return Unexpected(Failure::text(state_object_missing_text(spec.name, "state")));
        break;
    }
    struct Declared {
        Injected object;
        std::string_view name;
        bool present;
    };
    const Declared declared[] = {
        {Injected::Diagnostics, "diagnostics", states.diagnostics != nullptr},
        {Injected::WorldLoad, "worldLoad", states.world_load != nullptr},
        {Injected::LocalAccessGate, "localAccess", states.local_access != nullptr},
        {Injected::Media, "media", states.media != nullptr},
        {Injected::RemoteWorld, "remoteWorld", states.remote_world != nullptr},
        {Injected::Broker, "broker", states.broker != nullptr},
        {Injected::Terminals, "terminals", states.terminals != nullptr},
        {Injected::NativeAppPortals, "nativeAppPortals", states.native_app_portals != nullptr},
        {Injected::Selections, "selections", states.selections != nullptr},
        {Injected::Application, "app", states.app != nullptr},
        {Injected::PortableWorkspace, "portableWorkspace", states.portable_workspace != nullptr},
    };
    for (const Declared& d : declared) {
        if (spec.declares(d.object) && !d.present) {
            return Unexpected(Failure::text(state_object_missing_text(spec.name, d.name)));
        }
    }
    return {};
}

}  // namespace

Expected<json::Document, std::string> parse_call_arguments(std::string_view command, std::string_view body) {
    auto parsed = json::parse_arguments(body);
    if (!parsed) {
        std::string text = "invalid JSON arguments for command `";
        text += command;
        text += "`: ";
        text += parsed.error().text();
        return Unexpected(std::move(text));
    }
    return std::move(parsed).value();
}

Expected<BoundBody, std::string> read_call_arguments(const CommandSpec& spec, std::string_view command,
                                                     const json::ArgumentPayload& payload) {
    return spec.body(command, spec.arguments, payload);
}

namespace {

// After an answer this large, the memory its work took is handed back to the system: the allocator
// keeps freed memory of the pool's threads for reuse otherwise, and a large world's answer leaves a
// hundred megabytes behind that an idle program never needs again.
constexpr std::size_t kReleaseMemoryAfterBytes = 4u << 20;

void release_memory_after(std::size_t answer_bytes) {
    if (answer_bytes >= kReleaseMemoryAfterBytes) malloc_trim(0);
}

// Blocks of that size come straight from the system and go back to it when freed: the answer itself
// is freed by the host after it has gone out, when no trim follows. The allocator would otherwise raise
// this bound to the largest block freed so far and keep such answers in its heaps.
void keep_large_blocks_apart() {
    static const bool set = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kReleaseMemoryAfterBytes)) == 1;
    (void)set;
}

// A call's arguments as its body reads them: the bytes as sent, or the text parsed as an argument object.
struct CallArguments {
    json::Document document;
    std::optional<json::ArgumentPayload> payload;
};

Expected<void, std::string> read_payload(const std::string& command, const Invocation& invocation,
                                         CallArguments& into) {
    if (const auto* raw = std::get_if<std::vector<std::uint8_t>>(&invocation.body)) {
        into.payload = json::ArgumentPayload::bytes(*raw);
        return {};
    }
    auto parsed = parse_call_arguments(command, std::get<std::string>(invocation.body));
    if (!parsed) return Unexpected(std::move(parsed).error());
    into.document = std::move(parsed).value();
    into.payload = json::ArgumentPayload::json(into.document.root());
    return {};
}

void give_answer(Resolver& resolver, Outcome outcome) {
    if (outcome) {
        const std::size_t answer_bytes = outcome->size();
        resolver.resolve(std::move(outcome).value());
        release_memory_after(answer_bytes);
    } else {
        resolver.reject(outcome.error().json());
    }
}

}  // namespace

void run_command(const CommandSpec& spec, Invocation invocation, Host& host, const StateRegistry& states) {
    keep_large_blocks_apart();
    Resolver resolver(std::move(invocation.reply));
    const std::string& command = invocation.command;
    // The refusals this call's work maps are recorded under its name.
    const CommandScope named(command);

    CallArguments arguments;
    if (auto read = read_payload(command, invocation, arguments); !read) {
        resolver.reject(json::to_compact(read.error()));
        return;
    }

    Outcome outcome = [&]() -> Outcome {
        CommandCall call(command, host, states);
        if (auto taken = take_state(spec, call, states); !taken) return Unexpected(std::move(taken).error());
        if (spec.body == nullptr) return Unexpected(Failure::from(CoreError(kNotYetAvailable)));
        auto bound = read_call_arguments(spec, command, *arguments.payload);
        if (!bound) return Unexpected(Failure::text(std::move(bound).error()));
        // Every hold the call took is released when it ends, before the answer goes out.
        return (*bound)(call);
    }();
    // Told before the answer goes out, so that whoever has the answer knows the call was counted.
    if (states.activity) states.activity->call_finished();
    give_answer(resolver, std::move(outcome));
}

bool run_at_once(const CommandSpec& spec, Invocation& invocation, Host& host, const StateRegistry& states) {
    if (spec.at_once == nullptr || spec.body == nullptr) return false;
    const std::string& command = invocation.command;
    const CommandScope named(command);
    // Anything the task would refuse, it refuses itself: only an answer is given here.
    CallArguments arguments;
    if (!read_payload(command, invocation, arguments) || !read_call_arguments(spec, command, *arguments.payload))
        return false;
    std::optional<Outcome> outcome;
    {
        CommandCall call(command, host, states);
        if (!take_state(spec, call, states)) return false;
        outcome = spec.at_once(call);
    }
    if (!outcome) return false;
    if (states.activity) states.activity->call_finished();
    Resolver resolver(std::move(invocation.reply));
    give_answer(resolver, std::move(*outcome));
    return true;
}

}  // namespace vantarel::dispatch
