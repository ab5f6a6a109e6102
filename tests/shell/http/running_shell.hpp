#pragma once
// A loopback host running on an ephemeral port in this process, on a thread of its own, with the address
// line it printed taken apart.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

#include "http_client.hpp"
#include "shell/http/http_shell.hpp"
#include "support/captured_output.hpp"

namespace vantarel::shell::testing {

using vantarel::testing::CapturedOutput;

class RunningShell {
public:
    explicit RunningShell(ShellApplication application, HttpShellOptions options = {}) {
        options.port = 0;
        options.address_output = &output;
        options.stop = stop_.get_token();
        shell_ = make_http_shell(std::move(options));
        thread_ = std::thread([this, app = std::move(application)]() mutable {
            auto result = shell_->run(std::move(app));
            std::lock_guard lock(mutex_);
            exit_ = result ? std::to_string(*result) : "failed: " + result.error();
        });
        EXPECT_TRUE(output.wait_line(std::chrono::seconds(10))) << "no address line";
        parse_address_line(output.text());
    }
    ~RunningShell() { stop(); }

    // Ends the run and answers what `run` returned.
    std::string stop() {
        stop_.request_stop();
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        return exit_;
    }

    // Takes port and token from "Vantarel is serving on http://127.0.0.1:<port>/?token=<64 hex>\n" and
    // leaves both unset for any other text.
    void parse_address_line(const std::string& text) {
        const std::string prefix = "Vantarel is serving on http://127.0.0.1:";
        if (!text.starts_with(prefix)) return;
        const std::size_t digits_end = text.find_first_not_of("0123456789", prefix.size());
        if (digits_end == prefix.size() || digits_end == std::string::npos) return;
        const std::string middle = "/?token=";
        if (text.compare(digits_end, middle.size(), middle) != 0) return;
        const std::string rest = text.substr(digits_end + middle.size());
        if (rest.size() != 65 || rest.back() != '\n' || rest.find_first_not_of("0123456789abcdef") != 64) return;
        port = static_cast<std::uint16_t>(std::stoi(text.substr(prefix.size(), digits_end - prefix.size())));
        token = rest.substr(0, 64);
    }

    std::string app_host() const { return "127.0.0.1:" + std::to_string(port); }
    std::string origin() const { return "http://" + app_host(); }
    // The headers of a well-formed call from the app's own page.
    Headers call_headers() const {
        return {{"Host", app_host()},
                {"Origin", origin()},
                {"X-Vantarel-Token", token},
                {"Content-Type", "application/json"}};
    }
    Answer call(const std::string& command, const std::string& arguments = "{}") const {
        return request(port, "POST", "/ipc/" + command, call_headers(), arguments);
    }

    CapturedOutput output;
    std::uint16_t port = 0;
    std::string token;

private:
    std::stop_source stop_;
    std::unique_ptr<Shell> shell_;
    std::thread thread_;
    std::mutex mutex_;
    std::string exit_;
};

}  // namespace vantarel::shell::testing
