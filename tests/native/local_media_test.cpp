/*
 * Drives a registry that gives files on disk an identifier and answers scheme requests for them,
 * and checks the byte range arithmetic on its own. Fixture tests write a file into a temporary
 * folder, register it, send hand-built requests through the registry and compare status, headers
 * and body. The registry reads its clock from a fixture member and shares its gate with the
 * fixture, so a test can provoke expiry or refusal without sleeping or starting threads. A status
 * of 404 has two meanings here: the registration is gone, or the file cannot be served just now.
 * That is why several tests also check the registration count.
 */
#include "native/local_media.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media_fixtures.hpp"
#include "support/scheme_body.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::native {
namespace {

namespace media = testing::media;
using std::chrono::steady_clock;
using namespace std::chrono_literals;

// Serves both as the origin handed to the registry and as the value expected back in
// Access-Control-Allow-Origin.
constexpr std::string_view kAppOrigin = "http://127.0.0.1:4321";
// Ten bytes that pass the PDF check on every request.
constexpr std::string_view kTenBytePdf = "%PDF-56789";

// Member order matters. The registry is declared last, so the gate and the clock value are ready
// when it is built, and it is destroyed before the temporary folder.
class LocalMediaTest : public ::testing::Test {
protected:
    // The lambda captures the fixture and reads `now` at each call, so adding to `now` in a test
    // moves the registry's clock at once.
    LocalMediaTest()
        : registry(gate, MediaSite{"http://vantarel-source.localhost:4321/", std::string(kAppOrigin)},
                   [this] { return now; }) {}

    // A failed registration is recorded without stopping the test and yields an empty identifier.
    // Later requests with it then ask for the bare site address, which answers 400. The error is
    // read only when the expectation fails, as the streamed part is not evaluated otherwise.
    std::string registered(const std::filesystem::path& path, std::string_view mime = "application/pdf") {
        auto done = registry.register_source_media(path, mime);
        EXPECT_TRUE(done) << done.error().debug_form();
        return done ? done->media_id : std::string();
    }
    std::filesystem::path ten_byte_pdf() { return media::write_file(dir / "ten.pdf", std::string(kTenBytePdf)); }

    // The identifier is pasted in unescaped, so tests can also pass a trailing slash, a query or
    // nothing at all.
    platform::SchemeResponse get(const std::string& id, std::vector<platform::SchemeHeader> headers = {},
                                 std::string method = "GET") {
        return registry.serve(platform::SchemeRequest{
            std::move(method), "http://vantarel-source.localhost:4321/" + id, std::move(headers), {}});
    }

    // Takes the first exact match, capitals included. An absent header gives no value, which
    // differs from a header with empty text.
    static std::optional<std::string> header(const platform::SchemeResponse& r, std::string_view name) {
        for (const auto& [key, value] : r.headers)
            if (key == name) return value;
        return std::nullopt;
    }
    static std::string body(const platform::SchemeResponse& r) { return testing::scheme_body(r); }

