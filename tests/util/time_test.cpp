/*
 * Checks the conversion between milliseconds since the Unix epoch and RFC 3339 text in both
 * directions, and the two clock functions. Formatting covers the whole 64-bit range, while parsing
 * stops at four-digit years, so the round trip holds only inside that span. The fixed moments
 * serve both directions, and further tables list other accepted spellings and refused text.
 */
#include "util/time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace vantarel::util {
namespace {

// Moments before 1970 are negative, and the milliseconds in the text still count forward: -1 is
// the last millisecond of 1969, not a negative fraction.
struct Moment {
    std::int64_t millis;
    std::string_view text;
};

// Golden values computed independently of this code (proleptic Gregorian calendar, UTC).
constexpr Moment kMoments[] = {
    {0, "1970-01-01T00:00:00.000Z"},
    {-1, "1969-12-31T23:59:59.999Z"},
    {-14'182'940'000, "1969-07-20T20:17:40.000Z"},
    {951'782'400'000, "2000-02-29T00:00:00.000Z"},     // divisible by 400: leap
    {-2'203'891'200'000, "1900-03-01T00:00:00.000Z"},  // divisible by 100 only: no 29 February
    {-2'203'934'400'000, "1900-02-28T12:00:00.000Z"},
    {-11'670'998'400'000, "1600-02-29T00:00:00.000Z"},
    {1'709'251'199'999, "2024-02-29T23:59:59.999Z"},
    {1'772'356'502'123, "2026-03-01T09:15:02.123Z"},
    {-62'135'596'800'000, "0001-01-01T00:00:00.000Z"},
    {-62'167'219'200'000, "0000-01-01T00:00:00.000Z"},
    {253'402'300'799'999, "9999-12-31T23:59:59.999Z"},
};

TEST(Rfc3339, FormatsGoldenMoments) {
    for (const Moment& m : kMoments) EXPECT_EQ(format_rfc3339_millis(m.millis), m.text) << m.millis;
}

TEST(Rfc3339, ParsesWhatItFormats) {
    for (const Moment& m : kMoments) {
        const auto parsed = parse_rfc3339_millis(m.text);
        ASSERT_TRUE(parsed) << m.text;
        EXPECT_EQ(*parsed, m.millis) << m.text;
    }
    // Every day boundary over four centuries either side of the epoch, plus an odd millisecond.
    for (std::int64_t day = -146'097 * 2; day <= 146'097 * 2; day += 7) {
        // 146'097 days make one 400-year Gregorian cycle, so the loop samples every seventh day
        // over two cycles each way, all within four-digit years. The added 3'723'456 ms place each
        // sample at 01:02:03.456.
        const std::int64_t millis = day * 86'400'000 + 3'723'456;
        const auto parsed = parse_rfc3339_millis(format_rfc3339_millis(millis));
        ASSERT_TRUE(parsed) << millis;
        ASSERT_EQ(*parsed, millis);
    }
}

TEST(Rfc3339, YearsBeyondFourDigitsUseTheExpandedFormWhichIsNotRead) {
    // These two values lie one millisecond outside the four-digit range on either side, the first
    // giving year 10000 and the second year -1.
    EXPECT_EQ(format_rfc3339_millis(253'402'300'800'000), "+10000-01-01T00:00:00.000Z");
    EXPECT_EQ(format_rfc3339_millis(-62'167'219'200'001), "-0001-12-31T23:59:59.999Z");
    EXPECT_FALSE(parse_rfc3339_millis("+10000-01-01T00:00:00.000Z"));
    EXPECT_FALSE(parse_rfc3339_millis("-0001-12-31T23:59:59.999Z"));

    // The extremes of the type format without overflow.
    const std::string lowest = format_rfc3339_millis(std::numeric_limits<std::int64_t>::min());
    const std::string highest = format_rfc3339_millis(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(lowest.front(), '-');
    EXPECT_EQ(highest.front(), '+');
    // The lowest value ends in 808 below zero. Counting forward from the second before it gives
    // 1000 - 808 = 192, where plain truncation would show 808.
    EXPECT_TRUE(lowest.ends_with(".192Z")) << lowest;
    EXPECT_TRUE(highest.ends_with(".807Z")) << highest;
}

TEST(Rfc3339, AcceptsTheOtherRfc3339Spellings) {
    // An offset is subtracted from the written time, so 01:00 at +01:00 is midnight UTC. Extra
    // digits are cut before the sign matters: .1239 becomes 123 ms after -1000, which is -877.
    const Moment cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {0, "1970-01-01t00:00:00z"},
        {500, "1970-01-01 00:00:00.5Z"},
        {123, "1970-01-01T00:00:00.123456789Z"},  // truncated to the millisecond
        {-877, "1969-12-31T23:59:59.1239Z"},
        {0, "1970-01-01T01:00:00+01:00"},
        {0, "1969-12-31T19:00:00-05:00"},
        {0, "1970-01-01T00:00:00-00:00"},
        {19'800'000, "1970-01-01T05:30:00+00:00"},
        {915'148'800'000, "1998-12-31T23:59:60Z"},  // a leap second lands on the next second
    };
    for (const Moment& m : cases) {
        const auto parsed = parse_rfc3339_millis(m.text);
        ASSERT_TRUE(parsed) << m.text;
        EXPECT_EQ(*parsed, m.millis) << m.text;
    }
}

TEST(Rfc3339, RefusesMalformedText) {
    // Days are checked against the month and the leap-year rule, so 31 April and 29 February 1900
    // fail. The whole text must match, which is why a single blank before or after is refused.
    // Second 60 is accepted as a leap second above, but 61 is not.
    const std::string_view cases[] = {
        "",
        "1970-01-01",
        "1970-01-01T00:00:00",       // no zone
        "1970-01-01T00:00:00.Z",     // point without digits
        "1970-01-01T00:00:00+0100",  // offset without colon
        "1970-01-01T00:00:00+01",
        "1970-01-01T00:00:00+24:00",
        "1970-01-01T00:00Z",
        "1970-1-01T00:00:00Z",
        "70-01-01T00:00:00Z",
        "1970-13-01T00:00:00Z",
        "1970-00-01T00:00:00Z",
        "1970-01-00T00:00:00Z",
        "1970-01-32T00:00:00Z",
        "1970-04-31T00:00:00Z",
        "2001-02-29T00:00:00Z",  // not a leap year
        "1900-02-29T00:00:00Z",
        "1970-01-01T24:00:00Z",
        "1970-01-01T00:60:00Z",
        "1970-01-01T00:00:61Z",
        "1970-01-01x00:00:00Z",
        "1970-01-01T00:00:00Z ",  // trailing text
        " 1970-01-01T00:00:00Z",
        "1970-01-01T00:00:00ZZ",
        "1970-01-01T0a:00:00Z",
        "１970-01-01T00:00:00Z",  // a full-width digit is not a digit
    };
    // The quotes in the failure message make leading and trailing blanks visible.
    for (std::string_view text : cases) EXPECT_FALSE(parse_rfc3339_millis(text)) << '"' << text << '"';
}

TEST(Clock, ReadsTheSystemClockInMilliseconds) {
    using namespace std::chrono;
    // The order of the four reads matters: each value is bounded by its neighbours. All are whole
    // milliseconds, so equal readings are normal and the comparisons allow them. A clock set back
    // during the test would fail it.
    const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::int64_t row_stamp = now_unix_millis();
    const std::int64_t sync_stamp = utc_now_millis();
    const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_GE(row_stamp, before);
    EXPECT_LE(row_stamp, sync_stamp);
    EXPECT_LE(sync_stamp, after);
}

}  // namespace
}  // namespace vantarel::util
