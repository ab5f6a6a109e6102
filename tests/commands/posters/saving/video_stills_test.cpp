// The still image of a video poster through the guarded client, against the HTTPS test server as the
// image host: which answers give an image, and that a host with a private address is never asked.

#include <gtest/gtest.h>

#include <string>

#include "commands/posters/saving/saving_test_support.hpp"
#include "commands/posters/saving/video_stills.hpp"
#include "internet/https_client.hpp"

namespace vantarel::commands {
namespace {

using testing::http_answer;

// GoogleTest builds this fixture anew for each test, so answers, lookups and connections counted
// on the host start from nothing every time.
class StillDownload : public ::testing::Test {
protected:
    // The fixed identifier reappears in the expected request path, so a change here must be
    // matched in the tests.
    std::optional<rules::ValidatedImage> fetch() { return fetch_video_still(*host.client(), "dQw4w9WgXcQ"); }
    testing::ImageHost host;
};

// No answer is served first, so this test relies on the host giving an acceptable JPEG by default.
TEST_F(StillDownload, AsksTheImageHostForTheVideosStillOnce) {
    const auto image = fetch();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mime_type, "image/jpeg");
    // Comparing the whole list checks the name and port and also that there was only one lookup.
    EXPECT_EQ(host.resolver->lookups, std::vector<std::string>{"i.ytimg.com:443"});
    const auto requests = host.requests();
    // This has to stop the test on failure, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /vi/dQw4w9WgXcQ/hqdefault.jpg HTTP/1.1\r\n")) << requests[0];
    // The line breaks on both sides pin the complete header line, so an extra accepted type would
    // fail.
    EXPECT_NE(requests[0].find("\r\nAccept: image/jpeg\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nUser-Agent: " + internet::user_agent() + "\r\n"), std::string::npos);
}

TEST_F(StillDownload, AHostWithAnyPrivateAddressIsNeverAsked) {
    using internet::IpAddress;
    for (const auto& addresses : {std::vector<IpAddress>{IpAddress::v4(127, 0, 0, 1)},
                                  std::vector<IpAddress>{IpAddress::v4(127, 0, 0, 2), IpAddress::v4(192, 168, 0, 1)},
                                  std::vector<IpAddress>{}}) {
        // Answers are keyed by the bare host name, while the recorded lookups include the port.
        host.resolver->answers["i.ytimg.com"] = {{addresses}};
        EXPECT_FALSE(fetch());
    }
    host.resolver->answers["i.ytimg.com"] = {{{}, true}};  // the lookup failed
    EXPECT_FALSE(fetch());
    // After four fetches, zero connections show that the address check comes before connecting,
    // not after a failed attempt.
    EXPECT_EQ(host.server.connections(), 0);
}

TEST_F(StillDownload, AnswersThatAreNotAPlainSmallJpegGiveNoImage) {
    const std::string jpeg = testing::jpeg_bytes(480, 360);
    const std::string jpeg_type = "Content-Type: image/jpeg\r\n";
    // With no Content-Length the body ends when the connection closes, so the client learns its
    // size only by reading it.
    const auto open_body = [&](const std::string& body) {
        return "HTTP/1.1 200 OK\r\nConnection: close\r\n" + jpeg_type + "\r\n" + body;
    };
    struct Case {
        const char* name;
        std::string answer;
        bool image;
    };
    // Refused cases often carry a good JPEG, so that one property alone is at fault: the 404 has
    // valid bytes and type, and only its status differs. The two bodies around the limit differ by
    // a single byte.
    const Case cases[] = {
        {"a plain JPEG", http_answer(200, jpeg, jpeg_type), true},
        {"a redirect", http_answer(302, "", "Location: /vi/dQw4w9WgXcQ/hqdefault.jpg\r\n"), false},
        {"not found", http_answer(404, jpeg, jpeg_type), false},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false},
        {"a PNG type", http_answer(200, jpeg, "Content-Type: image/png\r\n"), false},
        {"no type", http_answer(200, jpeg), false},
        {"a type that is not visible text", http_answer(200, jpeg, "Content-Type: image/jpeg\xc3\xa9\r\n"), false},
        {"capitals and a parameter", http_answer(200, jpeg, "Content-Type: IMAGE/JPEG; charset=binary\r\n"), true},
        {"a declared length one past 2 MiB",
         "HTTP/1.1 200 OK\r\n" + jpeg_type + "Content-Length: " + std::to_string(kMaxStillImageBytes + 1) + "\r\n\r\n" +
             jpeg,
         false},
        {"an undeclared body one past 2 MiB", open_body(testing::png_bytes(8, 8, kMaxStillImageBytes + 1)), false},
        {"an undeclared body of exactly 2 MiB", open_body(testing::png_bytes(8, 8, kMaxStillImageBytes)), true},
        {"a body cut short", "HTTP/1.1 200 OK\r\n" + jpeg_type + "Content-Length: 90000\r\n\r\n" + jpeg, false},
        {"bytes that are no image", http_answer(200, "<html>no</html>", jpeg_type), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.serve(c.answer);
        EXPECT_EQ(fetch().has_value(), c.image);
    }
}

TEST_F(StillDownload, TheImageKeepsTheTypeOfItsContent) {
    host.serve(http_answer(200, testing::png_bytes(64, 48), "Content-Type: image/jpeg\r\n"));
    const auto image = fetch();
    ASSERT_TRUE(image);
    // The header only decides whether the answer is accepted; the type that is kept comes from the
    // bytes, here a PNG sent as JPEG.
    EXPECT_EQ(image->mime_type, "image/png");
    EXPECT_EQ(image->width, 64u);
}

TEST_F(StillDownload, NoIdentifierNoRequest) {
    EXPECT_FALSE(fetch_video_still(*host.client(), "short"));
    // An empty lookup list shows that the identifier is checked before any network step.
    EXPECT_TRUE(host.resolver->lookups.empty());
}

}  // namespace
}  // namespace vantarel::commands
