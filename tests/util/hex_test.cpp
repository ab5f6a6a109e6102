/*
 * Checks hex encoding and its strict reverse. Encoding writes lower case only, and the decoders
 * accept nothing else, so a byte string has exactly one accepted text. Refusals from the full
 * decoder carry a reason and a position, which the tests compare as a whole.
 */
#include "util/hex.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vantarel::util {
namespace {

TEST(Hex, EncodesLowerCaseHighNibbleFirst) {
    const std::vector<std::uint8_t> bytes{0x00, 0x0a, 0xff, 0x5c, 0xa0};
    EXPECT_EQ(hex_lower(bytes), "000aff5ca0");
    EXPECT_EQ(hex_lower(std::string_view("")), "");
    std::string text = "sha256-";
    append_hex_lower(text, bytes);
    EXPECT_EQ(text, "sha256-000aff5ca0");
}

// All 256 values pass through both directions, so a wrong digit in either one breaks the
// comparison.
TEST(Hex, EveryByteRoundTrips) {
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const auto decoded = decode_hex_lower(hex_lower(all));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, all);
}

TEST(Hex, DigestTextIsSixtyFourLowerCaseDigits) {
    const std::string digest(64, 'a');
    EXPECT_TRUE(is_lower_hex_digest(digest));
    EXPECT_TRUE(is_lower_hex_digest("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
    // The first three fail by length. The other three are 64 characters long and fail by content
    // alone, at the first or the last position, so a check that skips either end is caught.
    for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(),
                                   "A" + std::string(63, 'a'), std::string(63, 'a') + "g", std::string(63, 'a') + '\0'})
        EXPECT_FALSE(is_lower_hex_digest(bad)) << bad.size();
}

TEST(Hex, PairDecoding) {
    EXPECT_EQ(decode_lower_hex_pair('0', 'a'), std::optional<std::uint8_t>(10));
    EXPECT_EQ(decode_lower_hex_pair('f', 'f'), std::optional<std::uint8_t>(255));
    EXPECT_EQ(decode_lower_hex_pair('0', 'A'), std::nullopt);
    EXPECT_EQ(decode_lower_hex_pair('g', '0'), std::nullopt);
}

TEST(Hex, DecodingRefusesAnythingButEvenLowerCaseDigits) {
    using R = HexDecodeError::Reason;
    struct Case {
        std::string_view text;
        HexDecodeError error;
    };
    // For a bad digit the position is its index, as in "00 1" where the blank is at 2. For an odd
    // length it is the length itself, 3 for "abc".
    const Case cases[] = {
        {"abc", {R::OddLength, 3}},    {"0A", {R::NotLowerHex, 1}}, {"g0", {R::NotLowerHex, 0}},
        {"00 1", {R::NotLowerHex, 2}}, {"0 ", {R::NotLowerHex, 1}}, {"00ff-1", {R::NotLowerHex, 4}},
        {"0x00", {R::NotLowerHex, 1}}, {"FF", {R::NotLowerHex, 0}}, {"0", {R::OddLength, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const auto decoded = decode_hex_lower(c.text);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), c.error);
    }
    // Empty text is valid and decodes to no bytes, so callers must not take an empty result for a
    // failure.
    const auto empty = decode_hex_lower("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace vantarel::util
