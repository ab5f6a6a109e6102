#pragma once
// What a command body receives beside its arguments (which reach it as its parameters, already read):
// the call's host and the state objects the command declared, fetched before the body runs.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dispatch/failure.hpp"
#include "dispatch/host.hpp"
#include "dispatch/state_objects.hpp"
#include "json/arguments.hpp"

namespace vantarel::dispatch {

// A channel argument as the interface sent it, with the key it came under.
struct ChannelArgument {
    std::string_view key;
    json::Tree value;
};

class CommandCall {
public:
    CommandCall(std::string_view command, Host& host, const StateRegistry& states)
        : command_(command), host_(host), states_(states) {}

    std::string_view command() const { return command_; }
    Host& host() const { return host_; }
    const StateRegistry& states() const { return states_; }

    // The sender of a channel argument; refused like an argument when it names no channel of this window.
    Expected<std::shared_ptr<ChannelSender>, Failure> channel(const ChannelArgument& argument) const;

    // Set by the dispatcher from the command's declared state access.
    std::optional<LocalAccess> local_access;
    std::optional<PreferenceAccess> preference_access;

private:
    std::string_view command_;
    Host& host_;
    const StateRegistry& states_;
};

}  // namespace vantarel::dispatch
