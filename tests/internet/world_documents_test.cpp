// World document discovery against the HTTPS test server: the minute of freshness, revalidation with
// the entity tag, the link tag of a page, and what is refused.

#include <gtest/gtest.h>

#include "internet/world_documents.hpp"
#include "support/https_test_client.hpp"

namespace vantarel::internet {
namespace {

using testing::answer_with;
using testing::http_answer;
using namespace std::chrono_literals;

// The body holds nothing but the format member, and the fetches below still succeed with it, so
// these tests turn on headers, caching and links rather than on the world inside.
constexpr std::string_view kDocument = R"({"format":"vantarel.world"})";

// GoogleTest builds a new fixture for each test, so the cache starts empty and the server's
// request list starts at zero. Within one test the fetches share that cache, which is what lets a
// later fetch reuse or revalidate an earlier one.
class WorldDocuments : public ::testing::Test {
protected:
    // The time is an argument, so a test ages a cached document by passing a larger offset from
    // the same start instead of sleeping. An offset of 59s means the cache is asked 59 seconds
    // after the first fetch.
    Result<WorldDocument> fetch(const std::string& path, std::chrono::seconds later = 0s) {
        return fetch_world_document(client, cache, server.url("site.test", path), start + later);
    }
    // A success has no error kind, so it is turned into CorruptData, which no test here expects. A
    // fetch that should fail but succeeds therefore fails the comparison instead of reading an
    // absent error.
    static ErrorKind kind_of(const Result<WorldDocument>& r) { return r ? ErrorKind::CorruptData : r.error().kind(); }
    void serve_page(const std::string& path, const std::string& head) {
        server.route(path, answer_with(http_answer(200, "<html><head>" + head + "</head></html>",
                                                   "Content-Type: text/html; charset=utf-8\r\n")));
    }
    void serve_document(const std::string& path, std::string_view type = kWorldDocumentMediaType) {
        server.route(path, answer_with(http_answer(200, kDocument,
                                                   "Content-Type: " + std::string(type) + "\r\nETag: \"v1\"\r\n")));
    }

    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // Must stay declared above the client, whose initializer uses it: members are initialized in
    // declaration order.
    std::shared_ptr<testing::ScriptedResolver> resolver = std::make_shared<testing::ScriptedResolver>();
    testing::HttpsTestServer server;
    HttpsClient client{testing::test_client_options(resolver)};
    FetchCache cache;
};

TEST_F(WorldDocuments, AFreshDocumentIsReusedAndAStaleOneRevalidatedWithItsTag) {
    serve_document("/w/world.json");
    const auto first = fetch("/w/world.json");
    ASSERT_TRUE(first);
    EXPECT_EQ(util::as_text(*first->body), kDocument);
    EXPECT_EQ(first->etag, "\"v1\"");
    EXPECT_NE(
        server.requests()[0].find("\r\nAccept: application/vnd.vantarel.world+json, application/json, text/html\r\n"),
        std::string::npos);

    const auto second = fetch("/w/world.json", 59s);
    ASSERT_TRUE(second);
    // Comparing pointers, not bytes, shows that the cached body itself is handed out again and not
    // an equal copy.
    EXPECT_EQ(second->body.get(), first->body.get());
    EXPECT_EQ(server.requests().size(), 1u);

    // The new answer has no body, so the third fetch can only succeed by taking the body from the
    // cache. At exactly 60s the document already counts as stale.
    server.route("/w/world.json", answer_with("HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n"));
    const auto third = fetch("/w/world.json", 60s);
    ASSERT_TRUE(third);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_NE(server.requests()[1].find("\r\nIf-None-Match: \"v1\"\r\n"), std::string::npos);
    EXPECT_EQ(third->body.get(), first->body.get());
    // The revalidation restarts the minute: the entry is now fresh until 120s. Counted from the
    // first fetch, the next one at 100s would be stale and would cause a third request.
    EXPECT_EQ(third->fetched_at, start + 60s);
    // Fresh again from the revalidation on.
    ASSERT_TRUE(fetch("/w/world.json", 100s));
    EXPECT_EQ(server.requests().size(), 2u);
}

// With an empty cache there is no body that a 304 could confirm, so the answer counts as a network
// failure and not as bad content.
TEST_F(WorldDocuments, NotModifiedWithoutACachedDocumentIsAFailure) {
    server.route("/w/world.json", answer_with("HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(kind_of(fetch("/w/world.json")), ErrorKind::InternetWorldNetwork);
}

// The three answers carry the same body, so only the Content-Type can make the difference. A
// parameter such as charset does not hinder a match. Each answer has its own path, so no fetch can
// be served from another's cache entry.
TEST_F(WorldDocuments, TheDeclaredTypeDecides) {
    serve_document("/json", "application/json; charset=utf-8");
    EXPECT_TRUE(fetch("/json"));
    serve_document("/plain", "text/plain");
    EXPECT_EQ(kind_of(fetch("/plain")), ErrorKind::InvalidInternetWorldContent);
    serve_document("/short", "a/b");
    EXPECT_EQ(kind_of(fetch("/short")), ErrorKind::InvalidInternetWorldContent);
    // Nothing refused was kept.
    std::lock_guard hold(cache.lock);
    EXPECT_FALSE(cache.cache.get_response(server.url("site.test", "/plain")));
}

// The link is written to be awkward: upper-case names, single quotes, a type with a parameter, and
// "Alternate" as one word among several in rel. The relative href is resolved against the page, so
// "w/world.json" on /site/ gives /site/w/world.json.
TEST_F(WorldDocuments, APageIsFollowedToItsWorldLinkAndRevalidatedThere) {
    serve_page(
        "/site/",
        R"(<LINK REL="Alternate stylesheet" Type='APPLICATION/VND.VANTAREL.WORLD+JSON; v=1' HREF="w/world.json">)");
    serve_document("/site/w/world.json");
    const auto document = fetch("/site/");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->url, server.url("site.test", "/site/w/world.json"));
    ASSERT_EQ(server.requests().size(), 2u);
    // The second request no longer lists text/html, since a page in that place would not be
    // followed.
    EXPECT_NE(server.requests()[1].find("\r\nAccept: application/vnd.vantarel.world+json, application/json\r\n"),
              std::string::npos);

    server.route("/site/w/world.json", answer_with("HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n"));
    // After 61s the page address leads straight to the linked document: one conditional request is
    // added, making three, and the page itself is not loaded again.
    ASSERT_TRUE(fetch("/site/", 61s));
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[2].rfind("GET /site/w/world.json ", 0), 0u);
}

// One step from page to document is allowed. /b answers with another page, so the fetch ends
// there; the count of two shows that /c was never asked for.
TEST_F(WorldDocuments, ALinkedPageIsNotFollowedFurther) {
    serve_page("/a", R"(<link rel="alternate" type="application/vnd.vantarel.world+json" href="/b">)");
    serve_page("/b", R"(<link rel="alternate" type="application/vnd.vantarel.world+json" href="/c">)");
    EXPECT_EQ(kind_of(fetch("/a")), ErrorKind::InvalidInternetWorldContent);
    EXPECT_EQ(server.requests().size(), 2u);
}

// Each row isolates one rule. Unquoted rel, a space before the type's semicolon, an unclosed tag
// or quote and a byte that is not UTF-8 are all refused. A first world link without href fails
// even though a good one follows. Where href is repeated the last counts, so /c.json wins over
// /b.json.
TEST(PageLinkTags, TheFirstWorldLinkDecides) {
    const url::Url page = *url::parse("https://site.test/dir/page.html");
    const struct {
        const char* html;
        const char* linked;  // null: the failure below
        // Read only when linked is null; the rows that expect an address leave it
        // value-initialized.
        ErrorKind failure;
    } cases[] = {
        {R"(<link rel="alternate" type="application/vnd.vantarel.world+json" href="w.json">)",
         "https://site.test/dir/w.json",
         {}},
        {R"(<link rel=alternate type="application/vnd.vantarel.world+json" href="w.json">)", nullptr,
         ErrorKind::InvalidInternetWorldContent},
        {R"(<link rel="alternate" type="application/vnd.vantarel.world+json ;x" href="w.json">)", nullptr,
         ErrorKind::InvalidInternetWorldContent},
        {R"(<link rel="alternate" type="application/vnd.vantarel.world+json"><link rel="alternate" type="application/vnd.vantarel.world+json" href="b.json">)",
         nullptr, ErrorKind::InvalidInternetWorldContent},
        {R"(<link rel="icon" href="i.png"><link type="application/vnd.vantarel.world+json" rel="x alternate" href="/b.json" href='/c.json'>)",
         "https://site.test/c.json",
         {}},
        {R"(<link rel="alternate" type="application/vnd.vantarel.world+json" href="http://site.test/w.json">)", nullptr,
         ErrorKind::InvalidInternetWorldUrl},
        {R"(<p>no links</p><link rel="alternate" type="application/vnd.vantarel.world+json" href="w.json")", nullptr,
         ErrorKind::InvalidInternetWorldContent},
        {R"(<link rel="alternate" type="application/vnd.vantarel.world+json" href="w.json)", nullptr,
         ErrorKind::InvalidInternetWorldContent},
        {"<link rel=\"alternate\" type=\"application/vnd.vantarel.world+json\" href=\"\xFF\">", nullptr,
         ErrorKind::InvalidInternetWorldContent},
    };
    for (const auto& c : cases) {
        const auto linked = collect_page_link_tags(util::as_bytes(c.html), page);
        if (c.linked) {
            ASSERT_TRUE(linked) << c.html;
            EXPECT_EQ(linked->href(), c.linked) << c.html;
        } else {
            ASSERT_FALSE(linked) << c.html;
            EXPECT_EQ(linked.error().kind(), c.failure) << c.html;
        }
    }
}

}  // namespace
}  // namespace vantarel::internet
