/*
 * Checks which web addresses the program agrees to open and in what form they reach the operating
 * system. The validator is first called directly with a table of links. The dispatcher tests then
 * send JSON requests, compare the exact reply text and look at what a recording opener received.
 * The fixture places that opener in the application services and directs error records to a shared
 * recording log. Where a test compares the log's full list of contexts, it empties that list just
 * before the request in question.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/native/web_link_commands.hpp"
#include "dispatch/dispatch_test_support.hpp"
#include "error/error_log.hpp"
#include "support/recording_error_log.hpp"
#include "support/recording_opener.hpp"
#include "util/unicode.hpp"

namespace vantarel::dispatch::testing {
namespace {

using vantarel::testing::recording_log;

const std::string kLaunchFailed =
    R"({"code":"io","message":"The operating system could not launch this shortcut.","retryable":false})";
const std::string kInvalidDocumentLink =
    R"({"code":"validation","message":"Only complete http:// and https:// document links can be opened.","retryable":false})";
const std::string kSessionExpired =
    R"({"code":"not_found","message":"This temporary internet-world session is no longer active.","retryable":false})";

class WebLinkCommandsTest : public DispatchTest {
protected:
    // The recording log is reached through a function and outlives a single test, so entries from
    // an earlier one are dropped here. The members declared below are already built when this body
    // runs, which is why opener and app can be wired together.
    WebLinkCommandsTest() {
        recording_log().contexts.clear();
        recording_log().details.clear();
        app->opener = opener;
        states.app = app;
    }

    std::shared_ptr<platform::RecordingOpener> opener = std::make_shared<platform::RecordingOpener>();
    std::shared_ptr<ApplicationServices> app = std::make_shared<ApplicationServices>();
    // Declared last, so it is destroyed first, while app and opener still exist.
    ScopedErrorLog logged{&recording_log()};
};

struct LinkCase {
    std::string link;
    std::optional<std::string> opened;  // none: refused
};

TEST(ValidateWebUrl, AcceptsOnlyCompleteWebLinksInTheirNormalForm) {
    // The prefix has 18 characters, so long_path is 2,030 x's and the whole link is exactly 2,048
    // characters, the longest accepted. The table adds one more x to show the refusal.
    const std::string long_path(2048 - std::string("https://a.example/").size(), 'x');
    // White space around a link is trimmed, but a tab or line break within it is refused. Some
    // literals are split after a hex escape because \x takes all the hex digits that follow:
    // without the split, the c of "cher" would become part of the byte.
    const std::vector<LinkCase> cases = {
        {"  https://example.com/a b  ", "https://example.com/a%20b"},
        {"\t\nhttps://example.com/x\n", "https://example.com/x"},
        {"HTTPS://EXAMPLE.COM/Path/Stays", "https://example.com/Path/Stays"},
        {"http://example.com", "http://example.com/"},
        {"https://example.com:443/?q=1#top", "https://example.com/?q=1#top"},
        {"https://b\xC3\xBC"
         "cher.example/",
         "https://xn--bcher-kva.example/"},
        {"https://a.example/" + long_path, "https://a.example/" + long_path},
        {"https://a.example/" + long_path + "x", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"ftp://example.com/", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https://user@example.com/", std::nullopt},
        {"https://user:pw@example.com/", std::nullopt},
        {"https://:pw@example.com/", std::nullopt},
        {"https://exa\tmple.com/", std::nullopt},
        {"https://example.com/a\nb", std::nullopt},
        {"https://example.com/a\xC2\x85"
         "b",
         std::nullopt},  // C1 control inside
        {"https://", std::nullopt},
        {"https:", std::nullopt},
        {"example.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const LinkCase& c : cases) {
        auto validated = commands::validate_web_url(c.link);
        // The ASSERT leaves the test before a refused result could be dereferenced.
        if (c.opened) {
            ASSERT_TRUE(validated) << c.link;
            EXPECT_EQ(*validated, *c.opened) << c.link;
        } else {
            ASSERT_FALSE(validated) << c.link;
            EXPECT_EQ(validated.error().kind(), ErrorKind::InvalidDocumentLink) << c.link;
        }
    }
    // Counted in characters, not bytes: 2,048 two-byte characters pass.
    std::string wide = "https://a.example/";
    while (util::count_scalars(wide) < 2048) wide += "\xC3\xA9";
    // 18 one-byte characters and 2,030 two-byte ones make 2,048 characters but 4,078 bytes, so a
    // limit counted in bytes would refuse this link.
    EXPECT_TRUE(commands::validate_web_url(wide));
}

// The expected call list has a single entry, so the refused file: link never got as far as the
// opener.
TEST_F(WebLinkCommandsTest, OpenDocumentLinkOpensTheNormalisedAddress) {
    EXPECT_EQ(call("open_document_link", R"({"url":"  HTTPS://Example.COM  "})"), resolved("null"));
    EXPECT_EQ(call("open_document_link", R"({"url":"file:///etc/passwd"})"), rejected(kInvalidDocumentLink));
    EXPECT_EQ(opener->calls(), (std::vector<platform::RecordingOpener::Call>{
                                   {platform::RecordingOpener::Action::OpenUrl, "https://example.com/"}}));

    // The reply to a failed launch is a fixed text without the system error. The failure leaves
    // two log contexts, the command's name first and then core_error.
    opener->fail_with(IoError::from_errno(ENOENT));
    recording_log().contexts.clear();
    EXPECT_EQ(call("open_document_link", R"({"url":"https://example.com/"})"), rejected(kLaunchFailed));
    EXPECT_EQ(recording_log().contexts, (std::vector<std::string>{"open_document_link", "core_error"}));
}

// Knows a single session, site-1; other ids give the expired-session error. The page is a public
// field so that the test can change the address after the object has been handed to the dispatcher
// state.
class WebsiteRemote final : public FakeRemoteWorld {
public:
    Result<std::string> website_page_address(std::string_view session_id) const override {
        if (session_id != "site-1") return Unexpected(CoreError(ErrorKind::InternetWorldSessionExpired));
        return page;
    }
    // The capital letter in the host lets the test see that the opener gets the normal form,
    // example.org, and not this text.
    std::string page = "https://Example.org/page";
};

TEST_F(WebLinkCommandsTest, OpenInternetWebsitePageWorksBesideTheInternetWorld) {
    auto website = std::make_shared<WebsiteRemote>();
    website->slot = InternetSessionSlot::Open;
    states.remote_world = website;

    EXPECT_EQ(call("open_internet_website_page", R"({"sessionId":"site-1"})"), resolved("null"));
    EXPECT_EQ(call("open_internet_website_page", R"({"sessionId":"other"})"), rejected(kSessionExpired));
    // An address supplied by the session passes the same check as one typed by the user, so a
    // script address is refused although the session itself is valid.
    website->page = "javascript:alert(1)";
    EXPECT_EQ(call("open_internet_website_page", R"({"sessionId":"site-1"})"), rejected(kInvalidDocumentLink));
    EXPECT_EQ(opener->calls(), (std::vector<platform::RecordingOpener::Call>{
                                   {platform::RecordingOpener::Action::OpenUrl, "https://example.org/page"}}));

    website->page = "https://example.org/";
    opener->fail_with(IoError::from_errno(ENOENT));
    recording_log().contexts.clear();
    EXPECT_EQ(call("open_internet_website_page", R"({"sessionId":"site-1"})"), rejected(kLaunchFailed));
    EXPECT_EQ(recording_log().contexts, (std::vector<std::string>{"open_internet_website_page", "core_error"}));
}

}  // namespace
}  // namespace vantarel::dispatch::testing