    testing::TempDir dir;
    std::shared_ptr<util::LocalAccessGate> gate = util::LocalAccessGate::create();
    // Stands still unless a test adds to it, so a slow run does not age registrations.
    steady_clock::time_point now = steady_clock::time_point(100h);
    LocalMediaRegistry registry;
};

// An empty `range` sends no Range header, and an empty `content_range` demands that the answer has
// none. `body` is what is really delivered, hence empty for HEAD.
struct RangeCase {
    std::string method;
    std::optional<std::string> range;
    int status;
    std::optional<std::string> content_range;
    std::string body;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its method and
// range instead of raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.method << " " << c.range.value_or("(none)"); }

class RangeRequest : public LocalMediaTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeRequest, AnswersTheRangeOfATenByteFile) {
    const RangeCase& c = GetParam();
    const std::string id = registered(ten_byte_pdf());
    std::vector<platform::SchemeHeader> headers;
    if (c.range) headers.emplace_back("Range", *c.range);
    const auto r = get(id, headers, c.method);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(header(r, "Content-Range"), c.content_range);
    EXPECT_EQ(body(r), c.body);
    // A 416 answer is left out, as its length is not checked here. For HEAD the body is empty and
    // cannot supply the number: the one ranged HEAD case asks for 2-5, which is 5 - 2 + 1 = 4
    // bytes, and the other covers all 10.
    if (c.status == 200 || c.status == 206) {
        // HEAD announces the length that GET would carry.
        const std::size_t length = c.method == "HEAD" ? (c.content_range ? 4u : 10u) : c.body.size();
        EXPECT_EQ(header(r, "Content-Length"), std::to_string(length));
    }
}

// Ends are inclusive and cut to the file: 3-100 becomes 3-9. A suffix counts from the end, so -5
// starts at 10 - 5 = 5, and -50 starts at 0. A start at or past the size, a reversed pair, a list,
// a space, a capital in the unit or a number of 2^64 gives 416, while a plus sign before a number
// is accepted. A value with bytes outside ASCII is treated as if no range had been sent, giving
// 200 and the whole file.
INSTANTIATE_TEST_SUITE_P(
    Headers, RangeRequest,
    ::testing::Values(
        RangeCase{"GET", {}, 200, {}, "%PDF-56789"}, RangeCase{"HEAD", {}, 200, {}, ""},
        RangeCase{"GET", "bytes=0-", 206, "bytes 0-9/10", "%PDF-56789"},
        RangeCase{"GET", "bytes=2-5", 206, "bytes 2-5/10", "DF-5"},
        RangeCase{"HEAD", "bytes=2-5", 206, "bytes 2-5/10", ""},
        RangeCase{"GET", "bytes=3-100", 206, "bytes 3-9/10", "F-56789"},
        RangeCase{"GET", "bytes=-5", 206, "bytes 5-9/10", "56789"},
        RangeCase{"GET", "bytes=-50", 206, "bytes 0-9/10", "%PDF-56789"},
        RangeCase{"GET", "bytes=+2-+3", 206, "bytes 2-3/10", "DF"}, RangeCase{"GET", "bytes=-0", 416, "bytes */10", ""},
        RangeCase{"GET", "bytes=10-", 416, "bytes */10", ""}, RangeCase{"GET", "bytes=5-3", 416, "bytes */10", ""},
        RangeCase{"GET", "bytes=0-1,4-5", 416, "bytes */10", ""}, RangeCase{"GET", "bytes= 0-5", 416, "bytes */10", ""},
        RangeCase{"GET", "Bytes=0-5", 416, "bytes */10", ""}, RangeCase{"GET", "bytes=5", 416, "bytes */10", ""},
        RangeCase{"GET", "bytes=", 416, "bytes */10", ""}, RangeCase{"GET", "bytes=--5", 416, "bytes */10", ""},
        RangeCase{"GET", "bytes=+-5", 416, "bytes */10", ""},
        RangeCase{"GET", "bytes=18446744073709551616-", 416, "bytes */10", ""},
        RangeCase{"GET", "bytes=2-5\xC3\xA9", 200, {}, "%PDF-56789"}));

TEST(ByteRange, GetAnswersAtMostSixteenMebibytes) {
    // Larger than 16 * 1024 * 1024 = 16,777,216, so the cap takes effect. With inclusive ends the
    // first answer stops at 16,777,215.
    constexpr std::uint64_t size = 20'000'000;
    const auto whole = resolve_byte_range(size, std::nullopt, true);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->start, 0u);
    EXPECT_EQ(whole->end, 16'777'215u);
    EXPECT_TRUE(whole->partial);
    // With the last argument false, the cap does not apply and the whole length is reported.
    const auto head = resolve_byte_range(size, std::nullopt, false);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->end, size - 1);
    EXPECT_FALSE(head->partial);
    const auto open = resolve_byte_range(size, "bytes=0-", true);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->end, 16'777'215u);
    // Leaves 20,000,000 - 19,999,990 = 10 bytes, well under the cap, so the range runs to the last
    // byte.
    const auto tail = resolve_byte_range(size, "bytes=19999990-", true);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->start, 19'999'990u);
    EXPECT_EQ(tail->end, size - 1);
    // An empty file has no last byte to name, so there is no range even when none was asked for.
    EXPECT_FALSE(resolve_byte_range(0, std::nullopt, true));
}

// The cap turns a plain GET into a 206, so the client learns the total size from Content-Range and
// must ask again for the rest. HEAD carries no body and still answers 200 with the full length.
TEST_F(LocalMediaTest, LargeVideoWithoutRangeAnswersItsFirstSixteenMebibytes) {
    const std::string id = registered(media::write_sparse(dir / "clip.mp4", media::mp4(), 20'000'000), "video/mp4");
    const auto r = get(id);
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(header(r, "Content-Range"), "bytes 0-16777215/20000000");
    EXPECT_EQ(body(r).size(), 16'777'216u);
    const auto h = get(id, {}, "HEAD");
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(header(h, "Content-Length"), "20000000");
    EXPECT_TRUE(h.body.empty());
}

