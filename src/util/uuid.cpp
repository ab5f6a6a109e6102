/*
 * Creates 128-bit identifiers, reads them from text, writes them out and hashes them. The three
 * creators fill 16 bytes and then let with_version stamp the version and variant over them.
 * Version 7 identifiers come from one shared generator, whose last timestamp and counter are
 * changed under its mutex. The text readers choose the form by length before a common digit loop
 * runs, and that loop relies on their length check.
 */
#include "util/uuid.hpp"

#include <cstdio>
#include <cstring>
#include <exception>

#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/time.hpp"

namespace vantarel::util {
namespace {

constexpr std::size_t kHyphens[] = {8, 13, 18, 23};
constexpr std::string_view kUrnPrefix = "urn:uuid:";

// Overwrites the high half of byte 6 and the top two bits of byte 8, so it must run after the
// bytes are filled. For version 4, AB in byte 6 becomes 4B, and FF in byte 8 becomes BF.
Uuid with_version(Uuid::Bytes bytes, unsigned version) {
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | (version << 4));
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

int hex_value(char c, bool upper_allowed) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (upper_allowed && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 32 digits, or the 8-4-4-4-12 form when `hyphenated`.
Expected<Uuid, UuidTextError> parse_digits(std::string_view text, bool hyphenated, bool upper_allowed) {
    // The length is not checked here. Callers pass 32 characters, or 36 when hyphenated, so at
    // most 32 digits are stored and digit / 2 stays below 16.
    Uuid::Bytes bytes{};
    std::size_t digit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen_here = hyphenated && (i == 8 || i == 13 || i == 18 || i == 23);
        if (hyphen_here) {
            if (text[i] != '-') return Unexpected(UuidTextError::Separator);
            continue;
        }
        const int value = hex_value(text[i], upper_allowed);
        if (value < 0) return Unexpected(text[i] == '-' ? UuidTextError::Separator : UuidTextError::Character);
        // Even digits fill the high half of a byte and odd ones the low half: 4 then f gives 0x40,
        // then 0x4F.
        bytes[digit / 2] = static_cast<std::uint8_t>(bytes[digit / 2] | (digit % 2 == 0 ? value << 4 : value));
        ++digit;
    }
    return Uuid(bytes);
}

UuidV7Generator& process_v7_generator() {
    // Created once, on first use, even when several threads arrive together. The order of version
    // 7 identifiers depends on all callers sharing this object.
    static UuidV7Generator generator;
    return generator;
}

}  // namespace

Expected<Uuid, RandomError> Uuid::new_v4() {
    Bytes bytes{};
    VANTAREL_TRY(random_bytes(bytes));
    return with_version(bytes, 4);
}

Uuid Uuid::new_v5(const Uuid& name_space, ByteView name) {
    const Sha1Digest digest = Sha1Hasher().update(name_space.bytes()).update(name).finish();
    Bytes bytes{};
    // SHA-1 yields 20 bytes; the copy is sized by the identifier, so the last four are dropped.
    std::memcpy(bytes.data(), digest.data(), bytes.size());
    return with_version(bytes, 5);
}

Uuid Uuid::new_v7() {
    std::array<std::uint8_t, 10> random{};
    if (const auto filled = random_bytes(random); !filled) {
        std::fprintf(stderr, "vantarel: %s\n", filled.error().message().c_str());
        std::terminate();
    }
    return process_v7_generator().next(now_unix_millis(), random);
}

Uuid UuidV7Generator::next(std::int64_t unix_millis, std::span<const std::uint8_t, 10> random) {
    constexpr std::int64_t kMaxMillis = (std::int64_t{1} << 48) - 1;
    constexpr std::uint16_t kCounterMax = 0x0FFF;
    if (unix_millis < 0) unix_millis = 0;
    // The timestamp has six bytes in the identifier; a larger value would lose its high bits there
    // and break the order.
    if (unix_millis > kMaxMillis) unix_millis = kMaxMillis;

    std::int64_t millis = 0;
    std::uint16_t counter = 0;
    {
        std::lock_guard lock(mutex_);
        // Clearing the top counter bit starts it at 2047 or below, leaving at least 2048 further
        // steps before 4095.
        const auto fresh_counter = [&] { return static_cast<std::uint16_t>(((random[0] << 8) | random[1]) & 0x07FF); };
        // The stored time starts at -1, so the first call takes this branch even at time 0 and
        // seeds the counter.
        if (unix_millis > last_millis_) {
            last_millis_ = unix_millis;
            counter_ = fresh_counter();
        } else if (counter_ < kCounterMax) {
            ++counter_;
        } else if (last_millis_ < kMaxMillis) {
            // The stored time may now be ahead of the clock. Later calls keep counting from it
            // until the clock has passed it.
            ++last_millis_;  // counter exhausted: borrow the next millisecond
            counter_ = fresh_counter();
        } else {
            // The 48-bit clock is at its end (year 10889): order is lost, uniqueness rests on rand_b.
            counter_ = 0;
        }
        millis = last_millis_;
        counter = counter_;
    }

    Uuid::Bytes bytes{};
    // Highest byte first, so comparing identifiers byte by byte compares their times first.
    for (int i = 0; i < 6; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(millis >> (40 - 8 * i));
    bytes[6] = static_cast<std::uint8_t>(counter >> 8);
    bytes[7] = static_cast<std::uint8_t>(counter & 0xFF);
    std::memcpy(bytes.data() + 8, random.data() + 2, 8);
    return with_version(bytes, 7);
}

Expected<Uuid, UuidTextError> Uuid::parse_canonical(std::string_view text) {
    if (text.size() != 36) return Unexpected(UuidTextError::Length);
    return parse_digits(text, /*hyphenated=*/true, /*upper_allowed=*/false);
}

Expected<Uuid, UuidTextError> Uuid::parse(std::string_view text) {
    // Each accepted form has its own length, so the size alone selects it. The urn prefix must
    // match in lower case, although the digits may be of either case.
    switch (text.size()) {
    case 32: return parse_digits(text, false, true);
    case 36: return parse_digits(text, true, true);
    case 38:
        if (text.front() != '{' || text.back() != '}') return Unexpected(UuidTextError::Separator);
        return parse_digits(text.substr(1, 36), true, true);
    case 45:
        if (!text.starts_with(kUrnPrefix)) return Unexpected(UuidTextError::Separator);
        return parse_digits(text.substr(kUrnPrefix.size()), true, true);
    default: return Unexpected(UuidTextError::Length);
    }
}

std::string Uuid::to_string() const {
    std::string out;
    out.reserve(36);
    std::size_t next_hyphen = 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // The hyphen positions count characters already written, earlier hyphens included: 8
        // digits, a hyphen and 4 digits make 13.
        if (next_hyphen < std::size(kHyphens) && out.size() == kHyphens[next_hyphen]) {
            out.push_back('-');
            ++next_hyphen;
        }
        out.push_back(kLowerHexDigits[bytes_[i] >> 4]);
        out.push_back(kLowerHexDigits[bytes_[i] & 0x0F]);
    }
    return out;
}

}  // namespace vantarel::util

std::size_t std::hash<vantarel::util::Uuid>::operator()(const vantarel::util::Uuid& id) const noexcept {
    std::uint64_t high = 0, low = 0;
    std::memcpy(&high, id.bytes().data(), 8);
    std::memcpy(&low, id.bytes().data() + 8, 8);
    // Multiplying one half first keeps equal halves from cancelling to 0 in the XOR. The halves
    // are read in the machine's byte order, so the hash is not a portable value to store.
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
