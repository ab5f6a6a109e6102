/*
 * Checks the SHA-1, SHA-256 and SHA-384 hashers and the one-shot functions against published
 * digests and against each other. A hasher takes input through chained updates, and finishing
 * returns the digest and readies it for another message. Digests are compared mostly as lower-case
 * hex, so these tests also lean on the hex encoder.
 */
#include "util/sha.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "util/hex.hpp"

namespace vantarel::util {
namespace {

// At 56 bytes the message leaves no room for padding and length in one 64-byte block, so SHA-1 and
// SHA-256 need a second. SHA-384 has 128-byte blocks and still fits in one.
constexpr std::string_view kTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

struct Vector {
    std::string_view input;
    std::string_view sha1;
    std::string_view sha256;
    std::string_view sha384;
};

// FIPS 180-2 examples and the empty message.
constexpr Vector kVectors[] = {
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {kTwoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
     "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b"},
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
};

std::string sha1_text(std::string_view input) { return hex_lower(Sha1Hasher().update(input).finish()); }

TEST(Sha, DigestsMatchPublishedVectors) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(std::string(v.input));
        EXPECT_EQ(sha1_text(v.input), v.sha1);
        EXPECT_EQ(sha256_hex(v.input), v.sha256);
        EXPECT_EQ(hex_lower(sha384(v.input)), v.sha384);
        EXPECT_EQ(hex_lower(sha256(v.input)), v.sha256);
    }
}

// Each thread reuses contexts of its own for the one-shot digests: threads hashing at once must not
// see each other's state.
TEST(Sha, OneShotDigestsOnSeveralThreadsAtOnceStayExact) {
    // Threads only count mismatches, and the single check runs after all of them have been joined.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round)
                for (const Vector& v : kVectors)
                    if (sha256_hex(v.input) != v.sha256 || sha1_text(v.input) != v.sha1 ||
                        hex_lower(sha384(v.input)) != v.sha384)
                        ++wrong;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(Sha, IncrementalEqualsOneShotWhateverTheSplit) {
    // The bound is inclusive: splits 0 and 56 make one of the two updates empty, which must not
    // change the digest.
    for (std::size_t split = 0; split <= kTwoBlocks.size(); ++split) {
        Sha384Hasher hasher;
        hasher.update(kTwoBlocks.substr(0, split)).update(kTwoBlocks.substr(split));
        EXPECT_EQ(hasher.finish(), sha384(kTwoBlocks)) << "split at " << split;
    }
}

TEST(Sha, FinishResetsTheHasherForTheNextMessage) {
    Sha256Hasher hasher;
    hasher.update("ab");
    EXPECT_EQ(hex_lower(hasher.finish()), sha256_hex("ab"));
    // If "ab" were still held, this would hash "ababc" and miss the published digest of "abc".
    hasher.update("abc");
    EXPECT_EQ(hex_lower(hasher.finish()), kVectors[0].sha256);
}

TEST(Sha, MillionAsHashesLikeThePublishedLongVector) {
    Sha1Hasher hasher;
    const std::string chunk(1000, 'a');
    // A chunk of 1000 bytes is 15 blocks of 64 and 40 bytes over, so updates keep starting in the
    // middle of a block.
    for (int i = 0; i < 1000; ++i) hasher.update(chunk);
    EXPECT_EQ(hex_lower(hasher.finish()), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Covers the answers only, not the timing. Differing lengths, including empty against non-empty,
// must compare unequal.
TEST(Sha, ConstantTimeEqualComparesContentAndLength) {
    EXPECT_TRUE(constant_time_equal(std::string_view("secret"), std::string_view("secret")));
    EXPECT_FALSE(constant_time_equal(std::string_view("secret"), std::string_view("secreT")));
    EXPECT_FALSE(constant_time_equal(std::string_view("secret"), std::string_view("secret!")));
    EXPECT_FALSE(constant_time_equal(std::string_view(""), std::string_view("x")));
    EXPECT_TRUE(constant_time_equal(std::string_view(""), std::string_view("")));
}

}  // namespace
}  // namespace vantarel::util