TEST_F(LocalMediaTest, AnswerHeadersAreFixedAndOrdered) {
    const std::string id = registered(ten_byte_pdf());
    const auto partial = get(id, {{"Range", "bytes=0-3"}, {"Origin", std::string(kAppOrigin)}});
    // Comparing whole vectors checks order, values and count together, so an added, dropped or
    // moved header fails the test.
    const std::vector<platform::SchemeHeader> expected = {
        {"Content-Type", "application/pdf"},
        {"Content-Length", "4"},
        {"Accept-Ranges", "bytes"},
        {"Cache-Control", "no-store, max-age=0"},
        {"Pragma", "no-cache"},
        {"Access-Control-Allow-Origin", std::string(kAppOrigin)},
        {"Access-Control-Expose-Headers", "Accept-Ranges, Content-Length, Content-Range, Content-Type"},
        {"Cross-Origin-Resource-Policy", "cross-origin"},
        {"X-Content-Type-Options", "nosniff"},
        {"Content-Security-Policy", "default-src 'none'; img-src 'self'; media-src 'self'; sandbox"},
        {"Content-Range", "bytes 0-3/10"}};
    EXPECT_EQ(partial.headers, expected);

    // Byte 20 lies past the ten-byte file. This request sends no Origin, yet the app origin is
    // still named in the answer.
    const auto unsatisfiable = get(id, {{"Range", "bytes=20-"}});
    const std::vector<platform::SchemeHeader> expected_416 = {{"Content-Range", "bytes */10"},
                                                              {"Cache-Control", "no-store, max-age=0"},
                                                              {"Access-Control-Allow-Origin", std::string(kAppOrigin)},
                                                              {"Cross-Origin-Resource-Policy", "cross-origin"}};
    EXPECT_EQ(unsatisfiable.headers, expected_416);

    // Well formed but not registered, which gives 404 and not the 400 of a malformed identifier.
    const auto missing = get("00000000-0000-4000-8000-000000000000");
    const std::vector<platform::SchemeHeader> expected_error = {
        {"Content-Type", "text/plain; charset=utf-8"},
        {"Cache-Control", "no-store, max-age=0"},
        {"Access-Control-Allow-Origin", std::string(kAppOrigin)},
        {"Cross-Origin-Resource-Policy", "cross-origin"},
        {"X-Content-Type-Options", "nosniff"}};
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.headers, expected_error);
    EXPECT_TRUE(missing.body.empty());
}

// A foreign origin still gets its 200; what it lacks is the header a browser needs before letting
// a page read the answer. The text "null" counts as foreign too, even on an error answer, while a
// request with no Origin gets the app origin.
TEST_F(LocalMediaTest, OnlyTheAppOriginIsAllowedToRead) {
    const std::string id = registered(ten_byte_pdf());
    const auto foreign = get(id, {{"Origin", "https://elsewhere.test"}});
    EXPECT_EQ(foreign.status, 200);
    EXPECT_FALSE(header(foreign, "Access-Control-Allow-Origin"));
    EXPECT_FALSE(header(get("not-a-uuid", {{"Origin", "null"}}), "Access-Control-Allow-Origin"));
    EXPECT_EQ(header(get(id), "Access-Control-Allow-Origin"), std::string(kAppOrigin));
}

// Separates three refusals: 405 for the method, 400 for a path that is not exactly one identifier,
// and 404 for a proper identifier that is not registered.
TEST_F(LocalMediaTest, RequestsThatNameNothingServable) {
    const std::string id = registered(ten_byte_pdf());
    EXPECT_EQ(get(id, {}, "POST").status, 405);
    EXPECT_EQ(get("not-a-uuid").status, 400);
    EXPECT_EQ(get(id + "/").status, 400);
    EXPECT_EQ(get(id + "/extra").status, 400);
    EXPECT_EQ(get("").status, 400);
    EXPECT_EQ(get("6f1c9d2e-0000-4000-8000-000000000000").status, 404);
    // Any usual written form of the identifier, a query left aside.
    std::string upper = id;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(get("{" + upper + "}?v=1").status, 200);
    // Scheme and host differ from the registry's own address, yet the same identifier in the path
    // is found.
    EXPECT_EQ(registry.serve(platform::SchemeRequest{"GET", "vantarel-source://localhost/" + id, {}, {}}).status, 200);
}

