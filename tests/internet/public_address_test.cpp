// The public-address rule over every refused range and its neighbours.

#include <gtest/gtest.h>

#include "internet/public_address.hpp"

namespace vantarel::internet {
namespace {

// Puts leading at the front and trailing against the end, with zeros between, as :: does in text;
// together they may have at most 16 bytes. v6({}, {1}) is ::1, and v6({0x20, 0x02}) is 2002::.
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
        {IpAddress::v4(0, 1, 2, 3), false},
        {IpAddress::v4(1, 1, 1, 1), true},
        {IpAddress::v4(10, 0, 0, 1), false},
        {IpAddress::v4(100, 63, 255, 255), true},
        {IpAddress::v4(100, 64, 0, 1), false},
        {IpAddress::v4(100, 127, 255, 255), false},
        {IpAddress::v4(100, 128, 0, 0), true},
        {IpAddress::v4(127, 0, 0, 1), false},
        {IpAddress::v4(169, 254, 9, 9), false},
        {IpAddress::v4(172, 15, 255, 255), true},
        {IpAddress::v4(172, 16, 0, 0), false},
        {IpAddress::v4(172, 31, 255, 255), false},
        {IpAddress::v4(172, 32, 0, 0), true},
        {IpAddress::v4(192, 0, 0, 8), false},
        {IpAddress::v4(192, 0, 1, 1), true},
        {IpAddress::v4(192, 0, 2, 1), false},
        {IpAddress::v4(192, 88, 99, 1), false},
        {IpAddress::v4(192, 168, 1, 1), false},
        {IpAddress::v4(198, 17, 255, 255), true},
        {IpAddress::v4(198, 19, 255, 255), false},
        {IpAddress::v4(198, 20, 0, 0), true},
        {IpAddress::v4(198, 51, 100, 7), false},
        {IpAddress::v4(203, 0, 113, 7), false},
        {IpAddress::v4(223, 255, 255, 255), true},
        {IpAddress::v4(224, 0, 0, 1), false},
        {IpAddress::v4(255, 255, 255, 255), false},
        {v6({}), false},
        {v6({}, {1}), false},
        {v6({}, {0xff, 0xff, 127, 0, 0, 1}), false},  // mapped loopback
        {v6({}, {0xff, 0xff, 8, 8, 8, 8}), true},     // mapped public
        {v6({}, {8, 8, 8, 8}), false},                // ::/96
        {v6({0xff, 0x02}), false},
        {v6({0x00, 0x64, 0xff, 0x9b}, {8, 8, 8, 8}), false},
        {v6({0x00, 0x64, 0xff, 0x9b, 0x00, 0x01}), false},
        {v6({0x01, 0x00}), false},
        {v6({0x01, 0x00, 0, 0, 0, 0, 0, 1}), true},
        {v6({0x20, 0x01, 0x00, 0x00}), false},
        {v6({0x20, 0x01, 0x00, 0x02, 0x00, 0x00}), false},
        {v6({0x20, 0x01, 0x00, 0x10}), false},
        {v6({0x20, 0x01, 0x00, 0x1f}), false},
        {v6({0x20, 0x01, 0x00, 0x20}), true},
        {v6({0x20, 0x01, 0x0d, 0xb8}), false},
        {v6({0x20, 0x02}), false},
        {v6({0xfc, 0x00}), false},
        {v6({0xfd, 0x12}), false},
        {v6({0xfe, 0x80}), false},
        {v6({0xfe, 0xc0}), false},
        {v6({0x3f, 0xff, 0x0f}), false},
        {v6({0x3f, 0xff, 0x10}), true},
        {v6({0x26, 0x07, 0xf8, 0xb0}), true},
        {v6({0x20, 0x01, 0x48, 0x60}), true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The rows have no names, so a failure reports its index, counted from 0: index 5 is
        // 100.127.255.255.
        SCOPED_TRACE(i);
        EXPECT_EQ(is_public_address(cases[i].address), cases[i].is_public);
    }
}

TEST(PublicAddress, ReadsAndWritesTheSystemsTextForms) {
    EXPECT_EQ(IpAddress::parse("127.0.0.2"), IpAddress::v4(127, 0, 0, 2));
    ASSERT_TRUE(IpAddress::parse("::ffff:10.0.0.1"));
    EXPECT_FALSE(is_public_address(*IpAddress::parse("::ffff:10.0.0.1")));
    EXPECT_EQ(IpAddress::parse("2001:20::1")->text(), "2001:20::1");
    EXPECT_TRUE(is_public_address(*IpAddress::parse("2001:20::1")));
    EXPECT_TRUE(is_public_address(IpAddress::v4(192, 0, 1, 1)));
    EXPECT_FALSE(is_public_address(IpAddress::v4(192, 0, 0, 9)));
    // Only literal addresses parse, so a host name yields nothing and must be resolved elsewhere.
    // The brackets that a URL puts round an IPv6 address have to be removed before the call.
    EXPECT_FALSE(IpAddress::parse("site.test"));
    EXPECT_FALSE(IpAddress::parse("[::1]"));
}

}  // namespace
}  // namespace vantarel::internet
