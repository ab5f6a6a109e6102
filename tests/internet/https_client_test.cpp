// The guarded client against the HTTPS test server: what it sends, which answers it follows, which
// hosts and peers it refuses before any packet leaves, its limits at their boundaries, and the
// download into a file.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "internet/https_client.hpp"
#include "support/https_test_client.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::internet {
namespace {

using testing::answer_with;
using testing::http_answer;
using testing::HttpsTestServer;
using testing::ServerCertificate;
using testing::ServerExchange;
using namespace std::chrono_literals;

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Every test gets its own server and its own resolver. The resolver supplies the addresses for
// host names, so tests can script what a lookup returns and later read which lookups took place.
class HttpsClientTest : public ::testing::Test {
protected:
    // A new client is built on each call, but all of them share the fixture's resolver, so its
    // list of lookups grows across the fetches of one test.
    HttpsClient client(ClientLimits limits = {}) const {
        return HttpsClient(testing::test_client_options(resolver, limits));
    }

    // The address must be one that url::parse accepts; tests of bad addresses reach them through
    // redirects instead. The default byte limit is 1 << 20, or 1 MiB, far above the bodies used
    // here.
    Result<FetchOutcome> fetch(const std::string& address, std::uint64_t max_bytes = 1 << 20,
                               std::optional<std::string> etag = std::nullopt, ClientLimits limits = {}) {
        auto parsed = url::parse(address);
        EXPECT_TRUE(parsed) << address;
        return client(limits).fetch_public_resource(FetchRequest{std::move(*parsed), "text/html", max_bytes, etag});
    }
    // A success is turned into CorruptData, a kind that no test here expects, so a fetch that
    // wrongly succeeds fails the comparison instead of reading an error that does not exist.
    static ErrorKind kind_of(const Result<FetchOutcome>& outcome) {
        return outcome ? ErrorKind::CorruptData : outcome.error().kind();
    }
    // The reference points into the outcome passed in, so it is valid only while that outcome
    // lives. Use it within the same expression or keep the outcome in a variable first. On a
    // failure the test is marked failed but goes on with an empty static value.
    static const Fetched& fetched(const Result<FetchOutcome>& outcome) {
        static const Fetched none;
        if (!outcome || !std::holds_alternative<Fetched>(*outcome)) {
            ADD_FAILURE() << "not fetched";
            return none;
        }
        return std::get<Fetched>(*outcome);
    }