// Registering one path twice gives two independent identifiers, so releasing the first leaves the
// second serving. Releasing is repeatable for a proper identifier, but malformed text is an error.
TEST_F(LocalMediaTest, ReleasedIdentifiersStopServing) {
    const auto path = ten_byte_pdf();
    const std::string first = registered(path);
    const std::string second = registered(path);
    EXPECT_NE(first, second);
    ASSERT_TRUE(registry.release(first));
    EXPECT_EQ(get(first).status, 404);
    EXPECT_EQ(get(second).status, 200);
    EXPECT_TRUE(registry.release(first));  // twice is fine
    auto malformed = registry.release("not-a-uuid");
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error().kind(), ErrorKind::LocalMediaExpired);
}

TEST_F(LocalMediaTest, AFileThatChangesLosesItsRegistration) {
    const auto path = ten_byte_pdf();
    const std::string id = registered(path);
    media::append(path, "!");
    EXPECT_EQ(get(id).status, 404);
    EXPECT_EQ(registry.registration_count(), 0u);
    // Cuts the file back to its original ten bytes. It still answers 404, because the request made
    // while it was longer had already dropped the registration.
    std::filesystem::resize_file(path, 10);
    EXPECT_EQ(get(id).status, 404);

    // Same length, content that no longer passes its check.
    const std::string again = registered(path);
    media::write_file(path, "XXXXXXXXXX");
    EXPECT_EQ(get(again).status, 404);
    EXPECT_EQ(registry.registration_count(), 0u);
}

// Each request after the first still sees every kind of change, even one made right after a check.
TEST_F(LocalMediaTest, ChangesAfterAServedRequestAreSeenByTheNext) {
    std::filesystem::create_directory(dir / "real");
    const auto path = dir / "real" / "ten.pdf";
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"written in place, same length", [&] { media::write_file(path, "XXXXXXXXXX"); }},
        {"replaced by another file",
         [&] {
             media::write_file(dir / "other.pdf", "YYYYYYYYYY");
             // The rename puts a different file of the same length under the registered path.
             std::filesystem::rename(dir / "other.pdf", path);
         }},
        {"replaced by a link to a copy",
         [&] {
             // The copy holds valid, identical bytes, so the content check would pass and only the
             // link itself gives the change away.
             media::write_file(dir / "copy.pdf", std::string(kTenBytePdf));
             std::filesystem::remove(path);
             std::filesystem::create_symlink(dir / "copy.pdf", path);
         }},
        {"its folder replaced by a link to a copy",
         [&] {
             std::filesystem::create_directory(dir / "twin");
             media::write_file(dir / "twin" / "ten.pdf", std::string(kTenBytePdf));
             // Afterwards the path leads through a linked folder to a regular file with the right
             // bytes, so looking at the last path element alone would miss the change.
             std::filesystem::rename(dir / "real", dir / "aside");
             std::filesystem::create_symlink(dir / "twin", dir / "real");
         }},
    };
    for (const auto& c : cases) {
        // Resets what an earlier case left behind. remove_all does not follow links and accepts a
        // path that is absent, so the first round works too.
        std::filesystem::remove_all(dir / "real");
        std::filesystem::remove_all(dir / "aside");
        std::filesystem::remove_all(dir / "twin");
        std::filesystem::create_directory(dir / "real");
        media::write_file(path, std::string(kTenBytePdf));
        const std::string id = registered(path);
        EXPECT_EQ(get(id).status, 200) << c.name;
        EXPECT_EQ(get(id).status, 200) << c.name;
        c.change();
        EXPECT_EQ(get(id).status, 404) << c.name;
        // Zero also shows that no registration from an earlier case is left.
        EXPECT_EQ(registry.registration_count(), 0u) << c.name;
    }
}

// A missing file is refused but not forgotten, unlike a changed one. Renaming it away and back
// leaves it the same file, so the old identifier works again.
TEST_F(LocalMediaTest, AFileThatIsBrieflyGoneKeepsItsRegistration) {
    const auto path = ten_byte_pdf();
    const std::string id = registered(path);
    std::filesystem::rename(path, dir / "aside.pdf");
    EXPECT_EQ(get(id).status, 404);
    std::filesystem::rename(dir / "aside.pdf", path);
    EXPECT_EQ(get(id).status, 200);
}

