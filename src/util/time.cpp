/*
 * Reads the system clock in milliseconds and converts such counts to and from RFC 3339 text using
 * integer arithmetic alone. Formatting splits a count into a day number and a time of day, then
 * turns the day into a date; parsing walks the text with a cursor, checks each field and runs the
 * same steps backwards. The two calendar conversions are inverses and must keep the same shifted
 * year and day offset.
 */
#include "util/time.hpp"

#include <chrono>
#include <limits>

namespace vantarel::util {
namespace {

constexpr std::int64_t kMillisPerDay = 86'400'000;

// Rounds towards negative infinity, where plain division rounds towards zero. With b = 86,400,000,
// a = -1 gives quotient 0 and a non-zero remainder of opposite sign, so the result is -1, the day
// before the epoch.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // The year is counted from 1 March, so January and February belong to the year before and a
    // leap day is the last day of its year.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floor_div(year, 400);
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    // March becomes month 0, and (153 * m + 2) / 5 gives the days before month m: 31 for April (m
    // = 1), 61 for May (m = 2).
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // An era of 400 years has 146,097 days, and 719,468 days lie between 0000-03-01 and
    // 1970-01-01, so the epoch itself yields 0.
    return era * 146'097 + static_cast<std::int64_t>(day_of_era) - 719'468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate civil_from_days(std::int64_t days) {
    days += 719'468;
    const std::int64_t era = floor_div(days, 146'097);
    const auto day_of_era = static_cast<unsigned>(days - era * 146'097);
    // Taking out the leap days makes every year 365 days long for the division. Day 1460, the leap
    // day closing the first four years, gives 1459 / 365 = 3, and day 1461 gives 1460 / 365 = 4.
    const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Inverse of the month formula above: day 30 gives 152 / 153 = 0, still March, and day 31
    // gives 157 / 153 = 1, which is 1 April.
    const unsigned mp = (5 * day_of_year + 2) / 153;
    const unsigned day = day_of_year - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool is_leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to lie in 1 to 12, because it indexes the table unchecked.
unsigned days_in_month(std::int64_t year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Pads with zeros up to the width but never cuts: 7 at width 3 becomes 007, while a five-digit
// year at width 4 keeps all five. Digits come out lowest first and are then written in reverse; 24
// bytes are enough for the 20 digits of the largest value.
void append_digits(std::string& out, std::uint64_t value, int width) {
    char buffer[24];
    int n = 0;
    do {
        buffer[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i) out.push_back('0');
    while (n > 0) out.push_back(buffer[--n]);
}

std::int64_t system_clock_millis_floor() {
    using namespace std::chrono;
    // system_clock counts nanoseconds in 64 bits on this platform, which cannot overflow milliseconds.
    return floor<milliseconds>(system_clock::now()).time_since_epoch().count();
}

// Forward-only cursor. A read that does not match leaves the position where it was, so offset()
// then points at the start of the unmatched item. The position must not pass the end of the text,
// or the length subtraction in digits() would wrap.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}
    std::size_t offset() const { return pos_; }
    bool at_end() const { return pos_ == text_.size(); }

    // Exactly `width` ASCII digits.
    bool digits(int width, unsigned& value) {
        if (text_.size() - pos_ < static_cast<std::size_t>(width)) return false;
        unsigned v = 0;
        for (int i = 0; i < width; ++i) {
            const char c = text_[pos_ + static_cast<std::size_t>(i)];
            if (c < '0' || c > '9') return false;
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        pos_ += static_cast<std::size_t>(width);
        value = v;
        return true;
    }
    bool literal(char expected) {
        if (at_end() || text_[pos_] != expected) return false;
        ++pos_;
        return true;
    }
    bool one_of(std::string_view options, char& seen) {
        if (at_end() || options.find(text_[pos_]) == std::string_view::npos) return false;
        seen = text_[pos_++];
        return true;
    }
    // The NUL returned at the end is not a digit, which is what stops the fraction loop in the
    // parser.
    char peek() const { return at_end() ? '\0' : text_[pos_]; }
    // Does not check for the end, so call it only after peek() has shown a character that is
    // there.
    void skip() { ++pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::int64_t now_unix_millis() {
    // The clock's range ends far below the saturation point, so only the lower clamp can apply.
    const std::int64_t millis = system_clock_millis_floor();
    return millis < 0 ? 0 : millis;
}

std::int64_t utc_now_millis() { return system_clock_millis_floor(); }

std::string format_rfc3339_millis(std::int64_t unix_millis) {
    const std::int64_t days = floor_div(unix_millis, kMillisPerDay);
    std::int64_t millis_of_day = unix_millis % kMillisPerDay;  // not via days * kMillisPerDay: that can overflow
    // The remainder takes the sign of the dividend. For -1 it becomes 86,399,999, which with day
    // -1 reads 1969-12-31T23:59:59.999Z.
    if (millis_of_day < 0) millis_of_day += kMillisPerDay;
    const CivilDate date = civil_from_days(days);

    std::string out;
    out.reserve(32);
    if (date.year < 0) {
        out.push_back('-');
        append_digits(out, static_cast<std::uint64_t>(-date.year), 4);
    } else {
        if (date.year > 9999) out.push_back('+');
        append_digits(out, static_cast<std::uint64_t>(date.year), 4);
    }
    out.push_back('-');
    append_digits(out, date.month, 2);
    out.push_back('-');
    append_digits(out, date.day, 2);
    out.push_back('T');
    append_digits(out, static_cast<std::uint64_t>(millis_of_day / 3'600'000), 2);
    out.push_back(':');
    append_digits(out, static_cast<std::uint64_t>(millis_of_day / 60'000 % 60), 2);
    out.push_back(':');
    append_digits(out, static_cast<std::uint64_t>(millis_of_day / 1000 % 60), 2);
    out.push_back('.');
    append_digits(out, static_cast<std::uint64_t>(millis_of_day % 1000), 3);
    out.push_back('Z');
    return out;
}

Expected<std::int64_t, TimeTextError> parse_rfc3339_millis(std::string_view text) {
    Reader in(text);
    // Holds the cursor by reference, so the offset is the one at the moment of failure. A field
    // that is well written but out of range has already been consumed: month 13 in 2024-13-01
    // reports offset 7, not 5.
    const auto fail = [&] { return Unexpected(TimeTextError{in.offset()}); };

    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = 0;
    if (!in.digits(4, year) || !in.literal('-')) return fail();
    if (!in.digits(2, month) || month < 1 || month > 12 || !in.literal('-')) return fail();
    // The month was range-checked on the line before, as days_in_month requires.
    if (!in.digits(2, day) || day < 1 || day > days_in_month(year, month)) return fail();
    if (!in.one_of("Tt ", separator)) return fail();
    if (!in.digits(2, hour) || hour > 23 || !in.literal(':')) return fail();
    if (!in.digits(2, minute) || minute > 59 || !in.literal(':')) return fail();
    if (!in.digits(2, second) || second > 60) return fail();

    unsigned millis = 0;
    if (in.literal('.')) {
        int count = 0;
        // All fraction digits are consumed but only the first three count: .12345 gives 123.
        // Shorter fractions are scaled up afterwards, so .5 gives 500.
        for (char c = in.peek(); c >= '0' && c <= '9'; c = in.peek(), ++count) {
            if (count < 3) millis = millis * 10 + static_cast<unsigned>(c - '0');
            in.skip();
        }
        if (count == 0) return fail();
        for (int i = count; i < 3; ++i) millis *= 10;
    }

    std::int64_t offset_minutes = 0;
    char zone = 0;
    // Nothing to do for Z: the offset stays 0, and the empty branch keeps the final else for a
    // missing zone.
    if (in.one_of("Zz", zone)) {
    } else if (in.one_of("+-", zone)) {
        unsigned offset_hour = 0, offset_minute = 0;
        if (!in.digits(2, offset_hour) || offset_hour > 23 || !in.literal(':')) return fail();
        if (!in.digits(2, offset_minute) || offset_minute > 59) return fail();
        offset_minutes = (zone == '-' ? -1 : 1) * static_cast<std::int64_t>(offset_hour * 60 + offset_minute);
    } else {
        return fail();
    }
    if (!in.at_end()) return fail();

    // Second 60 needs no special case: 23:59:60 gives 86,400 seconds, which is midnight of the
    // following day.
    const std::int64_t seconds_of_day = static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second;
    const std::int64_t local_millis =
        days_from_civil(year, month, day) * kMillisPerDay + seconds_of_day * 1000 + millis;
    // The offset says how far local time is ahead of UTC, so it is subtracted: 01:00+02:00 is
    // 23:00Z on the previous day.
    return local_millis - offset_minutes * 60'000;
}

}  // namespace vantarel::util
