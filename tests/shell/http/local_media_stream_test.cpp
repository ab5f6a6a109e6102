// Registered local media streamed through the loopback host, as a page of the app loads it.

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "native/local_media.hpp"
#include "running_shell.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::shell::testing {
namespace {

struct Addresses {
    std::string source_base;
    std::string page_origin;
};

class LocalMediaThroughHost : public ::testing::Test {
protected:
    LocalMediaThroughHost() {
        ShellApplication app;
        app.schemes = {{"vantarel-source", [this](const SchemeRequest& r) {
                            std::shared_ptr<native::LocalMediaRegistry> current;
                            {
                                std::lock_guard lock(mutex);
                                current = registry;
                            }
                            return current ? current->serve(r) : native::local_media_error_response(503, std::nullopt);
                        }}};
        app.setup = [this](dispatch::Host& host, platform::Dialogs&) {
            addresses.set_value(Addresses{host.scheme_base("vantarel-source"), host.page_origin()});
        };
        app.invoke = [](dispatch::Invocation) {};
        shell = std::make_unique<RunningShell>(std::move(app));
        const Addresses seen = addresses.get_future().get();
        std::lock_guard lock(mutex);
        registry = std::make_shared<native::LocalMediaRegistry>(
            gate, native::MediaSite{seen.source_base, seen.page_origin});
    }

    Headers media_headers(std::string origin) const {
        Headers h{{"Host", "vantarel-source.localhost:" + std::to_string(shell->port)}};
        if (!origin.empty()) h.emplace_back("Origin", std::move(origin));
        return h;
    }
    // The media address as the page uses it: the registered address with the host's token added.
    std::string target_of(const std::string& media_url) const {
        const std::string prefix = "http://vantarel-source.localhost:" + std::to_string(shell->port);
        EXPECT_TRUE(media_url.starts_with(prefix + "/")) << media_url;
        return media_url.substr(prefix.size()) + "?token=" + shell->token;
    }

    vantarel::testing::TempDir dir;
    std::promise<Addresses> addresses;
    std::shared_ptr<util::LocalAccessGate> gate = util::LocalAccessGate::create();
    std::mutex mutex;
    std::shared_ptr<native::LocalMediaRegistry> registry;
    std::unique_ptr<RunningShell> shell;
};

TEST_F(LocalMediaThroughHost, ARangeOfARegisteredFileReachesTheAppPage) {
    const auto path = dir / "ten.pdf";
    std::ofstream(path, std::ios::binary) << "%PDF-56789";
    auto registration = registry->register_source_media(path, "application/pdf");
    ASSERT_TRUE(registration);
    EXPECT_EQ(registry->site().app_origin, shell->origin());

    Headers headers = media_headers(shell->origin());
    headers.emplace_back("Range", "bytes=2-5");
    const Answer partial = request(shell->port, "GET", target_of(registration->media_url), headers);
    EXPECT_EQ(partial.status, 206);
    EXPECT_EQ(partial.body, "DF-5");
    EXPECT_EQ(partial.header("content-range"), "bytes 2-5/10");
    EXPECT_EQ(partial.header("access-control-allow-origin"), shell->origin());

    const Answer whole = request(shell->port, "GET", target_of(registration->media_url), media_headers(""));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, "%PDF-56789");

    // Another site's page is refused before the handler, without an allow header.
    const Answer foreign = request(shell->port, "GET", target_of(registration->media_url),
                                   media_headers("https://elsewhere.test"));
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(foreign.header("access-control-allow-origin"), "");

    ASSERT_TRUE(registry->release(registration->media_id));
    EXPECT_EQ(request(shell->port, "GET", target_of(registration->media_url), media_headers("")).status, 404);
}

}  // namespace
}  // namespace vantarel::shell::testing
