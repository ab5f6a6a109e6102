#pragma once
// What a command body receives: its decoded context for one call. Arguments are read by their camelCase
// key; the state objects the command declared have been fetched before the body runs.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dispatch/failure.hpp"
#include "dispatch/host.hpp"
#include "dispatch/state_objects.hpp"
#include "json/arguments.hpp"

namespace vantarel::dispatch {

class CommandCall {
public:
    CommandCall(std::string_view command, const json::ArgumentPayload& payload, Host& host, const StateRegistry& states)
        : command_(command), payload_(payload), host_(host), states_(states) {}

    std::string_view command() const { return command_; }
    const json::ArgumentPayload& payload() const { return payload_; }
    Host& host() const { return host_; }
    const StateRegistry& states() const { return states_; }

    template <json::Codable T>
    Expected<T, Failure> argument(std::string_view key) const {
        auto read = json::read_argument<T>(command_, key, payload_);
        if (!read) return Unexpected(Failure::text(std::move(read).error()));
        return std::move(read).value();
    }

    // The sender of a channel argument.
    Expected<std::shared_ptr<ChannelSender>, Failure> channel(std::string_view key) const;

    // Set by the dispatcher from the command's declared state access.
    std::optional<LocalAccess> local_access;
    std::optional<PreferenceAccess> preference_access;

private:
    std::string_view command_;
    const json::ArgumentPayload& payload_;
    Host& host_;
    const StateRegistry& states_;
};

}  // namespace vantarel::dispatch
