/*
 * Checks UUID creation in versions 4, 5 and 7, the strict and lenient text readers, and hashing.
 * Small helpers take the version and variant from the text and the timestamp and counter from the
 * raw bytes, so both views of an identifier are covered. UuidV7Generator receives the clock value
 * and random bytes as arguments and remembers earlier calls, which lets tests replay repeated,
 * backward and exhausted milliseconds exactly; each of those tests therefore starts with its own
 * generator. The static creators are tested only for properties that hold whatever the real clock
 * or randomness gives.
 */
#include "util/uuid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

#include "util/time.hpp"

namespace vantarel::util {
namespace {

constexpr std::string_view kCanonical = "f81d4fae-7dec-11d0-a765-00a0c91e6bf6";

// Parses text that a test takes for granted. A failure is recorded and the default UUID returned,
// because a fatal assertion cannot be used in a function that returns a value.
Uuid canonical(std::string_view text) {
    const auto parsed = Uuid::parse_canonical(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : Uuid();
}

std::array<std::uint8_t, 10> random_fill(std::uint8_t seed) {
    std::array<std::uint8_t, 10> r{};
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
    return r;
}

// Reads the 48-bit timestamp from the first six bytes, most significant first: 1000 is stored as
// 00 00 00 00 03 E8.
std::int64_t v7_millis(const Uuid& id) {
    std::int64_t millis = 0;
    for (int i = 0; i < 6; ++i) millis = (millis << 8) | id.bytes()[static_cast<std::size_t>(i)];
    return millis;
}

// The version digit and whether the variant digit is the RFC 9562 one (8, 9, a or b), read from the
// canonical text the program writes.
char version_digit(const Uuid& id) { return id.to_string()[14]; }
// Groups of 8, 4 and 4 digits with their hyphens put the third group at index 14 and the fourth at
// index 19.
bool rfc_variant(const Uuid& id) { return std::string_view("89ab").find(id.to_string()[19]) != std::string_view::npos; }

// The upper half of byte 6 is the version, so only its lower four bits belong to the 12-bit
// counter: bytes 7A 3C give A3C.
unsigned v7_counter(const Uuid& id) { return ((id.bytes()[6] & 0x0Fu) << 8) | id.bytes()[7]; }

// Version 5 hashes the namespace and the name, so the same input must give the same identifier
// everywhere and can be compared with fixed text.
TEST(Uuid, Version5MatchesTheRfcExampleAndOtherImplementations) {
    EXPECT_EQ(Uuid::new_v5(kUuidNamespaceDns, "www.example.com").to_string(), "2ed6657d-e927-568b-95e1-2665a8aea6a2");
    EXPECT_EQ(Uuid::new_v5(kUuidNamespaceUrl, "https://example.com/a").to_string(),
              "6639460f-3425-5329-8097-a58f06127860");
    // Names are bytes: a label with an embedded zero byte and a non-UTF-8 byte.
    const std::array<std::uint8_t, 8> name{'l', 'a', 'b', 'e', 'l', 0x00, 0xff, 0x00};
    EXPECT_EQ(Uuid::new_v5(canonical("0191e3a0-7c5a-7d3e-9b1f-2a4c6e8f0a12"), name).to_string(),
              "fdcf5d6f-2154-583c-a8d4-aa0b2a302b3e");
}

TEST(Uuid, Version4HasItsBitsAndDiffers) {
    std::set<Uuid> seen;
    for (int i = 0; i < 64; ++i) {
        const auto id = Uuid::new_v4();
        // Creation may fail here, so the result is checked before it is dereferenced.
        ASSERT_TRUE(id);
        EXPECT_EQ(version_digit(*id), '4');
        EXPECT_TRUE(rfc_variant(*id));
        seen.insert(*id);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(Uuid, Version7CarriesTheMillisecondAndItsBits) {
    // Reading the clock on both sides of the call brackets the timestamp without needing to know
    // it.
    const std::int64_t before = now_unix_millis();
    const Uuid id = Uuid::new_v7();
    const std::int64_t after = now_unix_millis();
    EXPECT_EQ(version_digit(id), '7');
    EXPECT_TRUE(rfc_variant(id));
    EXPECT_GE(v7_millis(id), before);
    EXPECT_LE(v7_millis(id), after + 1);  // +1: a counter overflow may borrow the next millisecond

    UuidV7Generator generator;
    const Uuid example = generator.next(0x017F22E279B0, random_fill(1));  // RFC 9562 A.6 timestamp
    // The timestamp fills the first twelve digits and the version the next; later digits depend on
    // the counter and fill, so only the prefix is compared.
    EXPECT_TRUE(example.to_string().starts_with("017f22e2-79b0-7")) << example.to_string();
}

TEST(Uuid, Version7IsStrictlyIncreasingWhenTheClockRepeatsOrStepsBack) {
    UuidV7Generator generator;
    const std::int64_t clock[] = {1000, 1000, 1000, 999, 500, 1000, 1001, 1001, 1001};
    std::vector<Uuid> ids;
    std::uint8_t seed = 0;
    for (std::int64_t now : clock) ids.push_back(generator.next(now, random_fill(seed++)));
    // Comparing neighbours is enough, since strict order carries over to the whole list.
    for (std::size_t i = 1; i < ids.size(); ++i) {
        EXPECT_LT(ids[i - 1], ids[i]) << i;
        EXPECT_LT(ids[i - 1].to_string(), ids[i].to_string()) << i;  // text sorts like the bytes
        EXPECT_EQ(version_digit(ids[i]), '7');
        EXPECT_TRUE(rfc_variant(ids[i]));
    }
    // This identifier was requested at 500, yet it carries 1000, the highest time seen so far.
    EXPECT_EQ(v7_millis(ids[4]), 1000);  // a clock stepping back reuses the last millisecond
    EXPECT_EQ(v7_millis(ids[6]), 1001);
}

TEST(Uuid, Version7CounterExhaustionMovesToTheNextMillisecond) {
    UuidV7Generator generator;
    Uuid previous = generator.next(5000, random_fill(0));
    std::size_t borrowed = 0;
    // The clock stays at 5000 throughout, and 4096 counter values cannot serve 5001 identifiers,
    // so the timestamp has to move ahead of the clock.
    for (int i = 0; i < 5000; ++i) {  // more than the 12-bit counter holds
        // The seed wraps after 256 calls, so fills repeat and order cannot rest on them.
        const Uuid id = generator.next(5000, random_fill(static_cast<std::uint8_t>(i)));
        ASSERT_LT(previous, id) << i;
        if (v7_millis(id) > v7_millis(previous)) {
            ++borrowed;
            // Starting below 800 hex leaves at least 2048 further steps before the counter runs
            // out again.
            EXPECT_LT(v7_counter(id), 0x800u);  // a new millisecond restarts the counter in the lower half
        }
        previous = id;
    }
    EXPECT_GE(borrowed, 1u);
    // The borrowed millisecond is kept: later calls do not fall back to the clock's 5000.
    EXPECT_GT(v7_millis(previous), 5000);
}

TEST(Uuid, Version7IsUniqueAndOrderedPerThreadAcrossThreads) {
    constexpr int kThreads = 4, kPerThread = 2000;
    // The outer vector gets its full size before any thread starts, and each thread appends only
    // to its own inner vector, so no lock is needed. Joining comes before the results are read.
    std::vector<std::vector<Uuid>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kPerThread; ++i) made[static_cast<std::size_t>(t)].push_back(Uuid::new_v7());
        });
    for (auto& thread : threads) thread.join();
    std::unordered_set<Uuid> all;
    for (const auto& ids : made) {
        // Sorting alone would let equal neighbours pass; the size of the set below rules out
        // duplicates, within a thread and between threads. Order between threads is not required.
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        all.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST(Uuid, CanonicalTextRoundTrips) {
    const Uuid id = canonical(kCanonical);
    EXPECT_EQ(id.to_string(), kCanonical);
    EXPECT_EQ(version_digit(id), '1');
    // The text lists the bytes in storage order: its first two digits are byte 0 and its last two
    // are byte 15.
    EXPECT_EQ(id.bytes()[0], 0xf8);
    EXPECT_EQ(id.bytes()[15], 0xf6);
    EXPECT_EQ(Uuid().to_string(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(kUuidNamespaceUrl.to_string(), "6ba7b811-9dad-11d1-80b4-00c04fd430c8");
}

TEST(Uuid, CanonicalReaderAcceptsAnyVersionButOnlyTheCanonicalForm) {
    // The all-zero and all-f forms pass too, so neither version nor variant is checked when
    // reading.
    for (std::string_view text : {"00000000-0000-0000-0000-000000000000", "ffffffff-ffff-ffff-ffff-ffffffffffff",
                                  "0191e3a0-7c5a-7d3e-9b1f-2a4c6e8f0a12", "2ed6657d-e927-568b-95e1-2665a8aea6a2"})
        EXPECT_TRUE(Uuid::parse_canonical(text)) << text;

    struct Case {
        std::string_view text;
        UuidTextError error;
    };
    // Each row also fixes the reason for refusal. Braces, the URN prefix and missing hyphens give
    // lengths of 38, 45 and 32 instead of 36 and are reported as Length, though they hold other
    // faults as well. In the row with the moved hyphen the length is right, but index 8 holds a 7.
    const Case refused[] = {
        {"F81D4FAE-7DEC-11D0-A765-00A0C91E6BF6", UuidTextError::Character},  // upper case
        {"f81d4fae-7dec-11d0-a765-00a0c91e6bF6", UuidTextError::Character},
        {"{f81d4fae-7dec-11d0-a765-00a0c91e6bf6}", UuidTextError::Length},  // braces
        {"urn:uuid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6", UuidTextError::Length},
        {"f81d4fae7dec11d0a76500a0c91e6bf6", UuidTextError::Length},         // no hyphens
        {"f81d4fae-7dec-11d0-a765-00a0c91e6bf", UuidTextError::Length},      // 35
        {"f81d4fae-7dec-11d0-a765-00a0c91e6bf6a", UuidTextError::Length},    // 37
        {"f81d4fae7-dec-11d0-a765-00a0c91e6bf6", UuidTextError::Separator},  // hyphen moved
        {"f81d4fae-7dec-11d0-a765_00a0c91e6bf6", UuidTextError::Separator},
        {"f81d4fae-7dec-11d0-a765-00a0c91e6bg6", UuidTextError::Character},
        {"f81d4fae-7dec-11d0-a765-00a0c91e6b 6", UuidTextError::Character},
        {"", UuidTextError::Length},
    };
    for (const Case& c : refused) {
        const auto parsed = Uuid::parse_canonical(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
}

TEST(Uuid, LenientReaderAcceptsTheFourUsualFormsInEitherCase) {
    const Uuid expected = canonical(kCanonical);
    // The four forms have lengths 36, 32, 38 and 45. Case may even be mixed within one identifier,
    // and every spelling must give the same value.
    for (std::string_view text : {
             "f81d4fae-7dec-11d0-a765-00a0c91e6bf6",
             "F81D4FAE-7DEC-11D0-A765-00A0C91E6BF6",
             "f81d4fae7dec11d0a76500a0c91e6bf6",
             "F81D4FAE7dec11d0A76500a0c91e6bf6",
             "{f81d4fae-7dec-11d0-a765-00a0c91e6bf6}",
             "{F81D4FAE-7DEC-11D0-A765-00A0C91E6BF6}",
             "urn:uuid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6",
             "urn:uuid:F81D4FAE-7DEC-11D0-A765-00A0C91E6BF6",
         }) {
        const auto parsed = Uuid::parse(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, expected) << text;
    }
}

TEST(Uuid, LenientReaderRefusesEverythingElse) {
    // Many entries have an accepted length but a wrong character in one place, so a length check
    // alone would let them through: the round brackets give 38, the uri prefix 45, and the plain
    // form with a hyphen near its end 32. The leading plus sign must not be taken as part of a
    // number.
    for (std::string_view text : {
             "",
             "f81d4fae-7dec-11d0-a765-00a0c91e6bf",     // 35
             "f81d4fae7dec11d0a76500a0c91e6bf",         // 31
             "{f81d4fae-7dec-11d0-a765-00a0c91e6bf6",   // unclosed brace (37)
             "(f81d4fae-7dec-11d0-a765-00a0c91e6bf6)",  // other brackets
             "}f81d4fae-7dec-11d0-a765-00a0c91e6bf6{",
             "{f81d4fae7dec11d0a76500a0c91e6bf6}",         // braces around the plain form
             "urn:uuid:f81d4fae7dec11d0a76500a0c91e6bf6",  // URN of the plain form
             "uri:uuid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6",
             "f81d4fae-7dec-11d0-a765-00a0c91e6bg6",
             "f81d4fae-7dec-11d0-a76500-a0c91e6bf6",  // hyphen moved
             "f81d4fae-7dec-11d0-a765-00a0c91e6b-6",
             "f81d4fae7dec11d0a76500a0c91e6b-6",
             " f81d4fae-7dec-11d0-a765-00a0c91e6bf6",
             "f81d4fae-7dec-11d0-a765-00a0c91e6bf6\n",
             "f81d4fae-7dec-11d0-a765-00a0c91e6bf6/",
             "+81d4fae-7dec-11d0-a765-00a0c91e6bf6",
         })
        EXPECT_FALSE(Uuid::parse(text)) << '"' << text << '"';
}

TEST(Uuid, HashDistinguishesIdentifiersInAMap) {
    std::unordered_set<Uuid> set;
    set.insert(canonical(kCanonical));
    set.insert(canonical("f81d4fae-7dec-11d0-a765-00a0c91e6bf7"));
    // This is the first identifier in another spelling, so it must hash and compare equal to it;
    // the second differs only in its last digit and must stay separate, leaving two entries.
    set.insert(*Uuid::parse("F81D4FAE7DEC11D0A76500A0C91E6BF6"));
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace vantarel::util