TEST_F(LocalMediaTest, AnExclusiveHoldOnTheGateRefusesRequests) {
    const std::string id = registered(ten_byte_pdf());
    {
        // Held until the inner block ends. Requests meanwhile get 403 and shared access is
        // refused, but the registration survives and serves again afterwards.
        auto exclusive = gate->exclusive();
        EXPECT_EQ(get(id).status, 403);
        EXPECT_FALSE(registry.try_access());
    }
    EXPECT_EQ(get(id).status, 200);
}

TEST_F(LocalMediaTest, RegistrationRefusesLinksAndNonFiles) {
    const auto path = ten_byte_pdf();
    std::filesystem::create_symlink(path, dir / "link.pdf");
    std::filesystem::create_directory(dir / "real");
    std::filesystem::create_symlink(dir / "real", dir / "via");
    media::write_file(dir / "real" / "inner.pdf", std::string(kTenBytePdf));
    media::write_file(dir / "empty.pdf", "");
    // The last path leads to the valid ten-byte PDF and is refused for its ".." step. The second
    // reaches a valid PDF through a linked folder.
    for (const auto& refused : {dir / "link.pdf", dir / "via" / "inner.pdf", dir / "empty.pdf", dir / "real",
                                dir / "real" / ".." / "ten.pdf"}) {
        auto done = registry.register_source_media(refused, "application/pdf");
        ASSERT_FALSE(done) << refused;
        EXPECT_EQ(done.error().kind(), ErrorKind::UnsafeLocalMedia) << refused;
    }
    // A path with nothing at it is an input error and not an unsafe file, so callers can tell the
    // two apart.
    auto missing = registry.register_source_media(dir / "missing.pdf", "application/pdf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
    EXPECT_EQ(registry.registration_count(), 0u);
}

TEST_F(LocalMediaTest, RegistrationAnswersTheSiteAddress) {
    auto done = registry.register_source_media(ten_byte_pdf(), "application/pdf");
    ASSERT_TRUE(done);
    // A UUID has 32 hex digits and 4 hyphens, 36 characters in all. Index 14 follows 8 + 1 + 4 + 1
    // characters and holds the version digit.
    EXPECT_EQ(done->media_id.size(), 36u);
    EXPECT_EQ(done->media_id[14], '4');
    EXPECT_EQ(done->media_url, "http://vantarel-source.localhost:4321/" + done->media_id);
}

TEST_F(LocalMediaTest, IdleRegistrationsExpireAfterThirtyMinutes) {
    const auto path = ten_byte_pdf();
    const std::string kept = registered(path);
    now += 1s;
    const std::string dropped = registered(path);
    now += 1799s;                         // `kept` idle 1800 s exactly, `dropped` 1799 s
    EXPECT_EQ(get(dropped).status, 200);  // refreshes `dropped`
    EXPECT_EQ(registry.registration_count(), 2u);
    // Exactly 1800 s still counts as live, and one nanosecond more does not. The request below is
    // for the other identifier, yet the count falls to 1, so a request also clears expired entries
    // it did not ask for.
    now += 1ns;  // `kept` now idle just over 1800 s
    EXPECT_EQ(get(dropped).status, 200);
    EXPECT_EQ(registry.registration_count(), 1u);
    EXPECT_EQ(get(kept).status, 404);
    EXPECT_TRUE(registry.release(kept));
}

TEST_F(LocalMediaTest, TheLeastRecentlyUsedMakesRoomForTheHundredAndSixtyFirst) {
    const auto path = ten_byte_pdf();
    std::vector<std::string> ids;
    for (int i = 0; i < 160; ++i) {
        ids.push_back(registered(path));
        // Gives each registration its own time of last use, so which one is least recent is never
        // a tie.
        now += 1ms;
    }
    EXPECT_EQ(get(ids[0]).status, 200);  // the oldest is used again; the second oldest is now the least recent
    now += 1ms;
    // The 161st registration pushes out ids[1] and keeps the count at 160. ids[0] is older but was
    // just served, which refreshed it.
    const std::string newest = registered(path);
    EXPECT_EQ(registry.registration_count(), 160u);
    EXPECT_EQ(get(ids[1]).status, 404);
    EXPECT_EQ(get(ids[0]).status, 200);
    EXPECT_EQ(get(newest).status, 200);
}

}  // namespace
}  // namespace vantarel::native