    // Shared with the clients, so a test can change the answers or read the lookups after a client
    // was made.
    std::shared_ptr<testing::ScriptedResolver> resolver = std::make_shared<testing::ScriptedResolver>();
    HttpsTestServer server;
};

TEST_F(HttpsClientTest, SendsOneGetWithItsOwnHeadersAndReadsTheAnswer) {
    // The mixed case in the type matters: the client hands it on in lower case, parameters
    // included, while the etag keeps its quotes.
    server.route("/page?q=1",
                 answer_with(http_answer(200, "hello", "Content-Type: Text/HTML; Charset=UTF-8\r\nETag: \"v1\"\r\n")));
    // The host is written in upper case here, and both the final address and the lookup below must
    // show it in lower case.
    const auto outcome = fetch(server.url("Site.TEST", "/page?q=1"));
    const Fetched& page = fetched(outcome);
    EXPECT_EQ(text_of(page.body), "hello");
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
    EXPECT_EQ(page.etag, "\"v1\"");
    EXPECT_EQ(page.final_url, server.url("site.test", "/page?q=1"));
    EXPECT_EQ(resolver->lookups, std::vector<std::string>{"site.test:" + std::to_string(server.port())});

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& head = requests[0];
    EXPECT_TRUE(head.starts_with("GET /page?q=1 HTTP/1.1\r\n")) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: " + user_agent() + "\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nAccept: text/html\r\n"), std::string::npos) << head;
    // The search covers the whole head and respects case, so "Proxy" also catches longer header
    // names that contain it.
    for (const char* absent : {"Accept-Encoding", "Referer", "If-None-Match", "Proxy", "Cookie"})
        EXPECT_EQ(head.find(absent), std::string::npos) << absent << " in " << head;
}

TEST_F(HttpsClientTest, AHostWithTrailingDotsIsPinnedAsWritten) {
    server.route("/", answer_with(http_answer(200, "dotted")));
    EXPECT_EQ(text_of(fetched(fetch(server.url("site.test."))).body), "dotted");
    // The dot stays in the name that is looked up. Dropping it would make the lookup differ from
    // the host in the address.
    EXPECT_EQ(resolver->lookups, std::vector<std::string>{"site.test.:" + std::to_string(server.port())});
}

TEST_F(HttpsClientTest, AMissingOrUnreadableTypeIsOctetStreamAndAnUnreadableEtagIsDropped) {
    server.route("/none", answer_with(http_answer(200, "x")));
    // Both headers hold bytes outside ASCII. They cost only the header value: the type falls back,
    // the etag is absent, and the fetch still succeeds.
    server.route("/odd",
                 answer_with(http_answer(200, "x", "Content-Type: text/\xe9t\xe9\r\nETag: \"caf\xc3\xa9\"\r\n")));
    for (const char* path : {"/none", "/odd"}) {
        const auto outcome = fetch(server.url("site.test", path));
        EXPECT_EQ(fetched(outcome).content_type, "application/octet-stream") << path;
        EXPECT_EQ(fetched(outcome).etag, std::nullopt) << path;
    }
}

TEST_F(HttpsClientTest, AHostWithAnyAnswerThatIsNotPublicIsRefusedBeforeAnyConnection) {
    const auto v4 = [](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
        return IpAddress::v4(a, b, c, d);
    };
    const auto v6 = [](const char* text) { return *IpAddress::parse(text); };
    struct Case {
        const char* name;
        testing::ScriptedResolver::Answer answer;
        ErrorKind expected;
    };
    const std::vector<Case> cases = {
        {"loopback", {{v4(127, 0, 0, 1)}}, ErrorKind::InternetWorldHostBlocked},
        {"private", {{v4(10, 0, 0, 1)}}, ErrorKind::InternetWorldHostBlocked},
        {"metadata", {{v4(169, 254, 169, 254)}}, ErrorKind::InternetWorldHostBlocked},
        {"v6 loopback", {{v6("::1")}}, ErrorKind::InternetWorldHostBlocked},
        {"v6 link-local", {{v6("fe80::1")}}, ErrorKind::InternetWorldHostBlocked},
        {"mapped test address", {{v6("::ffff:127.0.0.2")}}, ErrorKind::InternetWorldHostBlocked},
        {"mapped private", {{v6("::ffff:10.0.0.1")}}, ErrorKind::InternetWorldHostBlocked},
        {"mixed", {{v4(127, 0, 0, 2), v4(10, 0, 0, 1)}}, ErrorKind::InternetWorldHostBlocked},
        {"none", {{}}, ErrorKind::InternetWorldHostBlocked},
        {"lookup failure", {{}, true}, ErrorKind::InternetWorldNetwork},
    };
    server.route("/", answer_with(http_answer(200, "reached")));
    for (const Case& c : cases) {
        // The list holds one answer per lookup, and assigning it replaces the script of the case
        // before.
        resolver->answers["site.test"] = {c.answer};
        EXPECT_EQ(kind_of(fetch(server.url("site.test"))), c.expected) << c.name;
    }
    // The count covers all the cases together, so not one of them got as far as opening a
    // connection.
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(HttpsClientTest, EveryHopIsLookedUpAgainSoARebindingHostIsRefusedOnTheRedirect) {
    // The first lookup gives the permitted address and the second a refused one. If the client
    // reused the first result for the second hop, it would reach /b and return its body.
    resolver->answers["site.test"] = {{{IpAddress::v4(127, 0, 0, 2)}}, {{IpAddress::v4(127, 0, 0, 1)}}};
    server.route("/a", answer_with(http_answer(302, "", "Location: /b\r\n")));
    server.route("/b", answer_with(http_answer(200, "secret")));
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/a"))), ErrorKind::InternetWorldHostBlocked);
    EXPECT_EQ(resolver->lookups.size(), 2u);
    // Only /a was requested; the refusal came before a request for /b.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpsClientTest, FollowsFiveRedirectsOfEveryRedirectStatusButNotASixth) {
    // The status at index i is the answer of /r<i>. Starting at /r1 uses 302, 303, 307, 308 and
    // 302, five redirects, and ends at /r6. Starting at /r0 puts the 301 in front and makes six.
    const int statuses[] = {301, 302, 303, 307, 308, 302};
    // The targets have no leading slash, so "r2" sent from /r1 also checks that a relative target
    // is resolved against the current address.
    for (int i = 0; i < 6; ++i)
        server.route("/r" + std::to_string(i),
                     answer_with(http_answer(statuses[i], "moved", "Location: r" + std::to_string(i + 1) + "\r\n")));
    server.route("/r6", answer_with(http_answer(200, "arrived")));
    const auto five = fetch(server.url("site.test", "/r1"));
    EXPECT_EQ(text_of(fetched(five).body), "arrived");
    EXPECT_EQ(fetched(five).final_url, server.url("site.test", "/r6"));
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/r0"))), ErrorKind::InternetWorldNetwork);
    // The first fetch asks for /r1 to /r6, the second for /r0 to /r5. The redirect from /r5 would
    // be the sixth, so /r6 is not requested again.
    EXPECT_EQ(server.requests().size(), 6u + 6u);
}

TEST_F(HttpsClientTest, RedirectTargetsAreCheckedLikeTheFirstAddress) {
    const std::string port = std::to_string(server.port());
    server.route("/dir/to-http", answer_with(http_answer(302, "", "Location: http://site.test:" + port + "/\r\n")));
    // The server itself is reached at this address when a name resolves to it, but written as a
    // literal in the address it is refused.
    server.route("/dir/to-ip", answer_with(http_answer(302, "", "Location: https://127.0.0.2:" + port + "/\r\n")));
    server.route("/dir/to-local", answer_with(http_answer(307, "", "Location: https://localhost:" + port + "/\r\n")));
    server.route("/dir/no-location", answer_with(http_answer(302, "")));
    server.route("/dir/wide-location", answer_with(http_answer(302, "", "Location: /caf\xc3\xa9\r\n")));
    // From /dir/relative the base folder is /dir/, so "../b" leads to /b.
    server.route("/dir/relative", answer_with(http_answer(303, "", "Location: ../b\r\n")));
    server.route("/dir/other-host",
                 answer_with(http_answer(301, "", "Location: https://b.site.test:" + port + "/b\r\n")));
    server.route("/b", answer_with(http_answer(200, "b")));
    // The 300 and the 305 carry a target that would work, so their failure shows that the status
    // alone decides whether a redirect is followed.
    server.route("/dir/300", answer_with(http_answer(300, "", "Location: /b\r\n")));
    server.route("/dir/305", answer_with(http_answer(305, "", "Location: /b\r\n")));

    // A target that can be read but is not allowed gives the same error kind as a bad first
    // address. A missing or unreadable Location, further down, is a network error instead.
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/dir/to-http"))), ErrorKind::InvalidInternetWorldUrl);
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/dir/to-ip"))), ErrorKind::InvalidInternetWorldUrl);
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/dir/to-local"))), ErrorKind::InvalidInternetWorldUrl);
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/dir/no-location"))), ErrorKind::InternetWorldNetwork);
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/dir/wide-location"))), ErrorKind::InternetWorldNetwork);
    EXPECT_EQ(fetched(fetch(server.url("site.test", "/dir/relative"))).final_url, server.url("site.test", "/b"));
    EXPECT_EQ(fetched(fetch(server.url("site.test", "/dir/other-host"))).final_url, server.url("b.site.test", "/b"));
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/dir/300"))), ErrorKind::InternetWorldNetwork);
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/dir/305"))), ErrorKind::InternetWorldNetwork);
}

TEST_F(HttpsClientTest, A304IsNotModifiedAtTheHopThatAnsweredAndTheEtagIsSent) {
    server.route("/old", answer_with(http_answer(301, "", "Location: /doc\r\n")));
    // A 304 has no body, so the answer ends with its head.
    server.route("/doc", answer_with("HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n"));
    const auto outcome = fetch(server.url("site.test", "/old"), 100, "\"v7\"");
    ASSERT_TRUE(outcome && std::holds_alternative<NotModified>(*outcome));
    EXPECT_EQ(std::get<NotModified>(*outcome).final_url, server.url("site.test", "/doc"));
    // Both /old and /doc have been requested by now, so the etag must be sent again after a
    // redirect and not only on the first hop.
    for (const auto& head : server.requests()) EXPECT_NE(head.find("\r\nIf-None-Match: \"v7\"\r\n"), std::string::npos);
    server.route("/gone", answer_with(http_answer(404, "")));
    server.route("/error", answer_with(http_answer(500, "")));
    // Here a 404 is a plain failure, whereas the download below reports it as an outcome of its
    // own.
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/gone"))), ErrorKind::InternetWorldNetwork);
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/error"))), ErrorKind::InternetWorldNetwork);
}

TEST_F(HttpsClientTest, OnlyATrustedCertificateForTheHostIsAccepted) {
    for (const auto kind : {ServerCertificate::Expired, ServerCertificate::OtherName, ServerCertificate::SelfSigned}) {
        // Each kind of certificate needs its own server, which also has its own port.
        HttpsTestServer bad(kind);
        bad.route("/", answer_with(http_answer(200, "x")));
        EXPECT_EQ(kind_of(fetch(bad.url("site.test"))), ErrorKind::InternetWorldNetwork) << static_cast<int>(kind);
        // No request was recorded, so the client gave up during the TLS handshake, before it sent
        // a path or any header.
        EXPECT_TRUE(bad.requests().empty());
    }
}

TEST_F(HttpsClientTest, TheByteLimitHoldsForDeclaredAndUndeclaredBodies) {
    const std::string hundred(100, 'a');
    server.route("/declared-100", answer_with(http_answer(200, hundred)));
    server.route("/declared-101", answer_with(http_answer(200, hundred + "b")));
    // Without a length the body ends with the connection.
    server.route("/open-100", answer_with("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + hundred));
    // Nothing announces the size here, so the excess shows only when byte 101 arrives.
    server.route("/open-101", answer_with("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + hundred + "b"));
    // Chunk sizes are hexadecimal: 40 is 64 bytes and 25 is 37 bytes, 101 together. Neither chunk
    // exceeds the limit alone, so the client has to add them up.
    server.route("/chunked-101",
                 answer_with("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" + hundred.substr(0, 64) +
                             "\r\n25\r\n" + hundred.substr(0, 37) + "\r\n0\r\n\r\n"));
    // A compressed body counts as sent: the client asks for none and unpacks none.
    server.route("/gzip", answer_with(http_answer(200, std::string("\x1f\x8b\x08\0\0\0\0\0", 8) + hundred,
                                                  "Content-Encoding: gzip\r\n")));
    EXPECT_EQ(fetched(fetch(server.url("site.test", "/declared-100"), 100)).body.size(), 100u);
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/declared-101"), 100)), ErrorKind::WorldPackageTooLarge);
    EXPECT_EQ(fetched(fetch(server.url("site.test", "/open-100"), 100)).body.size(), 100u);
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/open-101"), 100)), ErrorKind::WorldPackageTooLarge);
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/chunked-101"), 100)), ErrorKind::WorldPackageTooLarge);
    // The body is 8 leading bytes plus the hundred, 108 in all. It fails at a limit of 100 and
    // passes at exactly 108, which shows that the bytes are counted and returned as they were
    // sent.
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/gzip"), 100)), ErrorKind::WorldPackageTooLarge);
    EXPECT_EQ(fetched(fetch(server.url("site.test", "/gzip"), 108)).body.size(), 108u);
}

TEST_F(HttpsClientTest, AnInterimAnswerAndTrailersLeaveTheFinalAnswerAsItIs) {
    // Three parts follow one another: a 103 head to be skipped, the real 200 head, and a trailer
    // after the last chunk. The trailer names an ETag, but only headers of the final head count,
    // so the etag stays absent.
    server.route("/interim", answer_with("HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"
                                         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
                                         "Trailer: ETag\r\n\r\n5\r\nhello\r\n0\r\nETag: \"late\"\r\n\r\n"));
    const auto outcome = fetch(server.url("site.test", "/interim"));
    EXPECT_EQ(text_of(fetched(outcome).body), "hello");
    EXPECT_EQ(fetched(outcome).content_type, "text/plain");
    EXPECT_EQ(fetched(outcome).etag, std::nullopt);
}

TEST_F(HttpsClientTest, TheIdleLimitRestartsWithEveryPieceAndNotWithTheClock) {
    // The second value is the idle limit of 400 ms that the three routes are measured against.
    const ClientLimits quick{std::chrono::milliseconds(2000), std::chrono::milliseconds(400)};
    // Nothing is written for 1500 ms, so the limit must also hold while the client waits for the
    // head.
    server.route("/silent", [](ServerExchange& exchange) { exchange.pause(1500ms); });
    server.route("/stalls", [](ServerExchange& exchange) {
        // The head and half of the body arrive at once, then the pause outlasts the limit. Bytes
        // already received do not save the fetch.
        exchange.write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab");
        if (exchange.pause(1500ms)) exchange.write("cd");
    });
    server.route("/steady", [](ServerExchange& exchange) {
        exchange.write("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n");
        // Eight pauses of 150 ms make 1200 ms, each well below 400 ms. The handler stops early
        // once a pause or a write reports false.
        for (int i = 0; i < 8; ++i)
            if (!exchange.pause(150ms) || !exchange.write("x")) return;
    });
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/silent"), 100, std::nullopt, quick)),
              ErrorKind::InternetWorldNetwork);
    EXPECT_EQ(kind_of(fetch(server.url("site.test", "/stalls"), 100, std::nullopt, quick)),
              ErrorKind::InternetWorldNetwork);
    // 1.2 s in all, three times the limit, but never 400 ms without a byte.
    EXPECT_EQ(text_of(fetched(fetch(server.url("site.test", "/steady"), 100, std::nullopt, quick)).body), "xxxxxxxx");
}

TEST_F(HttpsClientTest, ACancelledFetchStopsMidBody) {
    server.route("/long", [](ServerExchange& exchange) {
        // Ten bytes are promised and three are sent, so the client is still waiting for the other
        // seven when the flag is set.
        exchange.write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
        exchange.pause(20s);
    });
    // One thread sets the flag while the client reads it in another, hence the atomic. It must
    // outlive both the fetch and the thread.
    std::atomic<bool> cancel{false};
    // A recorded request proves that the fetch is under way. The further 200 ms give the first
    // bytes time to arrive, so the cancellation falls within the body and not before the answer.
    std::thread canceller([&] {
        while (server.requests().empty()) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    auto parsed = url::parse(server.url("site.test", "/long"));
    const auto outcome = client().fetch_public_resource(FetchRequest{*parsed, "*/*", 100, std::nullopt}, &cancel);
    // Join before the assertion below: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    canceller.join();
    ASSERT_FALSE(outcome);
    // Cancelling has its own error kind, so callers can tell it from a network failure.
    EXPECT_EQ(outcome.error().kind(), ErrorKind::InternetWorldLoadCancelled);
}

// Reuses the server and resolver of the fetch tests and adds a fresh folder with a target path
// that does not exist yet.
class DownloadTest : public HttpsClientTest {
protected:
    // The address goes in as text, without the parsing that fetch does first. There is no byte
    // limit argument either; the limit for downloads comes from ClientLimits::download_bytes.
    Result<DownloadOutcome> download(const std::string& path, ClientLimits limits = {}) {
        return client(limits).download_public_file(server.url("site.test", path), target);
    }
    // This hides the function of the same name in the base class, so inside these tests kind_of
    // takes download outcomes only.
    static ErrorKind kind_of(const Result<DownloadOutcome>& outcome) {
        return outcome ? ErrorKind::CorruptData : outcome.error().kind();
    }
    // A missing file also reads as an empty string, so tests that expect no file ask the file
    // system instead.
    std::string contents() const {
        std::ifstream in(target, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    testing::TempDir folder;
    // The initialiser uses folder, so it must stay declared after it: members are initialised in
    // the order of declaration.
    std::filesystem::path target = folder / "world.vantarel";
};

TEST_F(DownloadTest, StreamsTheBodyIntoANewFileAndNamesTheFinalAddress) {
    for (int i = 0; i < 3; ++i)
        server.route("/hop" + std::to_string(i),
                     answer_with(http_answer(302, "", "Location: /hop" + std::to_string(i + 1) + "\r\n")));
    server.route("/hop3", answer_with(http_answer(200, "PK-package", "ETag: \"p1\"\r\n")));
    const auto outcome = download("/hop0");
    ASSERT_TRUE(outcome && std::holds_alternative<Downloaded>(*outcome));
    EXPECT_EQ(std::get<Downloaded>(*outcome).final_url, server.url("site.test", "/hop3"));
    EXPECT_EQ(std::get<Downloaded>(*outcome).etag, "\"p1\"");
    EXPECT_EQ(contents(), "PK-package");
    EXPECT_NE(server.requests().back().find("\r\nAccept: " + std::string(kDownloadAccept) + "\r\n"), std::string::npos);
}

TEST_F(DownloadTest, NotPublishedIsAnOutcomeAndOtherStatusesAreFailuresWithoutAFile) {
    // The 410 comes only after a redirect, so the outcome must depend on the last answer and not
    // on the first.
    server.route("/moved", answer_with(http_answer(308, "", "Location: /gone\r\n")));
    server.route("/gone", answer_with(http_answer(410, "gone")));
    server.route("/missing", answer_with(http_answer(404, "missing")));
    for (const char* path : {"/moved", "/missing"}) {
        const auto outcome = download(path);
        ASSERT_TRUE(outcome) << path;
        EXPECT_TRUE(std::holds_alternative<NotPublished>(*outcome)) << path;
        EXPECT_FALSE(std::filesystem::exists(target)) << path;
    }
    // A 204 is a success status and a 304 is no error for a fetch, yet neither brings a file, so a
    // download treats both like the 500.
    server.route("/204", answer_with("HTTP/1.1 204 No Content\r\n\r\n"));
    server.route("/304", answer_with("HTTP/1.1 304 Not Modified\r\n\r\n"));
    server.route("/500", answer_with(http_answer(500, "")));
    for (const char* path : {"/204", "/304", "/500"}) {
        EXPECT_EQ(kind_of(download(path)), ErrorKind::InternetWorldNetwork) << path;
        EXPECT_FALSE(std::filesystem::exists(target)) << path;
    }
}

TEST_F(DownloadTest, ADeclaredLengthOverOneGibibyteIsRefusedBeforeAnyFileExists) {
    server.route("/huge", [](ServerExchange& exchange) {
        // The length is 2^30 + 1, one byte over the limit. No body follows, so only the declared
        // length can cause the refusal.
        exchange.write("HTTP/1.1 200 OK\r\nContent-Length: 1073741825\r\n\r\n");
        // Keeping the connection open stops an early close from being the reason for the failure.
        exchange.pause(5s);
    });
    EXPECT_EQ(kind_of(download("/huge")), ErrorKind::WorldPackageTooLarge);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(DownloadTest, AGrowingBodyKeepsThePiecesThatFittedAndAnExistingFileIsNeverTouched) {
    ClientLimits small;
    small.download_bytes = 1000;
    // No length is declared, and 1000 bytes are exactly the limit, which is still allowed.
    server.route("/exact", answer_with("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(1000, 'e')));
    ASSERT_TRUE(download("/exact", small));
    EXPECT_EQ(contents().size(), 1000u);
    // A target that already exists makes the download fail, and the content check that follows
    // shows that the old bytes are all still there.
    EXPECT_EQ(kind_of(download("/exact", small)), ErrorKind::InternetWorldNetwork) << "the file exists now";
    EXPECT_EQ(contents(), std::string(1000, 'e'));

    // Without this the next download would fail on the existing file before it tested the limit.
    std::filesystem::remove(target);
    server.route("/grows", [](ServerExchange& exchange) {
        // The first piece fits, and 600 + 401 is 1001, one byte too many. The second piece is
        // dropped whole, not cut at 1000, so the file holds only the 600 bytes. The pause keeps
        // the two pieces from arriving as one.
        exchange.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(600, 'g'));
        exchange.pause(100ms);
        exchange.write(std::string(401, 'h'));
    });
    EXPECT_EQ(kind_of(download("/grows", small)), ErrorKind::WorldPackageTooLarge);
    EXPECT_EQ(contents(), std::string(600, 'g'));
}

TEST_F(DownloadTest, AnUnreadableEtagIsDroppedAndTheDownloadStillSucceeds) {
    // The single byte 0xFF is not ASCII. Losing the etag must not cost the caller the file.
    server.route("/p", answer_with(http_answer(200, "x", "ETag: \"\xff\"\r\n")));
    const auto outcome = download("/p");
    ASSERT_TRUE(outcome && std::holds_alternative<Downloaded>(*outcome));
    EXPECT_EQ(std::get<Downloaded>(*outcome).etag, std::nullopt);
}

}  // namespace
}  // namespace vantarel::internet
