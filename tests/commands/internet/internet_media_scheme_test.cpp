// The `vantarel-media` scheme as the web view asks it: only pictures, documents, videos and sounds of
// the open session, one byte range, nothing cached, only the app's origin let in; 404 once it closed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "internet/internet_sessions.hpp"
#include "support/scheme_body.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::internet {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSession = "0190a1b2-c3d4-7e5f-8a6b-7c8d9e0f1a2b";
constexpr const char* kImage = "0190a1b2-c3d4-7e5f-8a6b-000000000001";
constexpr const char* kText = "0190a1b2-c3d4-7e5f-8a6b-000000000002";
constexpr const char* kOrigin = "http://127.0.0.1:4321";

// Fixture with one open session of two 200-byte entries, one an image and one a text, asked
// through the same `serve` call for each request.
class MediaScheme : public ::testing::Test {
protected:
    MediaScheme() {
        // The media address and the admitted origin are fixed here, and `get` sends requests to
        // that same host and port.
        service = prepare_internet_session_root(data.path(), util::LocalAccessGate::create(),
                                                MediaSite{"http://vantarel-media.localhost:4321/", kOrigin});
        InternetWorldSession s;
        s.session_id = kSession;
        s.package_role = "world";
        s.session_folder = std::move(*service->create_session_folder());
        // The two entries differ in id and content kind alone. Both are files on disk marked
        // `image/png`, so a refusal of the text entry can come neither from its type nor from a
        // missing file.
        for (const auto& [id, kind] : {std::pair{kImage, records::InternetContentKind::Image},
                                       std::pair{kText, records::InternetContentKind::Text}}) {
            InternetSessionEntry e;
            e.id = id;
            e.object_id = "box";
            e.name = id;
            e.mime_type = "image/png";
            e.is_file = true;
            e.content_kind = kind;
            // The folder has already moved into the session, so the path is read from there, and
            // the file goes when that folder is removed.
            e.local_file = s.session_folder.path() / id;
            e.size_bytes = bytes.size();
            std::ofstream(*e.local_file, std::ios::binary) << bytes;
            s.entries[id] = e;
        }
        // Copied out before the session is moved into the service on the next line, because a test
        // deletes this file later.
        image_file = *s.entries[kImage].local_file;
        EXPECT_TRUE(service->install_internet_session(std::move(s), std::nullopt));
    }
    // Sends one request with an Origin header, and a Range header when `range` is set. An absent
    // range therefore means no header at all, not an empty one.
    platform::SchemeResponse get(std::string path, std::optional<std::string> range = {}, std::string method = "GET",
                                 std::string origin = kOrigin) {
        platform::SchemeRequest request{std::move(method), "http://vantarel-media.localhost:4321" + path, {}, {}};
        if (range) request.headers.emplace_back("Range", *range);
        request.headers.emplace_back("Origin", origin);
        return service->serve(request);
    }
    // Returns the first header whose name matches exactly, case included, or nullopt when there is
    // none, which lets tests check absence.
    static std::optional<std::string> header(const platform::SchemeResponse& r, std::string_view name) {
        for (const auto& [key, value] : r.headers)
            if (key == name) return value;
        return std::nullopt;
    }
    std::string image_path() const { return std::string("/") + kSession + "/" + kImage; }

    const std::string bytes = std::string(200, 'p');
    // Declared before `service`, so the service is destroyed first and its session root still
    // exists while it shuts down.
    testing::TempDir data;
    std::shared_ptr<InternetWorldService> service;
    fs::path image_file;
};

