// The still-image download of a video poster against a scripted image host: which answers give an
// image, and that a host with a private address is never asked.

#include <gtest/gtest.h>

#include <string>

#include "commands/posters/saving/saving_test_support.hpp"
#include "commands/posters/saving/video_stills.hpp"

namespace vantarel::commands {
namespace {

using testing::ScriptedImageHost;

IpAddress v6(std::initializer_list<std::uint8_t> leading, std::initializer_list<std::uint8_t> trailing = {}) {
    std::array<std::uint8_t, 16> bytes{};
    std::copy(leading.begin(), leading.end(), bytes.begin());
    std::copy(trailing.begin(), trailing.end(), bytes.end() - static_cast<std::ptrdiff_t>(trailing.size()));
    return IpAddress::v6(bytes);
}

TEST(PublicAddress, JudgesEveryReservedRangeAndItsNeighbours) {
    struct Case {
        IpAddress address;
        bool is_public;
    };
    const Case cases[] = {
        {IpAddress::v4(0, 1, 2, 3), false},        {IpAddress::v4(1, 1, 1, 1), true},
        {IpAddress::v4(10, 0, 0, 1), false},       {IpAddress::v4(100, 63, 255, 255), true},
        {IpAddress::v4(100, 64, 0, 1), false},     {IpAddress::v4(100, 127, 255, 255), false},
        {IpAddress::v4(100, 128, 0, 0), true},     {IpAddress::v4(127, 0, 0, 1), false},
        {IpAddress::v4(169, 254, 9, 9), false},    {IpAddress::v4(172, 15, 255, 255), true},
        {IpAddress::v4(172, 16, 0, 0), false},     {IpAddress::v4(172, 31, 255, 255), false},
        {IpAddress::v4(172, 32, 0, 0), true},      {IpAddress::v4(192, 0, 0, 8), false},
        {IpAddress::v4(192, 0, 1, 1), true},       {IpAddress::v4(192, 0, 2, 1), false},
        {IpAddress::v4(192, 88, 99, 1), false},    {IpAddress::v4(192, 168, 1, 1), false},
        {IpAddress::v4(198, 17, 255, 255), true},  {IpAddress::v4(198, 19, 255, 255), false},
        {IpAddress::v4(198, 20, 0, 0), true},      {IpAddress::v4(198, 51, 100, 7), false},
        {IpAddress::v4(203, 0, 113, 7), false},    {IpAddress::v4(223, 255, 255, 255), true},
        {IpAddress::v4(224, 0, 0, 1), false},      {IpAddress::v4(255, 255, 255, 255), false},
        {v6({}), false},                           {v6({}, {1}), false},
        {v6({}, {0xff, 0xff, 127, 0, 0, 1}), false},  // mapped loopback
        {v6({}, {0xff, 0xff, 8, 8, 8, 8}), true},     // mapped public
        {v6({}, {8, 8, 8, 8}), false},                // ::/96
        {v6({0xff, 0x02}), false},                 {v6({0x00, 0x64, 0xff, 0x9b}, {8, 8, 8, 8}), false},
        {v6({0x00, 0x64, 0xff, 0x9b, 0x00, 0x01}), false},
        {v6({0x01, 0x00}), false},                 {v6({0x01, 0x00, 0, 0, 0, 0, 0, 1}), true},
        {v6({0x20, 0x01, 0x00, 0x00}), false},     {v6({0x20, 0x01, 0x00, 0x02, 0x00, 0x00}), false},
        {v6({0x20, 0x01, 0x00, 0x10}), false},     {v6({0x20, 0x01, 0x00, 0x1f}), false},
        {v6({0x20, 0x01, 0x00, 0x20}), true},      {v6({0x20, 0x01, 0x0d, 0xb8}), false},
        {v6({0x20, 0x02}), false},                 {v6({0xfc, 0x00}), false},
        {v6({0xfd, 0x12}), false},                 {v6({0xfe, 0x80}), false},
        {v6({0xfe, 0xc0}), false},                 {v6({0x3f, 0xff, 0x0f}), false},
        {v6({0x3f, 0xff, 0x10}), true},            {v6({0x26, 0x07, 0xf8, 0xb0}), true},
        {v6({0x20, 0x01, 0x48, 0x60}), true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(is_public_address(cases[i].address), cases[i].is_public);
    }
}

class StillDownload : public ::testing::Test {
protected:
    std::optional<rules::ValidatedImage> fetch() { return fetch_video_still(host, "dQw4w9WgXcQ"); }
    ScriptedImageHost host;
};

TEST_F(StillDownload, AsksTheImageHostForTheVideosStillOnItsPinnedAddresses) {
    host.addresses = std::vector<IpAddress>{IpAddress::v4(142, 250, 1, 2), IpAddress::v4(142, 250, 1, 1),
                                            IpAddress::v4(142, 250, 1, 2)};
    const auto image = fetch();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mime_type, "image/jpeg");
    EXPECT_EQ(image->width, 480u);
    EXPECT_EQ(image->height, 360u);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.lookups, std::vector<std::string>{"i.ytimg.com:443"});
    const StillImageRequest& request = host.requests.front();
    EXPECT_EQ(request.host, "i.ytimg.com");
    EXPECT_EQ(request.port, 443);
    EXPECT_EQ(request.target, "/vi/dQw4w9WgXcQ/hqdefault.jpg");
    EXPECT_EQ(request.addresses, (std::vector<IpAddress>{IpAddress::v4(142, 250, 1, 1), IpAddress::v4(142, 250, 1, 2)}));
}

TEST_F(StillDownload, AHostWithAnyPrivateAddressIsNeverAsked) {
    const std::vector<std::vector<IpAddress>> lookups = {
        {},
        {IpAddress::v4(127, 0, 0, 1)},
        {IpAddress::v4(142, 250, 1, 1), IpAddress::v4(10, 1, 2, 3)},
        {IpAddress::v4(169, 254, 169, 254)},
        {v6({0xfe, 0x80}, {1})},
    };
    for (const auto& addresses : lookups) {
        host.addresses = addresses;
        EXPECT_FALSE(fetch());
    }
    host.addresses.reset();  // the lookup failed
    EXPECT_FALSE(fetch());
    EXPECT_TRUE(host.requests.empty());
}

TEST_F(StillDownload, AnswersThatAreNotAPlainSmallJpegGiveNoImage) {
    using Answer = ScriptedImageHost::Answer;
    struct Case {
        const char* name;
        void (*change)(Answer&);
        bool image;
    };
    const Case cases[] = {
        {"as scripted", [](Answer&) {}, true},
        {"a redirect", [](Answer& a) { a.status = 302; }, false},
        {"not found", [](Answer& a) { a.status = 404; }, false},
        {"no content", [](Answer& a) { a.status = 204; }, false},
        {"a PNG type", [](Answer& a) { a.content_type = "image/png"; }, false},
        {"no type", [](Answer& a) { a.content_type.reset(); }, false},
        {"a type that is not visible text", [](Answer& a) { a.content_type = "image/jpeg\x01"; }, false},
        {"capitals and a parameter", [](Answer& a) { a.content_type = "IMAGE/JPEG; charset=binary"; }, true},
        {"a declared length one past 2 MiB",
         [](Answer& a) { a.declared_length = kMaxStillImageBytes + 1; }, false},
        {"an undeclared body one past 2 MiB",
         [](Answer& a) {
             a.declare_length = false;
             a.body = testing::png_bytes(8, 8, kMaxStillImageBytes + 1);
             a.piece = 65536;
         },
         false},
        {"an undeclared body of exactly 2 MiB",
         [](Answer& a) {
             a.declare_length = false;
             a.body = testing::png_bytes(8, 8, kMaxStillImageBytes);
             a.piece = 65536;
         },
         true},
        {"a read that fails", [](Answer& a) { a.fail_after_body = true; }, false},
        {"bytes that are no image", [](Answer& a) { a.body = "<html>no</html>"; }, false},
        {"an answer from another address", [](Answer& a) { a.remote = IpAddress::v4(142, 250, 1, 9); }, false},
        {"an answer from a private address", [](Answer& a) { a.remote = IpAddress::v4(10, 0, 0, 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.answer = ScriptedImageHost::Answer{};
        c.change(host.answer);
        EXPECT_EQ(fetch().has_value(), c.image);
    }
    host.answer = ScriptedImageHost::Answer{};
    host.connects = false;
    EXPECT_FALSE(fetch());
}

TEST_F(StillDownload, TheImageKeepsTheTypeOfItsContent) {
    host.answer.body = testing::png_bytes(64, 48);
    const auto image = fetch();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mime_type, "image/png");
    EXPECT_EQ(image->width, 64u);
}

TEST_F(StillDownload, NoIdentifierNoRequest) {
    EXPECT_FALSE(fetch_video_still(host, "short"));
    EXPECT_TRUE(host.lookups.empty());
}

}  // namespace
}  // namespace vantarel::commands
