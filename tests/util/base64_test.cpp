/*
 * Compares the encoder with known texts, then checks appending to a string that already has
 * content and input longer than one internal piece. The one-shot and appending forms are both
 * covered, and output must be one unbroken run without line breaks or stray zero bytes.
 */
#include "util/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantarel::util {
namespace {

TEST(Base64, MatchesTheStandardVectorsWithEveryTailLength) {
    struct Case {
        std::string in, out;
    };
    // The explicit length keeps the zero byte, which a plain literal would lose. The last case
    // splits into the values 62, 63, 62, 63 and so covers both "+" and "/".
    for (const Case& c : std::vector<Case>{{"", ""},
                                           {"f", "Zg=="},
                                           {"fo", "Zm8="},
                                           {"foo", "Zm9v"},
                                           {"foob", "Zm9vYg=="},
                                           {"fooba", "Zm9vYmE="},
                                           {"foobar", "Zm9vYmFy"},
                                           {std::string("\0", 1), "AA=="},
                                           {std::string("\xfb\xff\xbf", 3), "+/+/"}}) {
        EXPECT_EQ(base64(as_bytes(c.in)), c.out) << c.in;
    }
}

TEST(Base64, AppendsAfterExistingTextWithoutLineBreaks) {
    std::string url = "data:image/png;base64,";
    append_base64(url, as_bytes("abcd"));
    EXPECT_EQ(url, "data:image/png;base64,YWJjZA==");
    append_base64(url, as_bytes(""));
    EXPECT_EQ(url, "data:image/png;base64,YWJjZA==");
    EXPECT_EQ(url.find('\0'), std::string::npos);
}

// Large inputs are encoded piece by piece; the pieces must join into one unbroken encoding.
TEST(Base64, InputsPastOneEncoderCallJoinSeamlessly) {
    // A multiple of 3, so the first piece ends without padding and the two encodings can simply be
    // joined. The two extra bytes give one more group, 4'194'308 characters in all, ending in a
    // single "=".
    constexpr std::size_t kPiece = 3 * 1024 * 1024;
    std::vector<std::uint8_t> bytes(kPiece + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    const std::string whole = base64(bytes);
    const ByteView view(bytes);
    EXPECT_EQ(whole.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(whole, base64(view.first(kPiece)) + base64(view.subspan(kPiece)));
    EXPECT_EQ(whole.find_first_of("\r\n"), std::string::npos);
    EXPECT_TRUE(whole.ends_with("="));
}

}  // namespace
}  // namespace vantarel::util