// A suffix longer than the file is clamped to the whole, and an end past the file stops at byte
// 199, so `10-99999` gives 190 bytes. A start of 200 is one past the last byte and is refused. A
// header with non-ASCII bytes counts as absent and gets the full 200 answer.
TEST_F(MediaScheme, RangesAreThoseOfTheLocalScheme) {
    const struct {
        std::optional<std::string> range;
        int status;
        const char* content_range;  // null: none
        std::size_t length;
    } cases[] = {
        {std::nullopt, 200, nullptr, 200},
        {"bytes=0-", 206, "bytes 0-199/200", 200},
        {"bytes=-500", 206, "bytes 0-199/200", 200},
        {"bytes=-50", 206, "bytes 150-199/200", 50},
        {"bytes=10-99999", 206, "bytes 10-199/200", 190},
        {"bytes=5-2", 416, "bytes */200", 0},
        {"bytes=0-1,3-4", 416, "bytes */200", 0},
        {"bytes=200-", 416, "bytes */200", 0},
        {"items=0-1", 416, "bytes */200", 0},
        {"bytes=\xC3\xA9-1", 200, nullptr, 200},
    };
    for (const auto& c : cases) {
        const auto r = get(image_path(), c.range);
        const std::string label = c.range.value_or("(none)");
        EXPECT_EQ(r.status, c.status) << label;
        EXPECT_EQ(header(r, "Content-Range"),
                  c.content_range ? std::optional<std::string>(c.content_range) : std::nullopt)
            << label;
        EXPECT_EQ(testing::scheme_body(r).size(), c.length) << label;
        // Checked for the 416 answers too: a refused range still names the origin.
        EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), kOrigin) << label;
    }
    const auto whole = get(image_path());
    EXPECT_EQ(header(whole, "Content-Type"), "image/png");
    EXPECT_EQ(header(whole, "Cache-Control"), "no-store, max-age=0");
    EXPECT_EQ(header(whole, "Content-Security-Policy"), "default-src 'none'; sandbox");
    EXPECT_EQ(header(whole, "X-Content-Type-Options"), "nosniff");
}

TEST_F(MediaScheme, OnlyServableEntriesOfTheOpenSessionAnswer) {
    // The open session's id in capitals is still a well-formed UUID, so it gets 404 rather than
    // the 400 of `not-a-uuid`. Ids are matched by their lower-case spelling.
    const std::string upper = std::string("/") + "0190A1B2-C3D4-7E5F-8A6B-7C8D9E0F1A2B" + "/" + kImage;
    const struct {
        std::string path;
        std::string method;
        int status;
    } cases[] = {
        {image_path(), "POST", 405},
        {image_path() + "/", "GET", 200},
        {image_path() + "/x", "GET", 400},
        {std::string("/") + kSession + "//" + kImage, "GET", 400},
        {std::string("/") + kSession, "GET", 400},
        {std::string("/") + kSession + "/not-a-uuid", "GET", 400},
        {upper, "GET", 404},
        {std::string("/") + kSession + "/" + kText, "GET", 404},
        {std::string("/") + kSession + "/0190a1b2-c3d4-7e5f-8a6b-000000000009", "GET", 404},
    };
    // A malformed path gives 400, a well-formed one that names nothing servable gives 404, and one
    // trailing slash is tolerated.
    for (const auto& c : cases) EXPECT_EQ(get(c.path, std::nullopt, c.method).status, c.status) << c.path;
    // Another origin may not read the answer.
    EXPECT_FALSE(
        header(get(image_path(), std::nullopt, "GET", "https://elsewhere.test"), "Access-Control-Allow-Origin"));
}

TEST_F(MediaScheme, HeadDoesNotOpenTheFileAndAClosedSessionAnswersNotFound) {
    // With the file gone, a 200 for HEAD shows that the status and the length of 200 come from the
    // session entry, while GET has to open the file and fails.
    fs::remove(image_file);
    const auto head = get(image_path(), std::nullopt, "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(header(head, "Content-Length"), "200");
    EXPECT_TRUE(head.body.empty());
    EXPECT_EQ(get(image_path()).status, 404);

    ASSERT_TRUE(service->close_internet_session(kSession));
    // HEAD again, since it succeeded without the file a moment ago: the 404 can now only come from
    // the closed session.
    const auto closed = get(image_path(), std::nullopt, "HEAD");
    EXPECT_EQ(closed.status, 404);
    EXPECT_EQ(header(closed, "Content-Type"), "text/plain; charset=utf-8");
}

}  // namespace
}  // namespace vantarel::internet
