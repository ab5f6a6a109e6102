// Admission rules of the loopback host, as pure functions of a request's head.

#include <gtest/gtest.h>

#include "json/parse.hpp"
#include "shell/http/loopback_host.hpp"
#include "shell/http/request_policy.hpp"

namespace vantarel::shell::http {
namespace {

// Has the length and the digits of a generated token, yet stays the same in every run, so the
// tables below can build targets from it and compare results as fixed text.
const std::string kToken(64, 'b');

TEST(RequestPolicy, GeneratedTokensAre64LowerHexDigitsAndDiffer) {
    auto a = AccessToken::generate();
    auto b = AccessToken::generate();
    // Both results may be empty, so the test stops here before anything dereferences them.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->text().size(), 64u);
    EXPECT_EQ(a->text().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a->text(), b->text());
    EXPECT_TRUE(a->matches(a->text()));
    EXPECT_FALSE(a->matches(b->text()));
    EXPECT_FALSE(a->matches(""));
    EXPECT_FALSE(AccessToken("").matches(""));
}

TEST(RequestPolicy, PolicySourcesOfTheSchemesNameThePort) {
    EXPECT_EQ(policy_for_port("img-src 'self' http://vantarel-media.localhost http://vantarel-source.localhost; "
                              "media-src http://vantarel-source.localhost; connect-src 'self' http://ipc.localhost",
                              4711),
              "img-src 'self' http://vantarel-media.localhost:4711 http://vantarel-source.localhost:4711; "
              "media-src http://vantarel-source.localhost:4711; connect-src 'self' http://ipc.localhost");
    // Only whole sources.
    EXPECT_EQ(policy_for_port("img-src http://vantarel-source.localhostx vantarel-source:", 1),
              "img-src http://vantarel-source.localhostx vantarel-source:");
}

TEST(RequestPolicy, QueryParameterIsTakenOnlyWhenItOccursOnce) {
    struct Case {
        std::string target;
        std::optional<std::string> value;
        // What remains of the target after the call, which edits its argument in place.
        std::string left;
    };
    // "/a?x=1&token=y&z=2" yields "y" and leaves "/a?x=1&z=2", with the separators still right.
    // When the name occurs twice no value is given, but both copies are still cut out, so neither
    // travels on with the target. "tokens" is a different name and stays.
    const std::vector<Case> cases = {
        {"/a", std::nullopt, "/a"},
        {"/a?token=x", "x", "/a"},
        {"/a?x=1&token=y&z=2", "y", "/a?x=1&z=2"},
        {"/a?token=", "", "/a"},
        {"/a?tokens=1", std::nullopt, "/a?tokens=1"},
        {"/a?token=1&token=1", std::nullopt, "/a"},
        {"/a?", std::nullopt, "/a"},
    };
    for (const Case& c : cases) {
        // A copy, because the call rewrites its argument while the table row is const and is
        // needed again for the comparison and the failure message.
        std::string target = c.target;
        EXPECT_EQ(take_query_parameter(target, "token"), c.value) << c.target;
        EXPECT_EQ(target, c.left) << c.target;
    }
}

TEST(RequestPolicy, CookieValuesAreFoundByExactName) {
    EXPECT_EQ(cookie_value("a=1; vantarel-token-80=abc; b=2", "vantarel-token-80"), "abc");
    // The wanted name is a mere prefix of the one present. Names are compared whole, so a cookie
    // of 800 does not answer for 80.
    EXPECT_EQ(cookie_value("vantarel-token-800=abc", "vantarel-token-80"), std::nullopt);
    // Blanks around a pair do not count as part of its name.
    EXPECT_EQ(cookie_value("  x=1 ;y=2", "y"), "2");
    // The last piece has the right name but no "=", so it is no pair and gives no value. The
    // malformed pieces before it are passed over without an error.
    EXPECT_EQ(cookie_value("junk; =; y", "y"), std::nullopt);
}

TEST(RequestPolicy, RoutesOfAdmittedRequests) {
    AccessToken token(kToken);
    // The rules hold a pointer to the token, so the token has to outlive them. The /test/ routes
    // are open for the table and are closed again at the end of the test.
    AdmissionRules rules{8080, &token, true, true, true};
    const std::string host = "127.0.0.1:8080";
    struct Case {
        std::string method;
        std::string target;
        std::string host;
        bool upgrade;
        Route route;
        int status;
        std::string detail;  // command, asset path or scheme target
    };
    // The host is looked at as well as the path: "/x" on a vantarel host is a scheme request, and
    // that host matches in any letter case. On the app's own host a known path with a wrong method
    // gives 405, an unknown /test/ path 404, and "/events" without an upgrade 400.
    const std::vector<Case> cases = {
        {"POST", "/ipc/get_world", host, false, Route::Call, 200, "get_world"},
        {"POST", "/ipc/get_world?x=1", host, false, Route::Call, 200, "get_world"},
        {"GET", "/", host, false, Route::Asset, 200, "/index.html"},
        {"HEAD", "/assets/a.js?v=2", host, false, Route::Asset, 200, "/assets/a.js"},
        {"GET", "/events", host, true, Route::Events, 200, ""},
        {"GET", "/events", host, false, Route::Refused, 400, ""},
        {"POST", "/test/dialogs", host, false, Route::DialogScript, 200, ""},
        {"POST", "/test/drops", host, false, Route::DropInjection, 200, ""},
        {"GET", "/test/drops", host, false, Route::Refused, 405, ""},
        {"POST", "/test/close-request", host, false, Route::CloseRequest, 200, ""},
        {"GET", "/test/close-request", host, false, Route::Refused, 405, ""},
        {"GET", "/test/other", host, false, Route::Refused, 404, ""},
        {"PUT", "/ipc/x", host, false, Route::Refused, 405, ""},
        {"GET", "/x?token=" + kToken + "&a=b", "VANTAREL-SOURCE.localhost:8080", false, Route::Scheme, 200, "/x?a=b"},
        {"POST", "/y", "vantarel-media.localhost:8080", false, Route::Scheme, 200, "/y"},
        // A target that is no path reaches neither an asset nor a scheme handler.
        {"GET", "+events", host, true, Route::Refused, 400, ""},
        {"GET", "http://127.0.0.1:8080/index.html", host, false, Route::Refused, 400, ""},
        {"OPTIONS", "*", host, false, Route::Refused, 400, ""},
        {"GET", "x?token=" + kToken, "vantarel-source.localhost:8080", false, Route::Refused, 400, ""},
    };
    for (const Case& c : cases) {
        // Every head carries the token in its fifth field, so a refused row is refused for its
        // method, target or missing upgrade and not for want of a token.
        RequestHead head{c.method, c.target, c.host, std::nullopt, kToken, std::nullopt, c.upgrade};
        Admission a = admit(head, rules);
        EXPECT_EQ(a.route, c.route) << c.method << " " << c.target;
        // The status is compared for refused rows only; an admitted row is judged by its route and
        // the one field that route fills.
        if (c.route == Route::Refused) {
            EXPECT_EQ(a.status, c.status) << c.target;
        }
        if (c.route == Route::Call) {
            EXPECT_EQ(a.command, c.detail);
        }
        if (c.route == Route::Asset) {
            EXPECT_EQ(a.path, c.detail);
        }
        // The token is cut out of the target before it is handed on: "/x?token=<token>&a=b"
        // arrives as "/x?a=b".
        if (c.route == Route::Scheme) {
            EXPECT_EQ(a.target, c.detail);
        }
    }
    // The requests below were admitted in the table. With their switches off they get 404, the
    // same answer as the unknown "/test/other", and not 405.
    rules.dialog_script = false;
    rules.drop_injection = false;
    RequestHead closed{"POST", "/test/dialogs", host, std::nullopt, kToken, std::nullopt, false};
    EXPECT_EQ(admit(closed, rules).status, 404);
    RequestHead no_drops{"POST", "/test/drops", host, std::nullopt, kToken, std::nullopt, false};
    EXPECT_EQ(admit(no_drops, rules).status, 404);
    rules.close_request = false;
    RequestHead no_close{"POST", "/test/close-request", host, std::nullopt, kToken, std::nullopt, false};
    EXPECT_EQ(admit(no_close, rules).status, 404);
}

TEST(RequestPolicy, OnlyThePageAddressSetsTheCookie) {
    AccessToken token(kToken);
    AdmissionRules rules{8080, &token, false};
    std::string target = "/?token=" + kToken;
    // The token stands in the target alone, so the cookie can only stem from the page address.
    RequestHead page{"GET", target, "127.0.0.1:8080", std::nullopt, std::nullopt, std::nullopt, false};
    EXPECT_TRUE(admit(page, rules).set_cookie);
    // The same page, admitted through the token field instead; a client that already sends the
    // token this way is given no cookie.
    RequestHead by_header{"GET", "/", "127.0.0.1:8080", std::nullopt, kToken, std::nullopt, false};
    EXPECT_FALSE(admit(by_header, rules).set_cookie);
    std::string media_target = "/m?token=" + kToken;
    RequestHead media{"GET",        media_target, "vantarel-media.localhost:8080", std::nullopt, std::nullopt,
                      std::nullopt, false};
    Admission m = admit(media, rules);
    // Shows that the request was admitted, so the missing cookie below is not just the result of a
    // refusal.
    EXPECT_EQ(m.route, Route::Scheme);
    EXPECT_FALSE(m.set_cookie);
}

TEST(LoopbackHost, ChannelIdsAndFrames) {
    struct Case {
        std::string argument;
        std::optional<std::string> id;
    };
    // An id is kept as JSON text: a string retains its quotes and escapes, and the number 0
    // becomes "0". A string of 129 characters, a negative number, a boolean, a second member
    // beside "__channel" and a value that is no object all give no id.
    const std::vector<Case> cases = {
        {R"({"__channel":"abc"})", R"("abc")"},
        {R"({"__channel":0})", "0"},
        {R"({"__channel":"a\"b"})", R"("a\"b")"},
        {R"({"__channel":""})", std::nullopt},
        {R"({"__channel":")" + std::string(129, 'x') + R"("})", std::nullopt},
        {R"({"__channel":-3})", std::nullopt},
        {R"({"__channel":true})", std::nullopt},
        {R"({"__channel":1,"more":2})", std::nullopt},
        {R"([1])", std::nullopt},
    };
    for (const Case& c : cases) {
        auto doc = json::parse(c.argument);
        ASSERT_TRUE(doc) << c.argument;
        EXPECT_EQ(channel_id(doc->root()), c.id) << c.argument;
    }
    // The payload is inserted as it stands and must already be JSON, while the event name is plain
    // text that gets its quotes here. A channel id brings its own quotes, as channel_id returns
    // it.
    EXPECT_EQ(event_frame("vantarel:managed-sync", R"({"a":1})"),
              R"({"event":"vantarel:managed-sync","payload":{"a":1}})");
    EXPECT_EQ(channel_frame(R"("t")", "null"), R"({"channel":"t","message":null})");
}

TEST(LoopbackHost, FramesGoToTheAttachedDeliveryOnly) {
    LoopbackHost host;
    EXPECT_FALSE(host.emit("e", "1"));
    std::vector<std::string> frames;
    host.attach([&](std::string frame) {
        frames.push_back(std::move(frame));
        return true;
    });
    auto doc = json::parse(R"({"__channel":5})");
    auto channel = host.channel(doc->root());
    ASSERT_TRUE(channel);
    EXPECT_TRUE(host.emit("e", "1"));
    EXPECT_TRUE(channel->send(R"("x")"));
    host.detach();
    // The channel was made while a delivery was attached, but it does not hold on to that
    // delivery: after detach the same object reports failure and "y" is missing from the frames
    // below.
    EXPECT_FALSE(channel->send(R"("y")"));
    EXPECT_EQ(frames, (std::vector<std::string>{R"({"event":"e","payload":1})", R"({"channel":5,"message":"x"})"}));
    EXPECT_EQ(host.window(), nullptr);
}

}  // namespace
}  // namespace vantarel::shell::http
