#pragma once
// The client under test: every name resolves through a script (127.0.0.2, the test server, unless a
// test says otherwise), the test authority is the only trust, 127.0.0.2 is the one loopback address it
// admits, and any connection to another address fails the test before a packet is sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "internet/https_client.hpp"
#include "support/https_test_server.hpp"

namespace vantarel::testing {

class ScriptedResolver {
public:
    // One lookup's answer; `fails` is a failed lookup.
    struct Answer {
        std::vector<internet::IpAddress> addresses;
        bool fails = false;
    };
    // Answers per host, one per lookup in turn (the last repeats); 127.0.0.2 for a host not named.
    std::map<std::string, std::vector<Answer>> answers;

    Result<std::vector<internet::IpAddress>> operator()(std::string_view host, std::uint16_t port) {
        std::lock_guard lock(mutex_);
        lookups.push_back(std::string(host) + ":" + std::to_string(port));
        const auto found = answers.find(std::string(host));
        if (found == answers.end() || found->second.empty())
            return std::vector<internet::IpAddress>{internet::IpAddress::v4(127, 0, 0, 2)};
        auto& queue = found->second;
        const std::size_t turn = std::min(turns_[found->first]++, queue.size() - 1);
        if (queue[turn].fails) return fail(ErrorKind::InternetWorldNetwork);
        return queue[turn].addresses;
    }

    std::vector<std::string> lookups;

private:
    std::mutex mutex_;
    std::map<std::string, std::size_t> turns_;
};

// `port`: where connections meant for port 443 go (the test server's port), when set.
inline internet::HttpsClientOptions test_client_options(std::shared_ptr<ScriptedResolver> resolver,
                                                        internet::ClientLimits limits = {},
                                                        std::optional<std::uint16_t> port = std::nullopt) {
    internet::HttpsClientOptions options;
    options.resolver = [resolver](std::string_view host, std::uint16_t port) { return (*resolver)(host, port); };
    options.limits = limits;
    options.admitted_address = internet::IpAddress::v4(127, 0, 0, 2);
    options.ca_file = TestCertificates::get().ca_file();
    options.connect_observer = [](const internet::IpAddress& address, std::uint16_t) {
        if (address != internet::IpAddress::v4(127, 0, 0, 2)) ADD_FAILURE() << "connected to " << address.text();
    };
    options.default_port_target = port;
    return options;
}

}  // namespace vantarel::testing
